/*
 * Keeps one process-wide pointer to the most recently constructed application; a destructor clears
 * it only while it still points to that object.
 */
#include "engine/core/Application.h"

#include "engine/core/GLView.h"

namespace eng {
namespace {
Application* g_instance = nullptr;
}

Application::Application() {
  g_instance = this;
}

Application::~Application() {
  if (g_instance == this) g_instance = nullptr;
}

Application* Application::getInstance() {
  return g_instance;
}

void Application::initGLContextAttributes() {
  GLView::setContextAttributes({});
}

}  // namespace eng

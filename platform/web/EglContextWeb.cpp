// The headless driver's GL context, as the web build has it: none. The page's canvas is the
// window, and the web host (WebHost.cpp) installs a renderer over the canvas's WebGL context
// itself, so the driver runs without one of its own (its `shot` then answers an error: a page
// is looked at through a screenshot of the page).
#include "platform/headless/EglContext.h"

namespace headless {

std::unique_ptr<EglContext> EglContext::create(const eng::GLContextAttributes& /*attributes*/,
                                               std::string* error) {
  if (error) *error = "the page draws into its canvas; take a screenshot of the page";
  return nullptr;
}

EglContext::~EglContext() = default;

bool EglContext::makeCurrent() {
  return false;
}

}  // namespace headless

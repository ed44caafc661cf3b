#include "game/app/AppShell.h"

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/scene/Scene.h"

void AppShell::initGLContextAttributes() {
  eng::GLView::setContextAttributes({8, 8, 8, 8, 24, 8, 0});
}

bool AppShell::applicationDidFinishLaunching() {
  eng::Director& director = eng::Director::shared();
  if (!director.getOpenGLView()) director.setOpenGLView(eng::GLView::create("My Game"));
  director.getOpenGLView()->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::ExactFit);
  director.setDisplayStats(false);
  director.setAnimationInterval(1.0 / 60);
  // The screens come next; until then the game shows an empty scene.
  director.runWithScene(eng::Scene::create());
  return true;
}

void AppShell::applicationDidEnterBackground() {
  eng::Director::shared().stopAnimation();
}

void AppShell::applicationWillEnterForeground() {
  eng::Director::shared().startAnimation();
}

// A fresh engine per test: a 1024 x 768 design space, an empty running scene, no warning said yet
// (a warning is said once per process, so one an earlier test said would go unsaid in a test that
// counts it), and helpers that advance the frame loop by whole frames of 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/scene/Scene.h"

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director& d = eng::Director::shared();
    d.reset();
    eng::forgetWarningsSaid();
    eng::GLView* view = eng::GLView::create("test", {1024, 768});
    view->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::ExactFit);
    d.setOpenGLView(view);
    d.setAnimationInterval(1.0 / 60);
    scene = eng::Scene::create();
    d.runWithScene(scene);
    frames(1);  // the scene enters at the first frame boundary
  }
  void TearDown() override { eng::Director::shared().reset(); }

  static void frames(int n) {
    for (int i = 0; i < n; ++i) eng::Director::shared().mainLoop(1.0 / 60);
  }
  // Touches in design units with the origin at the bottom left, as the driver takes them.
  static void touch(eng::TouchPhase phase, float x, float y) {
    eng::GLView* v = eng::Director::shared().getOpenGLView();
    float py = 768 - y;
    switch (phase) {
      case eng::TouchPhase::Began:
        v->handleTouchBegin(0, x, py);
        break;
      case eng::TouchPhase::Moved:
        v->handleTouchMove(0, x, py);
        break;
      case eng::TouchPhase::Ended:
        v->handleTouchEnd(0, x, py);
        break;
      case eng::TouchPhase::Cancelled:
        v->handleTouchCancel(0, x, py);
        break;
    }
  }
  static void tap(float x, float y) {
    touch(eng::TouchPhase::Began, x, y);
    touch(eng::TouchPhase::Ended, x, y);
  }

  eng::Scene* scene = nullptr;
};

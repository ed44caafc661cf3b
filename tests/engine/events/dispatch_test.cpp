#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "tests/engine/EngineFixture.h"

using namespace eng;

namespace {

class Dispatch : public EngineFixture {
 protected:
  // A node with a listener that logs its phases; claims and swallows as told.
  Node* listening(Node* parent, int z, const std::string& name, bool claims, bool swallows) {
    Node* n = Node::create();
    parent->addChild(n, z, name);
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(swallows);
    l->onTouchBegan = [=, this](Touch*, Event*) {
      log.push_back(name + ":began");
      return claims;
    };
    l->onTouchMoved = [=, this](Touch*, Event*) { log.push_back(name + ":moved"); };
    l->onTouchEnded = [=, this](Touch*, Event*) { log.push_back(name + ":ended"); };
    Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(l, n);
    return n;
  }
  std::vector<std::string> log;
};

TEST_F(Dispatch, WhatIsDrawnOnTopHearsFirst) {
  Node* below = listening(scene, 0, "below", true, false);
  listening(scene, 5, "top", true, false);
  listening(below, 1, "child", true, false);    // drawn after its parent, under "top"
  listening(scene, 0, "later", true, false);    // same z as below, arrives later: drawn above it
  listening(below, -1, "behind", true, false);  // negative z: drawn before its parent
  touch(TouchPhase::Began, 5, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"top:began", "later:began", "child:began", "below:began",
                                           "behind:began"}));
}

TEST_F(Dispatch, SwallowedTouchGoesNoFurtherAndOnlyClaimantsHearTheRest) {
  listening(scene, 0, "screen", true, false);
  listening(scene, 10, "declines", false, true);  // swallows only what it claims
  listening(scene, 20, "popup", true, true);
  touch(TouchPhase::Began, 5, 5);
  touch(TouchPhase::Moved, 6, 6);
  touch(TouchPhase::Ended, 6, 6);
  EXPECT_EQ(log, (std::vector<std::string>{"popup:began", "popup:moved", "popup:ended"}));
}

TEST_F(Dispatch, UnswallowedTouchReachesEveryClaimant) {
  listening(scene, 0, "screen", true, false);
  listening(scene, 10, "declines", false, false);
  touch(TouchPhase::Began, 5, 5);
  touch(TouchPhase::Ended, 5, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"declines:began", "screen:began", "screen:ended"}));
}

TEST_F(Dispatch, RemovedNodeHearsNothingAndRemovalDuringDispatchIsSafe) {
  Node* gone = listening(scene, 0, "gone", true, false);
  auto* l = EventListenerTouchOneByOne::create();
  l->onTouchBegan = [&](Touch*, Event*) {
    log.push_back("remover:began");
    gone->removeFromParent();
    return true;
  };
  Node* remover = Node::create();
  scene->addChild(remover, 5);
  Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(l, remover);
  touch(TouchPhase::Began, 5, 5);
  touch(TouchPhase::Ended, 5, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"remover:began"}));
}

TEST_F(Dispatch, OneFingerAtATime) {
  listening(scene, 0, "screen", true, false);
  GLView* v = Director::shared().getOpenGLView();
  v->handleTouchBegin(0, 5, 5);
  v->handleTouchBegin(1, 50, 50);  // a second finger is ignored
  v->handleTouchMove(1, 60, 60);
  v->handleTouchEnd(1, 60, 60);
  v->handleTouchEnd(0, 5, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"screen:began", "screen:ended"}));
}

TEST_F(Dispatch, ViewCoordinatesConvertToDrawingCoordinatesAtAnyFrameSize) {
  GLView* v = Director::shared().getOpenGLView();
  v->setFrameSize({2048, 1536});
  Vec2 seen;
  auto* l = EventListenerTouchOneByOne::create();
  l->onTouchBegan = [&](Touch* t, Event*) {
    seen = t->getLocation();
    return true;
  };
  Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(l, scene);
  v->handleTouchBegin(0, 200, 100);  // frame pixels from the top left
  v->handleTouchEnd(0, 200, 100);
  EXPECT_FLOAT_EQ(seen.x, 100);
  EXPECT_FLOAT_EQ(seen.y, 768 - 50);
}

TEST_F(Dispatch, KeyReleaseReachesEveryKeyboardListener) {
  int heard = 0;
  for (int i = 0; i < 2; ++i) {
    Node* n = Node::create();
    scene->addChild(n);
    auto* k = EventListenerKeyboard::create();
    k->onKeyReleased = [&](KeyCode code, Event*) { heard += code == KeyCode::Back; };
    Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(k, n);
  }
  Director::shared().getOpenGLView()->handleKey(KeyCode::Back, false);
  EXPECT_EQ(heard, 2);
}

// The popup's buttons: they claim and swallow touches on their picture only; an empty picture
// cannot be hit; answers come on began.
TEST_F(Dispatch, ButtonSwallowsOnlyTouchesOnItsPicture) {
  listening(scene, 0, "screen", true, false);
  Button* empty = Button::create("missing.png");
  empty->setPosition(100, 100);
  scene->addChild(empty, 100);
  std::vector<Button::TouchEventType> events;
  empty->addTouchEventListener([&](Ref*, Button::TouchEventType t) { events.push_back(t); });
  touch(TouchPhase::Began, 100, 100);
  touch(TouchPhase::Ended, 100, 100);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"screen:began", "screen:ended"}));
}

// From a scene replacement to the frame that carries it out, the leaving scene hears nothing:
// not a touch that lands, not the rest of one it claimed, not a key. Fixed-priority listeners (a
// host's overlay) still hear, and the next scene hears everything from its first frame.
TEST_F(Dispatch, LeavingSceneHearsNothingUntilTheFrameBoundary) {
  listening(scene, 0, "leaving", true, false);
  int keys = 0, overlay = 0;
  auto* k = EventListenerKeyboard::create();
  k->onKeyReleased = [&](KeyCode, Event*) { ++keys; };
  Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(k, scene);
  auto* fixed = EventListenerTouchOneByOne::create();
  fixed->onTouchBegan = [&](Touch*, Event*) { return ++overlay > 0; };
  Director::shared().getEventDispatcher().addEventListenerWithFixedPriority(fixed, 1);

  touch(TouchPhase::Began, 5, 5);  // claimed before the replacement
  Scene* next = Scene::create();
  Director::shared().replaceScene(next);
  touch(TouchPhase::Ended, 5, 5);
  tap(5, 5);
  Director::shared().getOpenGLView()->handleKey(KeyCode::Back, false);
  EXPECT_EQ(log, (std::vector<std::string>{"leaving:began"}));
  EXPECT_EQ(keys, 0);
  EXPECT_EQ(overlay, 2);

  frames(1);
  listening(next, 0, "next", true, false);
  tap(5, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"leaving:began", "next:began", "next:ended"}));
  // A fixed-priority listener outlives the scene; its call-back holds this test's locals.
  Director::shared().getEventDispatcher().removeEventListener(fixed);
}

// A layer that takes a touch and closes itself in doing so still keeps that touch from what lies
// below it.
TEST_F(Dispatch, ASwallowingListenerThatRemovesItselfStillSwallows) {
  listening(scene, 0, "below", true, false);
  Node* top = Node::create();
  scene->addChild(top, 10);
  auto* l = EventListenerTouchOneByOne::create();
  l->setSwallowTouches(true);
  l->onTouchBegan = [&](Touch*, Event*) {
    log.push_back("top:began");
    top->removeFromParent();
    return true;
  };
  Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(l, top);
  tap(5, 5);
  tap(5, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"top:began", "below:began", "below:ended"}));
}

}  // namespace

#include <gtest/gtest.h>

#include "engine/actions/Actions.h"
#include "engine/core/HostServices.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/scene/Scene.h"
#include "tests/engine/EngineFixture.h"

using namespace eng;

namespace {

// A layer that counts its life: how many instances exist, and whether one is running.
class ProbeLayer : public Layer {
 public:
  static inline int alive = 0;
  static ProbeLayer* create(std::string tag) {
    auto* l = makeAutoreleased<ProbeLayer>(std::move(tag));
    l->init();
    return l;
  }
  std::string_view className() const override { return "ProbeLayer"; }
  std::string label;

 private:
  ENG_FACTORY_ACCESS;
  explicit ProbeLayer(std::string tag) : label(std::move(tag)) { ++alive; }
  ~ProbeLayer() override { --alive; }
};

Scene* sceneWith(const std::string& label) {
  Scene* s = Scene::create();
  s->addChild(ProbeLayer::create(label));
  return s;
}

std::string runningLabel() {
  Scene* s = Director::shared().getRunningScene();
  if (!s || s->getChildren().empty()) return "";
  auto* l = dynamic_cast<ProbeLayer*>(s->getChildren().front());
  return l ? l->label : "";
}

class DirectorTest : public EngineFixture {};

TEST_F(DirectorTest, PauseStopsActionsAndTimersButNotEvents) {
  Node* n = Node::create();
  scene->addChild(n);
  int fired = 0, touches = 0;
  n->runAction(MoveTo::create(1.0, {60, 0}));
  n->scheduleOnce([&](float) { ++fired; }, 0.5f, "once");
  auto* listener = EventListenerTouchOneByOne::create();
  listener->onTouchBegan = [&](Touch*, Event*) { return ++touches > 0; };
  Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, n);

  frames(15);
  float x = n->getPositionX();
  Director::shared().pause();
  frames(60);
  EXPECT_EQ(n->getPositionX(), x);
  EXPECT_EQ(fired, 0);
  tap(10, 10);
  EXPECT_EQ(touches, 1);
  Director::shared().resume();
  frames(15);
  EXPECT_EQ(fired, 1);
  frames(30);
  EXPECT_FLOAT_EQ(n->getPositionX(), 60);
}

TEST_F(DirectorTest, StoppedAnimationStopsTheWholeLoop) {
  Node* n = Node::create();
  scene->addChild(n);
  n->runAction(MoveTo::create(1.0, {60, 0}));
  Director::shared().stopAnimation();
  uint64_t before = Director::shared().getFrameCount();
  frames(30);
  EXPECT_EQ(Director::shared().getFrameCount(), before);
  EXPECT_EQ(n->getPositionX(), 0);
  Director::shared().startAnimation();
  frames(60);
  EXPECT_FLOAT_EQ(n->getPositionX(), 60);
}

TEST_F(DirectorTest, ReplacingFromATouchHandlerTakesEffectAtTheFrameBoundary) {
  Director::shared().replaceScene(sceneWith("a"));
  frames(1);
  Layer* a = static_cast<Layer*>(Director::shared().getRunningScene()->getChildren().front());
  bool handlerFinished = false;
  auto* listener = EventListenerTouchOneByOne::create();
  listener->onTouchBegan = [&](Touch*, Event*) {
    Director::shared().replaceScene(sceneWith("b"));
    // Still safe: the old screen is alive until the frame boundary.
    a->setTag(7);
    handlerFinished = a->getTag() == 7;
    return true;
  };
  Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, a);
  tap(1, 1);
  EXPECT_TRUE(handlerFinished);
  EXPECT_EQ(runningLabel(), "a");
  frames(1);
  EXPECT_EQ(runningLabel(), "b");
  EXPECT_EQ(ProbeLayer::alive, 1);
}

TEST_F(DirectorTest, ReplacingFromAnActionCallBackAndTwiceInOneFrame) {
  Director::shared().replaceScene(sceneWith("a"));
  frames(1);
  Node* layer = Director::shared().getRunningScene()->getChildren().front();
  layer->runAction(Sequence::create({DelayTime::create(0.1), CallFunc::create([] {
                                       Director::shared().replaceScene(sceneWith("b"));
                                       Director::shared().replaceScene(sceneWith("c"));
                                     })}));
  frames(6);  // the call-back runs in frame 6
  EXPECT_EQ(runningLabel(), "a");
  frames(1);
  EXPECT_EQ(runningLabel(), "c");  // the last replacement wins; "b" never ran
  EXPECT_EQ(ProbeLayer::alive, 1);
}

// A node removed with a one-shot call still pending: the call never comes (and ASan sees no use
// of the freed node).
TEST_F(DirectorTest, RemovedNodeGetsNoPendingCall) {
  int calls = 0;
  Node* n = Node::create();
  scene->addChild(n);
  n->scheduleOnce([&calls](float) { ++calls; }, 0.3f, "last");
  n->runAction(Sequence::create({DelayTime::create(0.3), CallFunc::create([&calls] { ++calls; })}));
  frames(5);
  n->removeFromParent();  // the pool and the parent were the only owners: it is destroyed
  frames(60);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Director::shared().getScheduler().pendingTimers(), 0u);
}

TEST_F(DirectorTest, OneShotCallFiresOnceAtItsDelayAndSameKeyReplaces) {
  Node* n = Node::create();
  scene->addChild(n);
  int frame = 0;
  std::vector<int> calls;
  auto runTo = [&](int last) {
    while (frame < last) {
      ++frame;
      frames(1);
    }
  };
  n->scheduleOnce([&](float) { calls.push_back(frame); }, 0.3f, "k");  // 18 frames
  runTo(20);
  n->scheduleOnce([&](float) { calls.push_back(frame); }, 0.3f, "k");
  runTo(25);
  n->scheduleOnce([&](float) { calls.push_back(-frame); }, 0.3f, "k");  // replaces the pending one
  runTo(80);
  EXPECT_EQ(calls, (std::vector<int>{18, -43}));
}

TEST_F(DirectorTest, EndReleasesTheSceneAndStopsReplacing) {
  Director::shared().replaceScene(sceneWith("a"));
  frames(1);
  Director::shared().end();
  Director::shared().replaceScene(sceneWith("b"));
  frames(1);
  EXPECT_TRUE(Director::shared().hasEnded());
  EXPECT_EQ(Director::shared().getRunningScene(), nullptr);
  EXPECT_EQ(ProbeLayer::alive, 0);
}

// A host that cannot end the application (a browser page) keeps the game running.
TEST_F(DirectorTest, EndDoesNothingWhereTheHostCannotClose) {
  struct Page : HostServices {
    bool canEndApplication() const override { return false; }
  } page;
  HostServices::install(&page);
  Director::shared().replaceScene(sceneWith("a"));
  frames(1);
  Director::shared().end();
  frames(1);
  HostServices::install(nullptr);
  EXPECT_FALSE(Director::shared().hasEnded());
  EXPECT_NE(Director::shared().getRunningScene(), nullptr);
}

}  // namespace

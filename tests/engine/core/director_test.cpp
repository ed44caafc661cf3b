#include <gtest/gtest.h>

#include "engine/actions/Actions.h"
#include "engine/core/HostServices.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/render/RenderContext.h"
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

// A host that holds a replacement back until the new scene's pictures are there: the leaving
// scene runs, draws and stays deaf to touches meanwhile, the hook is asked once a frame, and the
// scene enters in the frame after the first yes.
TEST_F(DirectorTest, ReadinessHoldsAReplacementFrameByFrame) {
  struct FrameCounter : RenderContext {
    void beginFrame(Size) override { ++frames; }
    void endFrame() override {}
    void drawQuad(const TexturedQuad&) override {}
    void drawTriangles(const Texture2D*, BlendFunc, const Vertex*, size_t, const uint16_t*,
                       size_t) override {}
    size_t drawCallsLastFrame() const override { return 0; }
    int frames = 0;
  } counter;
  Director& d = Director::shared();
  d.replaceScene(sceneWith("a"));
  frames(1);
  Node* a = d.getRunningScene()->getChildren().front();
  a->runAction(MoveTo::create(1.0, {60, 0}));
  int touches = 0;
  auto* listener = EventListenerTouchOneByOne::create();
  listener->onTouchBegan = [&](Touch*, Event*) { return ++touches > 0; };
  d.getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, a);

  bool ready = false;
  std::vector<std::string> asked;
  d.setSceneReadiness([&](Scene* s) {
    auto* l = dynamic_cast<ProbeLayer*>(s->getChildren().front());
    asked.push_back(l ? l->label : "?");
    return ready;
  });
  d.setRenderContext(&counter);
  d.replaceScene(sceneWith("b"));
  EXPECT_FALSE(d.isWaitingForScene());  // nothing has been asked yet
  frames(30);
  EXPECT_EQ(runningLabel(), "a");
  EXPECT_TRUE(d.isWaitingForScene());
  EXPECT_EQ(asked, std::vector<std::string>(30, "b"));
  EXPECT_EQ(counter.frames, 30);
  EXPECT_NEAR(a->getPositionX(), 30, 1);  // half of the move: the leaving scene still runs
  tap(1, 1);
  EXPECT_EQ(touches, 0);

  ready = true;
  frames(1);
  d.setRenderContext(nullptr);
  EXPECT_EQ(runningLabel(), "b");
  EXPECT_FALSE(d.isWaitingForScene());
  EXPECT_EQ(asked.size(), 31u);
  EXPECT_EQ(ProbeLayer::alive, 1);
}

// The hook may put a scene built afresh in place of the one it was asked about (one built
// before its pictures were there): that one is asked next, the first never enters.
TEST_F(DirectorTest, ReadinessMayReplaceThePendingScene) {
  Director& d = Director::shared();
  d.replaceScene(sceneWith("a"));
  frames(1);
  std::vector<std::string> asked;
  d.setSceneReadiness([&](Scene* s) {
    const std::string label = static_cast<ProbeLayer*>(s->getChildren().front())->label;
    asked.push_back(label);
    if (label != "early") return true;
    d.replaceScene(sceneWith("afresh"));
    return true;  // for the scene that is no longer pending: not taken as a yes for the new one
  });
  d.replaceScene(sceneWith("early"));
  frames(1);
  EXPECT_EQ(runningLabel(), "a");
  EXPECT_TRUE(d.isWaitingForScene());
  frames(1);
  EXPECT_EQ(runningLabel(), "afresh");
  EXPECT_EQ(asked, (std::vector<std::string>{"early", "afresh"}));
  EXPECT_EQ(ProbeLayer::alive, 1);

  // A reset forgets the hook: the next host starts from every scene being ready.
  d.reset();
  EXPECT_EQ(ProbeLayer::alive, 0);
  d.replaceScene(sceneWith("c"));
  frames(1);
  EXPECT_EQ(runningLabel(), "c");
  EXPECT_EQ(asked.size(), 2u);
}

}  // namespace

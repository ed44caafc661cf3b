/*
 * Checks when actions start, finish and call back, counted in whole frames, and what values they
 * leave on a node. Each timing test runs actions on a node in the fixture's running scene and
 * steps the director by 1/60 s, so 30 frames are half a second. Call-backs write to locals of the
 * test, often the number of the current frame, which the loop sets before it steps. The easing
 * curves are also checked as plain functions, without a scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/actions/Ease.h"
#include "engine/scene/Node.h"
#include "tests/engine/EngineFixture.h"

using namespace eng;

namespace {

class ActionTiming : public EngineFixture {
 protected:
  // The node has to be in the running scene for its actions to advance with the frames. The scene
  // keeps it alive, so the plain pointer stays good during the test.
  Node* node() {
    Node* n = Node::create();
    scene->addChild(n);
    return n;
  }
};

// [delay 0.5, 3D rotate 0.5, call-back] started between frames calls back in the frame at 1.0 s.
TEST_F(ActionTiming, SequenceCallsBackInTheFrameItsTimeIsReached) {
  Node* n = node();
  int calledAtFrame = -1;
  int frame = 0;
  n->runAction(Sequence::create({DelayTime::create(0.5), RotateTo3D::create(0.5, {0, -180, 0}),
                                 CallFunc::create([&] { calledAtFrame = frame; })}));
  for (frame = 1; frame <= 70; ++frame) {
    frames(1);
    // Frame 30 is 0.5 s, where the delay ends and the turn is still at 0. Frame 45 is 15 of the
    // turn's 30 frames, so half of -180.
    if (frame == 30) {
      EXPECT_NEAR(n->getRotation3D().y, 0, 1e-3);
    }
    if (frame == 45) {
      EXPECT_NEAR(n->getRotation3D().y, -90, 1e-3);
    }
  }
  EXPECT_EQ(calledAtFrame, 60);
  EXPECT_FLOAT_EQ(n->getRotation3D().y, -180);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, CallBacksFireInOrderWithinOneFrame) {
  Node* n = node();
  std::vector<int> order;
  // Instant actions and a zero delay use up no time, so the sequence runs through all four parts
  // in a single frame.
  n->runAction(Sequence::create(
      {CallFunc::create([&] { order.push_back(1); }), CallFunc::create([&] { order.push_back(2); }),
       DelayTime::create(0), CallFunc::create([&] { order.push_back(3); })}));
  frames(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// A repeat-forever keeps its period over 100 s: a call-back at the end of a 1.0 s period (the
// banner tick) fires exactly once a second, in frames 60, 120, ...
TEST_F(ActionTiming, RepeatForeverKeepsItsPeriodWithoutDrift) {
  Node* n = node();
  std::vector<int> ticks;
  int frame = 0;
  n->runAction(RepeatForever::create(Sequence::create(
      {DelayTime::create(1.0), CallFunc::create([&] { ticks.push_back(frame); })})));
  // An uneven period too: 0.7 s.
  std::vector<int> odd;
  n->runAction(RepeatForever::create(
      Sequence::create({DelayTime::create(0.7), CallFunc::create([&] { odd.push_back(frame); })})));
  for (frame = 1; frame <= 6000; ++frame) frames(1);
  ASSERT_EQ(ticks.size(), 100u);
  for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], 60 * static_cast<int>(i + 1));
  // 0.7 s is 42 frames, and 6000 / 42 is 142.86, so 142 whole periods fit. Restarting each period
  // from zero at a frame boundary could lose the remainder and let the ticks slide.
  ASSERT_EQ(odd.size(), 142u);
  EXPECT_EQ(odd.back(), 5964);  // 142 * 42 frames
}

TEST_F(ActionTiming, RepeatForeverOfTwoScalesPulses) {
  Node* n = node();
  n->runAction(RepeatForever::create(
      Sequence::create({ScaleTo::create(0.5, 1.1f), ScaleTo::create(1.0, 0.7f)})));
  // The first leg takes 30 frames and the second 60. The last 30 frames belong to the second
  // round, which starts from the 0.7 the first one left.
  frames(30);
  EXPECT_NEAR(n->getScaleX(), 1.1f, 1e-5);
  frames(60);
  EXPECT_NEAR(n->getScaleX(), 0.7f, 1e-5);
  frames(30);
  EXPECT_NEAR(n->getScaleX(), 1.1f, 1e-5);
}

TEST_F(ActionTiming, SpawnLastsAsLongAsItsLongestPart) {
  Node* n = node();
  bool done = false;
  n->runAction(
      Sequence::create({Spawn::create({MoveTo::create(0.5, {100, 0}), FadeTo::create(1.0, 0)}),
                        CallFunc::create([&] { done = true; })}));
  // At 0.5 s the move is complete but the fade is halfway, so the sequence must not go on to its
  // call-back yet.
  frames(30);
  EXPECT_FLOAT_EQ(n->getPositionX(), 100);
  EXPECT_FALSE(done);
  frames(30);
  EXPECT_TRUE(done);
  EXPECT_EQ(n->getOpacity(), 0);
}

TEST_F(ActionTiming, ActionsStartedInACallBackBeginNextFrame) {
  Node* n = node();
  int endFrame = 0, frame = 0;
  n->runAction(Sequence::create(
      {DelayTime::create(0.5), CallFunc::create([&] {
         // This runs in frame 30. The new sequence must not also receive that frame's step: its 30
         // frames are 31 to 60, and counting frame 30 as well would end it at 59.
         n->runAction(Sequence::create(
             {DelayTime::create(0.5), CallFunc::create([&] { endFrame = frame; })}));
       })}));
  for (frame = 1; frame <= 70; ++frame) frames(1);
  EXPECT_EQ(endFrame, 60);
}

TEST_F(ActionTiming, CallBackThatStopsItsOwnNodeEndsTheSequence) {
  Node* n = node();
  int after = 0;
  // The first call-back removes the running sequence from inside its own step, so the engine must
  // survive that and skip the rest. It removes the second action too: ten frames are longer than
  // 0.1 s, so a survivor would have raised the counter.
  n->runAction(Sequence::create(
      {CallFunc::create([&] { n->stopAllActions(); }), CallFunc::create([&] { ++after; })}));
  n->runAction(Sequence::create({DelayTime::create(0.1), CallFunc::create([&] { ++after; })}));
  frames(10);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, MotionAndAppearanceReachTheirTargets) {
  Node* n = node();
  n->setRotation(350);
  n->runAction(Spawn::create({MoveBy::create(1, {10, -20}), RotateTo::create(1, 10),
                              SkewTo::create(1, 10, -10), ScaleTo::create(1, 2, 3),
                              FadeTo::create(1, 100)}));
  frames(30);
  EXPECT_NEAR(n->getRotation(), 360, 1e-3);  // the short way: 350 -> 370
  frames(30);
  EXPECT_EQ(n->getPosition(), Vec2(10, -20));
  // The angle is left at 370 and not wrapped to 10, so code that compares rotations has to allow
  // for whole turns.
  EXPECT_NEAR(n->getRotation(), 370, 1e-3);
  EXPECT_FLOAT_EQ(n->getSkewX(), 10);
  EXPECT_FLOAT_EQ(n->getSkewY(), -10);
  EXPECT_FLOAT_EQ(n->getScaleY(), 3);
  EXPECT_EQ(n->getOpacity(), 100);
}

TEST_F(ActionTiming, BlinkHidesInTheFirstHalfAndRestoresVisibility) {
  Node* n = node();
  // One blink over 1.5 s is hidden for the first 0.75 s, or 45 frames. The checks fall at frame 1,
  // at frame 46 just after the switch, and at frame 90 when the action ends.
  n->runAction(Blink::create(1.5, 1));
  frames(1);
  EXPECT_FALSE(n->isVisible());
  frames(45);
  EXPECT_TRUE(n->isVisible());
  frames(44);
  EXPECT_TRUE(n->isVisible());
  Node* m = node();
  m->runAction(Blink::create(1.0, 2));
  // With two blinks in 1.0 s, frame 1 is in a hidden phase. Stopping there must bring back the
  // visibility the node had before.
  frames(1);
  m->stopAllActions();
  EXPECT_TRUE(m->isVisible());
}

TEST_F(ActionTiming, ShowAndHide) {
  Node* n = node();
  n->runAction(Sequence::create({Hide::create(), DelayTime::create(0.5), Show::create()}));
  frames(1);
  EXPECT_FALSE(n->isVisible());
  // Frame 30 completes the delay, and Show takes effect in that same frame.
  frames(29);
  EXPECT_TRUE(n->isVisible());
}

struct EaseCase {
  EaseCurve curve;
  double t, expected;
};

TEST(Easing, CurvesAtKnownPoints) {
  // The back curves mirror each other: -0.0876975 and 1.0876975 add up to 1. For BounceOut at 0.5,
  // the second arc gives 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 = 0.765625.
  const EaseCase cases[] = {
      {EaseCurve::BackIn, 0, 0},
      {EaseCurve::BackIn, 1, 1},
      {EaseCurve::BackIn, 0.5, -0.0876975},  // dips below zero first
      {EaseCurve::BackOut, 0.5, 1.0876975},  // overshoots
      {EaseCurve::BackOut, 1, 1},
      {EaseCurve::BounceOut, 0, 0},
      {EaseCurve::BounceOut, 1, 1},
      {EaseCurve::BounceOut, 1 / 2.75, 1},  // first landing
      {EaseCurve::BounceOut, 0.5, 0.765625},
      {EaseCurve::BounceOut, 0.9, 0.988125},
  };
  for (const EaseCase& c : cases)
    EXPECT_NEAR(easeValue(c.curve, c.t), c.expected, 1e-6)
        << "curve " << static_cast<int>(c.curve) << " at " << c.t;
}

TEST_F(ActionTiming, EasedMoveOvershootsThenSettles) {
  Node* n = node();
  n->runAction(EaseBackOut(MoveTo::create(0.5, {100, 0})));
  // 15 frames are half of the 0.5 s, where BackOut is about 1.088, so x is near 108.8 before it
  // settles on 100.
  frames(15);
  EXPECT_GT(n->getPositionX(), 100);
  frames(15);
  EXPECT_FLOAT_EQ(n->getPositionX(), 100);
}

}  // namespace

// Tracing and stroke completion, played through touches by the test player.
#include "engine/scene/DrawNode.h"
#include "engine/scene/ProgressTimer.h"
#include "tests/game/tattoo/TattooPlayer.h"

namespace {

class Tracing : public TattooPlayer {
 protected:
  float strokeBar() const {
    auto* bar = dynamic_cast<eng::ProgressTimer*>(findNode("strokeBarFrame/strokeBar"));
    return bar ? bar->getPercentage() : -1;
  }
  size_t segments(const char* member) const {
    auto* node = dynamic_cast<eng::DrawNode*>(findNode(member));
    return node ? node->segmentCount() : 999;
  }
};

struct DesignCase {
  int design;
  const char* scene;
  int strokes;
};

const DesignCase kDesignCases[] = {
    {1, "Tatoo_Draw_Playarea_one", 5},    {2, "Tatoo_Draw_Playarea_two", 6},
    {3, "Tatoo_Draw_Playarea_three", 10}, {4, "Tatoo_Draw_Playarea_four", 7},
    {5, "Tatoo_Draw_Playarea_five", 11},  {6, "Tatoo_Draw_Playarea_six", 5}};

// Every design traces from its first dot to stage 10, with one praise per stroke, the stroke bar
// full or just under, and the complete outline showing in place of the pieces.
TEST_F(Tracing, EveryDesignTracesToTheEnd) {
  for (const DesignCase& c : kDesignCases) {
    SCOPED_TRACE(c.scene);
    freshGame();
    openDesign(c.design);
    ASSERT_EQ(scene(), c.scene);
    EXPECT_EQ(stage(), 0);
    traceAll();
    EXPECT_EQ(stage(), 10);
    EXPECT_EQ(praises(), c.strokes);
    EXPECT_GE(strokeBar(), 99.9f);
    EXPECT_LE(strokeBar(), 100.0f);
    wait(1.3);
    EXPECT_EQ(node("outline")["opacity"], 255);
    EXPECT_EQ(node("outlineParts[0]")["opacity"], 0);
    EXPECT_LT(node("pencil")["y"].get<float>(), 0);  // the pencil has left the board
    driver.reset();
  }
}

TEST_F(Tracing, LiftMidStrokeResetsThatStrokeOnly) {
  openDesign(1);
  run("down 600 200");
  traceUntil(2, 0);  // stroke 1 complete and laid out
  traceUntil(3, 2);  // stroke 2: two dots reached
  EXPECT_EQ(segments("tracedSegments"), 1u);
  run("up 600 200");
  json s = state();
  EXPECT_EQ(s["stage"], 2);
  EXPECT_EQ(s["traceStep"], 0);
  EXPECT_EQ(segments("tracedSegments"), 0u);
  EXPECT_EQ(segments("liveSegment"), 0u);
  EXPECT_EQ(node("dots[1]")["texture"], "Yellow_dote.png");
  EXPECT_EQ(node("dots[0]")["texture"], "green_dote.png");  // dot 1 pulses again
  wait(1.1);
  EXPECT_EQ(node("outlineParts[0]")["opacity"], 255);  // stroke 1 stays done
  EXPECT_EQ(praises(), 1);
}

struct LiftCase {
  int design;
  int stage;  // the tracing stage of the stroke
  int strokePass;
  bool survives;
};

// A lift in the 0.3 s after a stroke's last dot throws the stroke away unless its final traceStep
// is beyond the design's reset limit.
TEST_F(Tracing, LiftJustAfterTheLastDotFollowsTheResetLimit) {
  const LiftCase cases[] = {
      {1, 1, 0, false},  // stroke 1 of design 1: final 7, within the limit 9
      {1, 5, 0, true},   // stroke 3 of design 1: final 10
      {6, 1, 0, true},   // design 6 strokes 1 to 4: final 11, limit 10
      {5, 7, 0, true},   // stroke 4 of design 5: final 11
      {5, 5, 0, false},  // stroke 3 of design 5: final 7
  };
  for (const LiftCase& c : cases) {
    SCOPED_TRACE("design " + std::to_string(c.design) + " stage " + std::to_string(c.stage));
    freshGame();
    openDesign(c.design);
    run("down 600 200");
    if (c.stage > 1) traceUntil(c.stage - 1, 0);
    // Trace the stroke to its end, then lift before the 0.3 s call.
    for (int guard = 0; guard < 200; ++guard) {
      if (isScheduledCompletion()) break;
      std::string target = targetDot();
      ASSERT_FALSE(target.empty());
      bringTipTo(target);
    }
    int praisesBefore = praises();
    run("up 600 200");
    wait(0.5);
    EXPECT_EQ(stage(), c.survives ? c.stage + 1 : c.stage - 1);
    EXPECT_EQ(praises(), praisesBefore + (c.survives ? 1 : 0));
    driver.reset();
  }
}

TEST_F(Tracing, DesignTwoCountsItsSixthStrokeInStrokePass) {
  openDesign(2);
  run("down 600 200");
  traceUntil(9, 0, 1);  // stroke 5 done: the stage stays 9, waiting at dot 1 of stroke 6
  bringTipTo("dots[0]");
  EXPECT_EQ(state()["strokePass"], 2);
  bringTipTo(targetDot());
  EXPECT_EQ(state()["traceStep"], 2);
  run("up 600 200");  // mid-stroke 6: back to waiting for it, not to stage 8
  json s = state();
  EXPECT_EQ(s["stage"], 9);
  EXPECT_EQ(s["strokePass"], 1);
  EXPECT_EQ(s["traceStep"], 0);
}

TEST_F(Tracing, AQuickSwipePastTheTargetDoesNotAdvance) {
  openDesign(1);
  run("down 600 200");
  bringTipTo("dots[0]");
  EXPECT_EQ(state()["traceStep"], 1);
  // Over dot 3 and far beyond dot 2, never on dot 2.
  auto [x3, y3] = centre("dots[2]");
  run("move " + std::to_string(x3 + 100) + " " + std::to_string(y3 + 12));
  run("move 1000 700");
  EXPECT_EQ(state()["traceStep"], 1);
  EXPECT_EQ(segments("liveSegment"), 1u);  // the live segment only stretches
}

TEST_F(Tracing, TheLiveSegmentIsDrawnAtOnceWhenTheTipReachesDotOne) {
  openDesign(3);
  run("down 600 200");
  EXPECT_EQ(segments("liveSegment"), 0u);
  bringTipTo("dots[0]");
  json s = state();
  EXPECT_EQ(s["stage"], 1);
  EXPECT_EQ(s["traceStep"], 1);
  EXPECT_EQ(segments("liveSegment"), 1u);
}

TEST_F(Tracing, TheTipsBoxHitsNotTheFinger) {
  openDesign(1);
  auto [x, y] = centre("dots[0]");
  run("down " + std::to_string(x) + " " + std::to_string(y));
  run("move " + std::to_string(x) + " " + std::to_string(y));  // finger on the dot
  EXPECT_EQ(stage(), 0);
  json tip = node("tipMarker");
  EXPECT_NEAR(tip["x"].get<float>(), x - 100, 1e-3);
  EXPECT_NEAR(tip["y"].get<float>(), y - 12, 1e-3);
  EXPECT_FALSE(tip["visible"]);
  bringTipTo("dots[0]");
  EXPECT_EQ(stage(), 1);
}

TEST_F(Tracing, HomeButtonAndBackKeyOpenOneLeavePopup) {
  openDesign(4);
  run("back");
  tapNode("homeButton");  // the popup is up: only the click
  run("back");
  int popups = 0;
  const json d = dump();
  for (const json& n : d["nodes"]) popups += n["path"] == "Exit_PopUp_Ad_View";
  EXPECT_EQ(popups, 1);
  EXPECT_TRUE(d["paused"]);
}

}  // namespace

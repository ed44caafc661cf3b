// Hints where a child waits: shown only, never a change of stage. The ghost hand at the first
// stroke of a launch's first tattoo, gone at the first touch and not shown again in that launch;
// the hand over the sheet once the towel has not rubbed for a few seconds, gone as it rubs.
#include "tests/game/tattoo/TattooPlayer.h"

namespace {

class WaitingHints : public TattooPlayer {
 protected:
  bool shown(const std::string& path) const { return node(path)["visible"] == true; }
};

TEST_F(WaitingHints, TheGhostHandShowsTheFirstStrokeOncePerLaunchUntilATouch) {
  openDesign(1);
  wait(3);  // with the pencil's 0.6 s, 3.6 s on this screen
  EXPECT_FALSE(shown("ghostHand"));
  wait(0.6);
  ASSERT_TRUE(shown("ghostHand"));
  const float x0 = node("ghostHand")["x"].get<float>();
  wait(0.8);
  EXPECT_NE(node("ghostHand")["x"].get<float>(), x0);  // it drags
  EXPECT_EQ(stage(), 0);                                 // and changes nothing
  run("down 600 100");
  EXPECT_FALSE(shown("ghostHand"));
  EXPECT_FALSE(shown("ghostPencil"));
  run("up 600 100");
  // Another tattoo in the same launch: no ghost, however long the child waits.
  run("back");
  wait(0.5);
  tapNode("Exit_PopUp_Ad_View/yesButton");
  run("frames 1");
  tapNode("viewButtons[0]");
  run("frames 1");
  wait(1.1);
  tap(700, 400);
  run("frames 1");
  wait(6);
  EXPECT_FALSE(shown("ghostHand"));
  // A new launch shows it again.
  freshGame();
  openDesign(2);
  wait(4.5);
  EXPECT_TRUE(shown("ghostHand"));
}

TEST_F(WaitingHints, ATracingChildSeesNoGhost) {
  openDesign(1);
  run("down 600 200");
  traceUntil(1, 2);
  wait(5);
  EXPECT_FALSE(shown("ghostHand"));
  run("up 600 200");
}

TEST_F(WaitingHints, TheTowelHintShowsAfterAPauseAndGoesWithTheRubbing) {
  openDesign(1);
  traceAll();
  putTheFingerOnTheTowel();
  ASSERT_EQ(stage(), 14);
  wait(2.5);
  EXPECT_FALSE(shown("hintHand"));
  wait(0.7);
  EXPECT_TRUE(shown("hintHand"));
  rubOver("outlineSheet", 10);
  run("frames 1");
  EXPECT_FALSE(shown("hintHand"));
  EXPECT_EQ(stage(), 14);
}

}  // namespace

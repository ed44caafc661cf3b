// Tracing with little hands, played as a small child plays: the finger lifts after every one to
// three dots, lands again up to 8 mm off the last dot reached, and aims at each next dot missing it
// by up to 8 mm, trying again until it gets there. With little hands every stroke of every design
// is finished; without, the same child never gets through the first design, as the tracing has
// always asked for one unbroken touch per stroke.
#include <cmath>
#include <fstream>
#include <random>

#include "engine/scene/Sprite.h"
#include "game/grownups/SoundSettings.h"
#include "tests/game/tattoo/TattooPlayer.h"

namespace {

constexpr float kMissMm = 8;

class SmallChild : public TattooPlayer {
 protected:
  void launchWith(const std::string& settings) {
    freshGame();
    screenMm = {kPhoneWidthMm, kPhoneHeightMm};
    std::ofstream(folder / SoundSettings::kFileName) << settings;
  }
  eng::Vec2 centreOf(const std::string& path) const {
    const eng::Rect b = findNode(path)->getWorldBoundingBox();
    return {b.minX() + b.size.width / 2, b.minY() + b.size.height / 2};
  }
  // A point within kMissMm of p, in design units.
  eng::Vec2 missed(eng::Vec2 p) {
    std::uniform_real_distribution<float> unit(0, 1);
    const float r = kMissMm * std::sqrt(unit(random)), a = 2 * 3.14159265f * unit(random);
    return {p.x + r * std::cos(a) * 1024 / kPhoneWidthMm,
            p.y + r * std::sin(a) * 768 / kPhoneHeightMm};
  }
  void finger(const char* what, eng::Vec2 tip) {
    // The finger is where the tip is not: 100 units right of it and 12 above.
    run(std::string(what) + " " + std::to_string(tip.x + 100) + " " + std::to_string(tip.y + 12));
  }
  // Plays until the tracing is over or the child gives up (`attempts` aims at a dot). Whether
  // the tracing was finished.
  bool play(int attempts) {
    eng::Vec2 tip{476, 80};  // the finger lands on the pencil
    finger("down", tip);
    int reachedSinceLift = 0, liftAfter = 1 + static_cast<int>(random() % 3);
    int lastStep = 0;
    std::string lastReached;
    for (int i = 0; i < attempts && stage() < 10; ++i) {
      const std::string target = targetDot();
      if (target.empty()) {
        run("frames 6");
        continue;
      }
      // A few moves along the way to a spot near the dot, as a hand drags.
      const eng::Vec2 aim = missed(centreOf(target));
      for (int step = 1; step <= 4; ++step) {
        tip = {tip.x + (aim.x - tip.x) * step / 4, tip.y + (aim.y - tip.y) * step / 4};
        finger("move", tip);
      }
      run("frames 1");
      const int now = state()["traceStep"].get<int>();
      // Dots reached by this aim (a new stroke counts from its start).
      const int reached = now >= lastStep ? now - lastStep : now;
      if (reached > 0) {
        reachedSinceLift += reached;
        lastReached = target;
      }
      lastStep = now;
      if (reachedSinceLift >= liftAfter) {
        finger("up", tip);
        ++lifts;
        run("frames 10");
        tip = missed(centreOf(lastReached));
        finger("down", tip);
        reachedSinceLift = 0;
        liftAfter = 1 + static_cast<int>(random() % 3);
        lastStep = state()["traceStep"].get<int>();
      }
    }
    finger("up", tip);
    return stage() >= 10;
  }
  std::mt19937 random{7};
  int lifts = 0;
};

TEST_F(SmallChild, WithLittleHandsFinishesEveryDesign) {
  for (int design = 1; design <= 6; ++design) {
    SCOPED_TRACE("design " + std::to_string(design));
    launchWith("littlehands=on\n");
    openDesign(design);
    lifts = 0;
    EXPECT_TRUE(play(1500));
    EXPECT_GE(lifts, 8);  // lifts mid-stroke, not only between strokes
  }
}

// For a left hand the tip goes as far to the right of the finger as it always went to the left,
// and the pencil is drawn mirrored over it.
TEST_F(SmallChild, LeftHandPutsTheTipRightOfTheFinger) {
  launchWith("lefthand=on\n");
  openDesign(1);
  run("down 400 300");
  run("move 410 300");
  const eng::Vec2 tip = findNode("tipMarker")->getPosition();
  EXPECT_FLOAT_EQ(tip.x, 510);
  EXPECT_FLOAT_EQ(tip.y, 288);
  EXPECT_TRUE(dynamic_cast<const eng::Sprite*>(findNode("pencil"))->isFlippedX());
  run("up 410 300");
}

TEST_F(SmallChild, WithoutLittleHandsNeverFinishesTheFirstDesign) {
  launchWith("");
  openDesign(1);
  EXPECT_FALSE(play(600));
  EXPECT_LT(stage(), 10);
}

}  // namespace

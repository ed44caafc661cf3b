// The play area's stages beyond tracing: the body area it shows, the glue-sheet tap, painting,
// Done, the hand-over to the transfer, and the praise picker.
#include <map>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Random.h"
#include "game/app/Praise.h"
#include "game/tattoo/PlayAreas.h"
#include "tests/game/tattoo/TattooPlayer.h"

namespace {

class Stages : public TattooPlayer {
 protected:
  TattooPlayArea* playArea() const {
    return dynamic_cast<TattooPlayArea*>(
        eng::Director::shared().getRunningScene()->getChildren().front());
  }
  // Straight into design 1's play area with the body-area flags as given.
  void openWithFlags(int back, int hand, int leg) {
    start();
    run("frames 1");
    back_view = back;
    hand_view = hand;
    leg_view = leg;
    eng::Director::shared().replaceScene(createPlayAreaScene(1));
    run("frames 1");
  }
  int effectsPlayed(const std::string& file) const {
    int n = 0;
    for (const json& e : trace("audio")) n += e["op"] == "playEffect" && e["file"] == file;
    return n;
  }
  // From launch to colouring (stage 17) in a design.
  void reachColouring(int design) {
    openDesign(design);
    traceAll();
    transfer();
    ASSERT_EQ(stage(), 17);
  }
};

struct AreaCase {
  int back, hand, leg;
  const char* body;  // null: no body pictures at all
  const char* closeUp;
};

TEST_F(Stages, BodyAreaFlagsChooseThePicturesInTheirPriorityOrder) {
  const AreaCase cases[] = {
      {1, 0, 0, "Back_View.png", "Back_View_Ch.png"},
      {0, 1, 0, "Normal_View_Charecter.png", "Hand_View_Charecter.png"},
      {0, 0, 1, "Normal_View_Charecter.png", "Leg_View_Charecter.png"},
      {1, 0, 1, "Back_View.png", "Back_View_Ch.png"},                    // back over leg
      {0, 1, 1, "Normal_View_Charecter.png", "Leg_View_Charecter.png"},  // leg over hand
      {0, 0, 0, nullptr, nullptr},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.back) + std::to_string(c.hand) + std::to_string(c.leg));
    SetUp();
    openWithFlags(c.back, c.hand, c.leg);
    json body = node("bodyView"), closeUp = node("bodyCloseUp");
    if (!c.body) {
      EXPECT_TRUE(body.is_null());
      EXPECT_TRUE(closeUp.is_null());
    } else {
      EXPECT_EQ(body["texture"], c.body);
      EXPECT_EQ(closeUp["texture"], c.closeUp);
      EXPECT_FLOAT_EQ(closeUp["x"].get<float>(), 1300);  // waiting off the right edge
    }
    // The palette is there from the start, rolled up.
    EXPECT_EQ(node("colourPanel")["sy"], 0);
    driver.reset();
  }
}

TEST_F(Stages, TransferHandOverOnlyFromStageTen) {
  openWithFlags(1, 0, 0);
  playArea()->tatooo_completed(0);  // at stage 0: nothing
  wait(4);
  EXPECT_EQ(stage(), 0);
  EXPECT_LT(node("transferPaper")["x"].get<float>(), 0);
}

TEST_F(Stages, ASecondGlueSheetTapBeforeThePenArrivesRepeatsIt) {
  openDesign(4);
  traceAll();
  wait(3.5);
  tapNode("outlineSheet");
  auto [mx, my] = centre("indicator");
  run("down 330 320");
  run("move " + std::to_string(mx) + " " + std::to_string(my));
  run("up " + std::to_string(mx) + " " + std::to_string(my));
  wait(0.6);
  auto [tx, ty] = centre("towel");
  run("down " + std::to_string(tx) + " " + std::to_string(ty));
  rubOver("outlineSheet", 255);
  run("up 600 600");
  ASSERT_EQ(stage(), 15);
  wait(1.2);
  int zBefore = node("pencil")["z"].get<int>();
  int praisesBefore = praises();
  tapNode("glueSheet");
  wait(0.2);
  tapNode("glueSheet");  // still 15: the whole tap again
  EXPECT_EQ(stage(), 15);
  EXPECT_EQ(node("pencil")["z"].get<int>(), zBefore + 2);
  EXPECT_EQ(node("pencil")["texture"], "Coloring_Dark_Outline.png");
  wait(2);
  EXPECT_EQ(stage(), 16);
  EXPECT_EQ(praises(), praisesBefore + 2);  // change_Var ran twice
}

TEST_F(Stages, PaintingNeedsAColourAndPaintsTheFirstPartUnderTheFinger) {
  reachColouring(3);
  // Before any colour is picked a tap on a part paints nothing.
  auto [px, py] = centre("parts[2]");
  tap(px, py);
  EXPECT_EQ(node("parts[2]")["color"], json::array({255, 255, 255}));
  EXPECT_EQ(effectsPlayed("add.mp3"), 0);

  // Box 5, then part 2 of design 3: parts 1 and 2 both take (160, 165, 15).
  tapNode("colourPanel/colourBoxes[4]");
  EXPECT_EQ(state()["colourIndex"], 5);
  auto spot = freeSpotOf("parts[1]", {"parts[0]"});
  ASSERT_TRUE(spot);
  tap(spot->first, spot->second);
  EXPECT_EQ(node("parts[0]")["color"], json::array({160, 165, 15}));
  EXPECT_EQ(node("parts[1]")["color"], json::array({160, 165, 15}));
  // Part 3 alone.
  tapNode("colourPanel/colourBoxes[2]");
  auto spot3 = freeSpotOf("parts[2]", {"parts[0]", "parts[1]"});
  ASSERT_TRUE(spot3);
  tap(spot3->first, spot3->second);
  EXPECT_EQ(node("parts[2]")["color"], json::array({37, 146, 231}));
  EXPECT_EQ(node("parts[1]")["color"], json::array({160, 165, 15}));
  EXPECT_EQ(effectsPlayed("add.mp3"), 2);

  // Where two parts' boxes overlap, the first in the design's order is painted.
  json a = node("parts[0]")["box"], b = node("parts[1]")["box"];
  float ox = (std::max(a[0].get<float>(), b[0].get<float>()) +
              std::min(a[2].get<float>(), b[2].get<float>())) /
             2;
  float oy = (std::max(a[1].get<float>(), b[1].get<float>()) +
              std::min(a[3].get<float>(), b[3].get<float>())) /
             2;
  tapNode("colourPanel/colourBoxes[9]");
  tap(ox, oy);
  EXPECT_EQ(node("parts[0]")["color"], json::array({16, 110, 16}));
}

TEST_F(Stages, DoneOnceOnly) {
  reachColouring(4);
  tapNode("colourPanel/colourBoxes[0]");
  tapNode("parts[0]");
  wait(0.6);
  tapNode("doneButton");
  tapNode("doneButton");
  wait(0.2);
  tapNode("doneButton");
  wait(1);
  EXPECT_EQ(stage(), 18);
  EXPECT_EQ(trace("file").size(), 1u);
  EXPECT_EQ(effectsPlayed("Claping.mp3"), 1);
  // Painting is over: the colour is gone.
  tapNode("parts[1]");
  EXPECT_EQ(node("parts[1]")["color"], json::array({255, 255, 255}));
}

// Over many calls each of the fifteen praises comes up about equally often, and one seed always
// gives the same praises.
TEST_F(Stages, PraiseIsSpreadOverFifteenSoundsAndSeeded) {
  start();
  auto sequence = [&](uint64_t seed, int count) {
    eng::Random::shared().seed(seed);
    std::vector<std::string> said;
    size_t before = trace("audio").size();
    for (int i = 0; i < count; ++i) playPraise();
    auto all = trace("audio");
    for (size_t i = before; i < all.size(); ++i) {
      if (all[i]["op"] != "playEffect") continue;
      EXPECT_EQ(all[i - 1]["op"], "stopAllEffects");  // each praise silences the last
      said.push_back(all[i]["file"]);
    }
    return said;
  };
  std::vector<std::string> said = sequence(7, 1500);
  std::map<std::string, int> counts;
  for (const std::string& s : said) ++counts[s];
  EXPECT_EQ(counts.size(), kPraiseSounds.size());
  for (const auto& [sound, n] : counts) {
    EXPECT_GT(n, 60) << sound;
    EXPECT_LT(n, 140) << sound;
  }
  EXPECT_EQ(sequence(7, 20), std::vector<std::string>(said.begin(), said.begin() + 20));
}

}  // namespace

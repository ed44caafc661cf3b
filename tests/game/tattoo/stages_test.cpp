// The play area's stages beyond tracing: the body area it shows, the glue-sheet tap, painting,
// Done, the hand-over to the transfer, and the praise picker.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Random.h"
#include "engine/image/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "game/app/Praise.h"
#include "game/tattoo/PlayAreaLayout.h"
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
    freshGame();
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
  putTheFingerOnTheTowel();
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

TEST_F(Stages, PaintingNeedsAColourAndPaintsThePartSeenUnderTheFinger) {
  reachColouring(3);
  const std::vector<PartPicture> pictures = partPictures(5);
  auto colourOf = [&](int k) { return node("parts[" + std::to_string(k) + "]")["color"]; };
  // Before any colour is picked a tap on a part paints nothing.
  auto shown2 = shownSpotOf(pictures, 2);
  ASSERT_TRUE(shown2);
  tap(shown2->first, shown2->second);
  EXPECT_EQ(colourOf(2), json::array({255, 255, 255}));
  EXPECT_EQ(effectsPlayed("add.mp3"), 0);

  // Box 5, then part 2 of design 3: parts 1 and 2 both take (160, 165, 15).
  tapNode("colourPanel/colourBoxes[4]");
  EXPECT_EQ(state()["colourIndex"], 5);
  auto shown1 = shownSpotOf(pictures, 1);
  ASSERT_TRUE(shown1);
  tap(shown1->first, shown1->second);
  EXPECT_EQ(colourOf(0), json::array({160, 165, 15}));
  EXPECT_EQ(colourOf(1), json::array({160, 165, 15}));
  // Part 3 alone.
  tapNode("colourPanel/colourBoxes[2]");
  tap(shown2->first, shown2->second);
  EXPECT_EQ(colourOf(2), json::array({37, 146, 231}));
  EXPECT_EQ(colourOf(1), json::array({160, 165, 15}));
  EXPECT_EQ(effectsPlayed("add.mp3"), 2);

  // Where the parts' boxes overlap: the part drawn on top (the later) whose picture shows
  // clearly there, else the later one that shows faintly, else the first box in order. One spot
  // of each kind, found in the pictures (pixel centres in at least two boxes).
  struct Kind {
    const char* what;
    std::optional<std::pair<float, float>> spot;
    int part = -1;
  };
  Kind kinds[] = {{"two pictures show clearly: the later", {}},
                  {"a faint edge over a clear picture: the clear one", {}},
                  {"only faint edges: the later", {}},
                  {"no picture shows: the first box", {}}};
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const PartPicture& p : pictures) {
    x0 = std::min(x0, p.x0);
    x1 = std::max(x1, p.x0 + static_cast<float>(p.width));
    y0 = std::min(y0, p.y1 - static_cast<float>(p.height));
    y1 = std::max(y1, p.y1);
  }
  for (float y = std::floor(y0) + 0.5f; y < y1; ++y)
    for (float x = std::floor(x0) + 0.5f; x < x1; ++x) {
      int first = -1, boxes = 0, clear = -1, clearCount = 0, faint = -1;
      for (int k = 0; k < 5; ++k) {
        const PartPicture& p = pictures[static_cast<size_t>(k)];
        if (x < p.x0 || x > p.x0 + static_cast<float>(p.width) || y > p.y1 ||
            y < p.y1 - static_cast<float>(p.height))
          continue;
        ++boxes;
        if (first < 0) first = k;
        const uint8_t a = p.alphaAt(x, y);
        if (a >= 128) clear = k, ++clearCount;
        if (a > 0 && a < 128) faint = k;
      }
      if (boxes < 2) continue;
      const int found[] = {clearCount >= 2 ? clear : -1, faint > clear && clear >= 0 ? clear : -1,
                           clear < 0 && faint > first ? faint : -1,
                           clear < 0 && faint < 0 ? first : -1};
      for (size_t i = 0; i < std::size(kinds); ++i)
        if (!kinds[i].spot && found[i] >= 0) {
          kinds[i].spot = std::make_pair(x, y);
          kinds[i].part = found[i];
        }
    }
  int box = 0;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    ASSERT_TRUE(kind.spot);
    // A colour no part wears yet, so that only the painted part changes.
    box = (box + 1) % 10;
    for (int tries = 0; tries < 10; ++tries) {
      bool worn = false;
      const eng::Color3B c = kPaletteColours[static_cast<size_t>(box)];
      for (int k = 0; k < 5; ++k) worn = worn || colourOf(k) == json::array({c.r, c.g, c.b});
      if (!worn) break;
      box = (box + 1) % 10;
    }
    std::vector<json> before;
    for (int k = 0; k < 5; ++k) before.push_back(colourOf(k));
    tapNode("colourPanel/colourBoxes[" + std::to_string(box) + "]");
    tap(kind.spot->first, kind.spot->second);
    const eng::Color3B c = kPaletteColours[static_cast<size_t>(box)];
    for (int k = 0; k < 5; ++k) {
      // The two ribbon tails go together.
      const bool painted = k == kind.part || (kind.part <= 1 && k <= 1);
      EXPECT_EQ(colourOf(k),
                painted ? json::array({c.r, c.g, c.b}) : before[static_cast<size_t>(k)])
          << "part " << k << " at " << kind.spot->first << ", " << kind.spot->second;
    }
  }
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
  // One saved picture, and one photo of it in the gallery (the photo and its thumbnail).
  std::vector<json> files = fileWritesBesidesTheSnapshot();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_NE(files[0]["path"].get<std::string>().find("Image_Save_1.png"), std::string::npos);
  EXPECT_EQ(effectsPlayed("Claping.mp3"), 1);
  // Painting is over: the colour is gone.
  tapNode("parts[1]");
  EXPECT_EQ(node("parts[1]")["color"], json::array({255, 255, 255}));
}

// The preview on the back shows what the written file holds: putting a texture decoded from the
// file in its place changes no byte of the window (pixels premultiplied twice, or kept straight,
// or rows the wrong way up would show).
TEST_F(Stages, ThePreviewOnTheBackIsTheWrittenPicture) {
  reachColouring(4);
  for (int k : {0, 2}) {
    tapNode("colourPanel/colourBoxes[" + std::to_string(k + 3) + "]");
    tapNode("parts[" + std::to_string(k) + "]");
  }
  wait(0.6);
  tapNode("doneButton");
  wait(1);  // written, and the preview faded in
  auto shot = [&](const char* name) {
    const std::filesystem::path path = folder / name;
    const std::string answer = driver->executeLine("shot " + path.string(), 1);
    std::ifstream in(path, std::ios::binary);
    return answer == "ok" ? std::vector<char>(std::istreambuf_iterator<char>(in), {})
                          : std::vector<char>{};
  };
  const std::vector<char> shown = shot("shown.png");
  if (shown.empty()) GTEST_SKIP() << "no GL renderer here";
  auto* preview = dynamic_cast<eng::Sprite*>(findNode("savedPreview"));
  ASSERT_NE(preview, nullptr);
  std::ifstream in(folder / "Image_Save_1.png", std::ios::binary);
  const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
  std::optional<eng::Image> written = eng::decodePng(file);
  ASSERT_TRUE(written);
  preview->setTexture(eng::Texture2D::create(std::move(*written), "decoded"));
  EXPECT_TRUE(shot("decoded.png") == shown);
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

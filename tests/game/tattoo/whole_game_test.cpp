// Whole games: every design on every body area, from the first dot to the saved picture, through
// touches only.
#include <filesystem>
#include <fstream>

#include "engine/image/Image.h"
#include "game/tattoo/PlayAreaLayout.h"
#include "tests/game/tattoo/TattooPlayer.h"

namespace {

struct GameCase {
  int design;
  const char* area;
  int parts;
};

std::string caseName(const GameCase& c) {
  return "design " + std::to_string(c.design) + " on the " + c.area;
}

// The pixel's colour is the palette colour shaded by the part picture's own light grey.
bool tintedWith(const uint8_t* px, eng::Color3B colour) {
  const float c[3] = {float(colour.r), float(colour.g), float(colour.b)};
  const float p[3] = {float(px[0]), float(px[1]), float(px[2])};
  const float cmax = std::max({c[0], c[1], c[2]});
  const float pmax = std::max({p[0], p[1], p[2]});
  if (cmax <= 0 || pmax <= 0) return false;
  const float shade = pmax / cmax;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(p[i] - c[i] * shade) > 32) return false;
  return true;
}

class WholeGame : public TattooPlayer {};

TEST_F(WholeGame, EveryDesignOnEveryBodyAreaToTheSavedPicture) {
  const int partCounts[] = {7, 4, 5, 3, 18, 5};
  std::vector<GameCase> cases;
  const char* areas[] = {"back", "hand", "leg"};
#ifdef TS_SANITIZED
  // Under the sanitizers (about five times slower) every design once, the body areas in turn;
  // the Debug build plays all eighteen.
  for (int d = 1; d <= 6; ++d) cases.push_back({d, areas[(d - 1) % 3], partCounts[d - 1]});
#else
  for (const char* area : areas)
    for (int d = 1; d <= 6; ++d) cases.push_back({d, area, partCounts[d - 1]});
#endif

  for (const GameCase& c : cases) {
    SCOPED_TRACE(caseName(c));
    freshGame();
    openDesign(c.design, c.area);
    traceAll();
    ASSERT_EQ(stage(), 10);
    transfer();
    ASSERT_EQ(stage(), 17);
    std::vector<int> colours = paintAll(c.parts);
    // Design 3's first two parts are painted together: the later paint wins for both.
    if (c.design == 3 && colours[1] != 0) colours[0] = colours[1];
    int painted = 0;
    for (int k = 0; k < c.parts; ++k) {
      if (colours[static_cast<size_t>(k)] == 0) continue;
      ++painted;
      eng::Color3B want = kPaletteColours[static_cast<size_t>(colours[static_cast<size_t>(k)] - 1)];
      json part = node("parts[" + std::to_string(k) + "]");
      EXPECT_EQ(part["color"], json::array({want.r, want.g, want.b})) << "part " << k;
    }
    EXPECT_GE(painted, 1);
    // Each painted part's box, before Done hides the parts (on the back).
    std::vector<std::pair<int, json>> boxes;
    for (int k = 0; k < c.parts; ++k)
      if (colours[static_cast<size_t>(k)] != 0)
        boxes.push_back({k, node("parts[" + std::to_string(k) + "]")["box"]});

    wait(0.6);  // the Done button has come in
    tapNode("doneButton");
    EXPECT_EQ(stage(), 18);
    EXPECT_EQ(state()["colourIndex"], 0);
    tapNode("doneButton");  // still shrinking: a second Done does nothing
    wait(1.0);

    // The saved picture: window-sized PNG with alpha, clear where no part lies, tinted where
    // each part lies.
    std::filesystem::path saved = folder / "Image_Save_1.png";
    ASSERT_TRUE(std::filesystem::exists(saved));
    std::ifstream in(saved, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    auto image = eng::decodePng(bytes);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 1024);
    EXPECT_EQ(image->height, 768);
    auto pixel = [&](float x, float y) {
      int px = std::clamp(static_cast<int>(x), 0, 1023);
      int py = std::clamp(767 - static_cast<int>(y), 0, 767);
      return &image->pixels[(static_cast<size_t>(py) * 1024 + static_cast<size_t>(px)) * 4];
    };
    EXPECT_EQ(pixel(5, 5)[3], 0);
    EXPECT_EQ(pixel(1000, 700)[3], 0);
    // Somewhere in each painted part's box the picture shows that part's colour.
    for (const auto& [k, box] : boxes) {
      eng::Color3B want = kPaletteColours[static_cast<size_t>(colours[static_cast<size_t>(k)] - 1)];
      int tinted = 0;
      for (float y = box[1].get<float>(); y < box[3].get<float>(); y += 2)
        for (float x = box[0].get<float>(); x < box[2].get<float>(); x += 2) {
          const uint8_t* px = pixel(x, y);
          tinted += px[3] > 200 && tintedWith(px, want);
        }
      EXPECT_GT(tinted, 10) << "part " << k;
    }

    bool clapped = false;
    for (const json& e : trace("audio"))
      clapped |= e["op"] == "playEffect" && e["file"] == "Claping.mp3";
    EXPECT_TRUE(clapped);
    json preview = node("savedPreview");
    if (std::string(c.area) == "back") {
      ASSERT_FALSE(preview.is_null());
      EXPECT_NEAR(preview["x"].get<float>(), 701.69f, 1e-3);
      EXPECT_NEAR(preview["y"].get<float>(), 481.84f, 1e-3);
      EXPECT_EQ(preview["opacity"], 255);
      EXPECT_EQ(preview["z"], 50);
    } else {
      EXPECT_TRUE(preview.is_null());
    }
    driver.reset();
  }
}

}  // namespace

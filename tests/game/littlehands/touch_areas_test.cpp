// With little hands chosen, every button of every screen answers a fingertip: its touch area,
// measured from the dump on a 6-inch phone (1024 x 768 shown 87 x 65 mm), is at least 10 mm each
// way unless the layout leaves less room (then it reaches whatever stops it on both sides: a
// neighbour's area, a drawing area, the screen's edge), holds its picture, and covers no other
// button's area.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "game/grownups/SoundSettings.h"
#include "tests/game/tattoo/TattooPlayer.h"

namespace {

struct Box {
  float x0, y0, x1, y1;
  static Box of(const json& b) {
    return {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
  }
  bool overlaps(const Box& o) const {
    constexpr float e = 0.01f;
    return x0 < o.x1 - e && o.x0 < x1 - e && y0 < o.y1 - e && o.y0 < y1 - e;
  }
  bool holds(const Box& o) const {
    constexpr float e = 0.01f;
    return o.x0 >= x0 - e && o.x1 <= x1 + e && o.y0 >= y0 - e && o.y1 <= y1 + e;
  }
};

class LittleHandsAreas : public TattooPlayer {
 protected:
  void SetUp() override {
    TattooPlayer::SetUp();
    screenMm = {kPhoneWidthMm, kPhoneHeightMm};
    std::ofstream(folder / SoundSettings::kFileName) << "littlehands=on\n";
  }
  // Measures every touch area the dump shows now, under a label for the table. An area short of
  // 10 mm along an axis must have been stopped on both sides there: by the screen's edge, a
  // neighbour's area or a drawing area (the layout's pictures are where they are).
  void measure(const std::string& label) {
    const json d = dump();
    std::vector<std::pair<std::string, Box>> areas;
    std::vector<Box> pictures, stops;
    for (const json& n : d["nodes"]) {
      if (n.contains("touch")) {
        areas.push_back({n["path"], Box::of(n["touch"])});
        pictures.push_back(Box::of(n["box"]));
        stops.push_back(Box::of(n["touch"]));
      }
      const std::string path = n["path"];
      if (n["visible"] == true &&
          (path == "drawingBoard" || path == "bodyView" || path == "bodyCloseUp" || path == "body"))
        stops.push_back(Box::of(n["box"]));
    }
    auto near = [](float a, float b) { return std::fabs(a - b) < 0.5f; };
    auto stoppedX = [&](const Box& a) {
      bool lo = a.x0 <= 0.5f, hi = a.x1 >= 1023.5f;
      for (const Box& s : stops) {
        if (s.y1 <= a.y0 || s.y0 >= a.y1) continue;
        lo = lo || near(s.x1, a.x0);
        hi = hi || near(s.x0, a.x1);
      }
      return lo && hi;
    };
    auto stoppedY = [&](const Box& a) {
      bool lo = a.y0 <= 0.5f, hi = a.y1 >= 767.5f;
      for (const Box& s : stops) {
        if (s.x1 <= a.x0 || s.x0 >= a.x1) continue;
        lo = lo || near(s.y1, a.y0);
        hi = hi || near(s.y0, a.y1);
      }
      return lo && hi;
    };
    if (getenv("TS_DEBUG_AREAS") && label == getenv("TS_DEBUG_AREAS"))
      for (const json& n : d["nodes"]) std::printf("%s\n", n.dump().c_str());
    ASSERT_FALSE(areas.empty()) << label;
    for (size_t i = 0; i < areas.size(); ++i) {
      const auto& [path, area] = areas[i];
      const float w = (area.x1 - area.x0) * kPhoneWidthMm / 1024;
      const float h = (area.y1 - area.y0) * kPhoneHeightMm / 768;
      table[label + " " + path] = {w, h};
      // A picture drawn over another (an item over the category bar) keeps only what is clear.
      bool drawnOver = false;
      for (size_t j = 0; j < areas.size(); ++j)
        drawnOver = drawnOver || (j != i && pictures[i].overlaps(pictures[j]));
      if (!drawnOver) {
        EXPECT_TRUE(w >= 9.99f || stoppedX(area)) << label << " " << path << " " << w << " mm";
        EXPECT_TRUE(h >= 9.99f || stoppedY(area)) << label << " " << path << " " << h << " mm";
      }
      EXPECT_TRUE(area.holds(pictures[i])) << path;
      for (size_t j = 0; j < areas.size(); ++j) {
        // Pictures drawn over each other (an item over the category bar) keep their overlap.
        if (j == i || pictures[i].overlaps(pictures[j])) continue;
        EXPECT_FALSE(area.overlaps(areas[j].second)) << path << " over " << areas[j].first;
      }
    }
  }
  std::map<std::string, std::pair<float, float>> table;
};

// One walk through every screen as a child (and a grown-up) reaches it, each measured where its
// buttons are all shown; the table is printed for the record.
TEST_F(LittleHandsAreas, EveryButtonOfEveryScreenIsAFingertipWide) {
  demoAds = true;  // the popup then has its more-apps button too
  start();
  wait(1);
  measure("title");
  tapNode("settingsButton");
  wait(0.6);
  const json q = dump()["state"]["gate"];
  for (char digit : std::to_string(q["a"].get<int>() * q["b"].get<int>()))
    tapNode("Parental_Gate/digits[" + std::string(1, digit) + "]");
  wait(0.6);
  measure("settings");
  tapNode("Settings_View/closeButton");

  tapNode("playButton");
  run("frames 1");
  measure("body areas");
  tapNode("viewButtons[0]");
  run("frames 1");
  wait(1.1);
  measure("book");
  tap(700, 400);
  run("frames 1");
  wait(0.6);
  measure("tracing");
  run("back");
  wait(0.5);
  measure("leave popup");
  tapNode("Exit_PopUp_Ad_View/noButton");
  wait(0.5);
  traceAll();
  wait(3.5);
  measure("sheets");
  tapNode("outlineSheet");
  auto [mx, my] = centre("indicator");
  run("down 330 320");
  run("move " + std::to_string(mx) + " " + std::to_string(my));
  run("up " + std::to_string(mx) + " " + std::to_string(my));
  wait(0.6);
  measure("towel");
  auto [tx, ty] = centre("towel");
  run("down " + std::to_string(tx) + " " + std::to_string(ty));
  rubOver("outlineSheet", 255);
  run("up 600 600");
  wait(1.2);
  measure("glue sheet");
  tapNode("glueSheet");
  wait(1.6);
  run("down 330 320");
  rubOver("outlineSheet", 215);
  run("up 600 600");
  wait(1.3);
  ASSERT_EQ(stage(), 17);
  measure("colouring");
  tapNode("doneButton");
  wait(3);
  measure("after done");

  run("back");
  wait(0.5);
  tapNode("Exit_PopUp_Ad_View/yesButton");
  run("frames 1");
  fromTheChoiceToTheDressUp();
  tapNode("slidePanelButton/categoryButtons[0]");
  wait(2.1);
  measure("dress-up");
  tapNode("cameraButton");
  wait(1);

  run("back");
  wait(0.5);
  tapNode("Exit_PopUp_Ad_View/yesButton");
  run("frames 1");
  tapNode("homeButton");
  run("frames 1");
  tapNode("galleryButton");
  run("frames 1");
  measure("gallery");
  tapNode("thumbnails[0]");
  run("frames 1");
  measure("gallery photo");

  for (const auto& [what, wh] : table)
    std::printf("%-50s %5.1f x %5.1f mm\n", what.c_str(), wh.first, wh.second);
}

}  // namespace

namespace {

// The areas answer as the pictures do: a tap a few millimetres beside the body-area screen's home
// button goes home with little hands, and nowhere without.
TEST_F(LittleHandsAreas, ATapBesideAButtonPressesItOnlyWithLittleHands) {
  for (const bool littleHands : {true, false}) {
    SCOPED_TRACE(littleHands ? "little hands" : "as ever");
    freshGame();
    screenMm = {kPhoneWidthMm, kPhoneHeightMm};
    std::ofstream(folder / SoundSettings::kFileName) << (littleHands ? "littlehands=on\n" : "");
    start();
    run("frames 1");
    tapNode("playButton");
    run("frames 1");
    ASSERT_EQ(scene(), "Level_Screen");
    const Box home = Box::of(node("homeButton")["box"]);
    tap(home.x1 + 10, (home.y0 + home.y1) / 2);  // 0.8 mm right of the picture
    run("frames 1");
    EXPECT_EQ(scene(), littleHands ? "Main_Screen" : "Level_Screen");
  }
}

}  // namespace

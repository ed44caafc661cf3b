// A test player that plays a design as a child would, through touches only, looking at what the
// screen shows: it finds the pulsing green dot and brings the pencil's tip onto it (the finger
// 100 design units right of and 12 above the dot), drags the sheets onto the marker, rubs, and
// paints each part where its picture shows (read from the picture files). It never reads the
// game's tables; it reads the screen's nodes in-process where a dump each time would be slow.
#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "engine/core/Director.h"
#include "engine/image/Image.h"
#include "engine/scene/Scene.h"
#include "tests/game/GameRun.h"

// A part picture as it lies on the close-up, read from its file: at scale 1, so a picture pixel
// is one design unit, with its top-left corner at (x0, y1).
struct PartPicture {
  float x0 = 0, y1 = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> alpha;  // straight, top row first
  // The alpha of the pixel holding a point (design units), 0 outside the picture.
  uint8_t alphaAt(float x, float y) const {
    const float c = std::floor(x - x0), r = std::floor(y1 - y);
    if (c < 0 || r < 0 || c >= static_cast<float>(width) || r >= static_cast<float>(height))
      return 0;
    return alpha[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)];
  }
  // The centre of pixel (c, r), design units.
  std::pair<float, float> centreOf(int c, int r) const {
    return {x0 + static_cast<float>(c) + 0.5f, y1 - static_cast<float>(r) - 0.5f};
  }
};

class TattooPlayer : public GameRun {
 protected:
  // From launch to the play area of a design (1 to 6) on a body area ("back", "hand", "leg").
  void openDesign(int design, const std::string& area = "back") {
    start();
    frames(1);
    walk::fromTheTitleToTheDesign(*this, design, area);
  }

  // The running screen's state, as the dump's "state" shows it, read in-process: the player
  // looks every few frames, and a whole dump each time would make tracing slow.
  json state() const {
    json s = json::object();
    if (const eng::Layer* layer = screenLayer())
      for (const auto& [name, value] : layer->debugState()) s[name] = value;
    return s;
  }
  int stage() const { return state()["stage"].get<int>(); }

  static bool onScreen(const eng::Rect& b) {
    return b.maxX() > 0 && b.minX() < 1024 && b.maxY() > 0 && b.minY() < 768;
  }
  // The dots as the dump lists them (the screen's nodes named dots[i]): name, scale, picture and
  // box, read in-process for speed.
  struct DotSeen {
    std::string path;
    float sx;
    std::string texture;
    eng::Rect box;
  };
  std::vector<DotSeen> dotsSeen() const {
    std::vector<DotSeen> seen;
    if (const eng::Layer* layer = screenLayer())
      for (const eng::Node* n : layer->getChildren())
        if (n->getName().rfind("dots[", 0) == 0)
          seen.push_back({n->getName(), n->getScaleX(), std::string(n->textureName()),
                          n->getWorldBoundingBox()});
    return seen;
  }

  // The dot to reach next: the green dot on screen that pulses (its size changes over a few
  // frames); on the closing step of a closed stroke none pulses and the target is dot 1. Empty
  // when no dot is on screen (between strokes).
  std::string targetDot() {
    std::map<std::string, float> size;
    for (const DotSeen& d : dotsSeen()) size[d.path] = d.sx;
    run("frames 3");
    std::string firstGreen;
    bool anyOnScreen = false;
    for (const DotSeen& d : dotsSeen()) {
      if (!onScreen(d.box)) continue;
      anyOnScreen = true;
      if (d.texture != "green_dote.png") continue;
      if (std::fabs(size[d.path] - d.sx) > 1e-5) return d.path;
      if (d.path == "dots[0]") firstGreen = "dots[0]";
    }
    if (!anyOnScreen) return "";
    return firstGreen;
  }

  // Moves the finger so that the pencil's tip lies on the node's centre.
  void bringTipTo(const std::string& path) {
    const eng::Node* n = findNode(path);
    ASSERT_TRUE(n) << "no node " << path;
    const eng::Rect b = n->getWorldBoundingBox();
    const float x = (b.minX() + b.maxX()) / 2, y = (b.minY() + b.maxY()) / 2;
    run("move " + std::to_string(x + 100) + " " + std::to_string(y + 12));
  }

  // Traces every stroke with one touch; returns when the tracing is over (stage 10 or later).
  void traceAll() {
    run("down 600 200");
    for (int guard = 0; guard < 2000 && stage() < 10; ++guard) {
      std::string target = targetDot();
      if (target.empty()) {
        run("frames 6");  // the next stroke is being laid out
        continue;
      }
      bringTipTo(target);
      run("frames 1");
    }
    run("up 600 200");
  }

  // Traces until the given stage, traceStep (and strokePass, unless -1) are reached; the finger
  // stays down.
  void traceUntil(int wantStage, int wantTraceStep, int wantStrokePass = -1) {
    auto reached = [&] {
      json s = state();
      return s["stage"] == wantStage && s["traceStep"] == wantTraceStep &&
             (wantStrokePass < 0 || s["strokePass"] == wantStrokePass);
    };
    for (int guard = 0; guard < 500; ++guard) {
      if (reached()) return;
      std::string target = targetDot();
      // Looking takes a few frames: the state may have come meanwhile.
      if (reached()) return;
      if (target.empty()) {
        run("frames 6");
        continue;
      }
      bringTipTo(target);
      run("frames 1");
    }
    FAIL() << "never reached stage " << wantStage << " traceStep " << wantTraceStep;
  }

  // The praise sounds played so far.
  int praises() const {
    static const std::set<std::string> kPraise = {"perfect.mp3",        "cool.mp3",
                                                  "Thank_You.mp3",      "amzing.mp3",
                                                  "Excellent.mp3",      "oh_wow.mp3",
                                                  "good.mp3",           "Vary_Good.mp3",
                                                  "alright.mp3",        "You Vary Talanted.mp3",
                                                  "Well_Done.mp3",      "Yes1.mp3",
                                                  "Congratulation.mp3", "looks_great.mp3",
                                                  "Nicely_Done.mp3"};
    int n = 0;
    for (const json& e : trace("audio"))
      if (e["op"] == "playEffect" && kPraise.count(e["file"].get<std::string>())) ++n;
    return n;
  }

  // ---- After the tracing ------------------------------------------------------------------

  // The node at a path in a dump (the last one drawn, where several share it), or null JSON.
  static json nodeIn(const json& d, const std::string& path) {
    json found;
    for (const json& n : d["nodes"])
      if (n["path"] == path) found = n;
    return found;
  }

  // The pictures of the first partCount parts where the dump shows them, decoded from the asset
  // files (the dump gives each part's picture and box).
  std::vector<PartPicture> partPictures(int partCount) {
    std::vector<PartPicture> pictures;
    const json d = dump();
    for (int k = 0; k < partCount; ++k) {
      const json n = nodeIn(d, "parts[" + std::to_string(k) + "]");
      PartPicture p;
      if (n.is_null() || n["texture"].is_null()) {
        ADD_FAILURE() << "no picture for part " << k;
        pictures.push_back(p);
        continue;
      }
      std::ifstream in(std::string(TS_SOURCE_DIR) + "/assets/" + n["texture"].get<std::string>(),
                       std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
      auto image = eng::decodePng(bytes);
      if (!image) {
        ADD_FAILURE() << "part " << k << ": " << n["texture"] << " does not decode";
        pictures.push_back(p);
        continue;
      }
      p.x0 = n["box"][0].get<float>();
      p.y1 = n["box"][3].get<float>();
      p.width = image->width;
      p.height = image->height;
      // The close-up shows the parts at scale 1.
      EXPECT_NEAR(n["box"][2].get<float>() - p.x0, static_cast<float>(p.width), 1e-3) << k;
      EXPECT_NEAR(p.y1 - n["box"][1].get<float>(), static_cast<float>(p.height), 1e-3) << k;
      for (size_t i = 3; i < image->pixels.size(); i += 4) p.alpha.push_back(image->pixels[i]);
      pictures.push_back(std::move(p));
    }
    return pictures;
  }

  // The pixel centres of part k whose alpha is at least `shows` where no part drawn above it (a
  // later one) has `covers` or more; every `step`-th column and row of its picture.
  static std::vector<std::pair<float, float>> visibleSpots(const std::vector<PartPicture>& parts,
                                                           size_t k, uint8_t shows, uint8_t covers,
                                                           int step = 1) {
    std::vector<std::pair<float, float>> spots;
    const PartPicture& p = parts[k];
    for (int r = step / 2; r < p.height; r += step)
      for (int c = step / 2; c < p.width; c += step) {
        auto [x, y] = p.centreOf(c, r);
        if (p.alphaAt(x, y) < shows) continue;
        bool covered = false;
        for (size_t j = k + 1; j < parts.size() && !covered; ++j)
          covered = parts[j].alphaAt(x, y) >= covers;
        if (!covered) spots.emplace_back(x, y);
      }
    return spots;
  }

  // Rubs the finger over a node: `moves` moves around its centre (the finger already down).
  void rubOver(const std::string& path, int moves) {
    auto [x, y] = centre(path);
    for (int i = 0; i < moves; ++i) {
      float dx = static_cast<float>((i % 5) - 2) * 3, dy = static_cast<float>((i % 3) - 1) * 3;
      run("move " + std::to_string(x + dx) + " " + std::to_string(y + dy));
    }
  }

  // From stage 10 to the finger down on the towel (stage 14), by touches only: the sheets
  // arrive, are tapped and dragged onto the board, and the towel comes next to it.
  void putTheFingerOnTheTowel() {
    wait(3.5);
    tapNode("outlineSheet");
    auto [mx, my] = centre("indicator");
    run("down 330 320");
    run("move " + std::to_string(mx) + " " + std::to_string(my));
    run("up " + std::to_string(mx) + " " + std::to_string(my));
    wait(0.6);
    auto [tx, ty] = centre("towel");
    run("down " + std::to_string(tx) + " " + std::to_string(ty));
  }

  // Plays from stage 10 to the end of revealing (stage 17), by touches only.
  void transfer() {
    wait(3.5);  // the close-up and the sheets arrive
    ASSERT_EQ(stage(), 11);
    tapNode("outlineSheet");
    ASSERT_EQ(stage(), 12);
    auto [mx, my] = centre("indicator");
    run("down 330 320");
    run("move " + std::to_string(mx) + " " + std::to_string(my));
    run("up " + std::to_string(mx) + " " + std::to_string(my));
    ASSERT_EQ(stage(), 13);
    wait(0.6);  // the towel comes next to the board
    auto [tx, ty] = centre("towel");
    run("down " + std::to_string(tx) + " " + std::to_string(ty));
    ASSERT_EQ(stage(), 14);
    rubOver("outlineSheet", 128);
    run("up 600 600");  // halfway: the towel goes back, the rubbing so far stays
    ASSERT_EQ(stage(), 13);
    ASSERT_EQ(node("glueSheet")["opacity"], 128);
    wait(0.6);
    auto [tx2, ty2] = centre("towel");
    run("down " + std::to_string(tx2) + " " + std::to_string(ty2));
    ASSERT_EQ(stage(), 14);
    rubOver("outlineSheet", 127);
    ASSERT_EQ(stage(), 15);
    run("up 600 600");
    wait(1.2);
    tapNode("glueSheet");
    wait(1.6);  // the pen flies in and praises
    ASSERT_EQ(stage(), 16);
    run("down 330 320");
    rubOver("outlineSheet", 215);
    run("up 600 600");
    ASSERT_EQ(stage(), 17);
    wait(1.3);  // the palette unrolls
  }

  // A spot where part k plainly shows (fully opaque, no part drawn above it showing at all): the
  // one nearest to the middle of all such spots, away from the edges. Nothing if there is none.
  static std::optional<std::pair<float, float>> shownSpotOf(
      const std::vector<PartPicture>& pictures, size_t k) {
    const auto shown = visibleSpots(pictures, k, 255, 1);
    if (shown.empty()) return std::nullopt;
    float mx = 0, my = 0;
    for (auto [x, y] : shown) mx += x, my += y;
    mx /= static_cast<float>(shown.size());
    my /= static_cast<float>(shown.size());
    return *std::min_element(shown.begin(), shown.end(), [&](auto a, auto b) {
      return std::hypot(a.first - mx, a.second - my) < std::hypot(b.first - mx, b.second - my);
    });
  }

  // Paints every part where it plainly shows, each with the next colour; returns the colour
  // index (1 to 10) given to each part, 0 for a part that shows nowhere. `pause` seconds pass
  // after each tap (none: every tap in the same frame).
  std::vector<int> paintAll(int partCount, double pause = 0) {
    std::vector<int> colours(static_cast<size_t>(partCount), 0);
    const std::vector<PartPicture> pictures = partPictures(partCount);
    for (int k = 0; k < partCount; ++k) {
      auto spot = shownSpotOf(pictures, static_cast<size_t>(k));
      if (!spot) continue;
      int colour = k % 10 + 1;
      tapNode("colourPanel/colourBoxes[" + std::to_string(colour - 1) + "]");
      if (pause > 0) wait(pause);
      tap(spot->first, spot->second);
      if (pause > 0) wait(pause);
      colours[static_cast<size_t>(k)] = colour;
    }
    return colours;
  }

  // Whether a completed stroke waits for its 0.3 s call.
  bool isScheduledCompletion() const {
    eng::Scene* scene = eng::Director::shared().getRunningScene();
    return scene && !scene->getChildren().empty() &&
           scene->getChildren().front()->isScheduled("last_tatoo_creator");
  }

  // The screen layer of the running scene, as the dump finds it.
  static const eng::Layer* screenLayer() {
    eng::Scene* scene = eng::Director::shared().getRunningScene();
    if (!scene) return nullptr;
    for (const eng::Node* child : scene->getChildren())
      if (auto* layer = dynamic_cast<const eng::Layer*>(child)) return layer;
    return nullptr;
  }

  // A node of the running screen by its dump path, for what the dump does not show.
  eng::Node* findNode(const std::string& path) const {
    eng::Scene* scene = eng::Director::shared().getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    eng::Node* n = scene->getChildren().front();
    size_t start = 0;
    while (n && start <= path.size()) {
      size_t slash = path.find('/', start);
      std::string name =
          path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      n = n->getChildByName(name);
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return n;
  }
};

// A test player that plays a design as a child would, through touches only, looking at what the
// screen shows: it finds the pulsing green dot and brings the pencil's tip onto it (the finger
// 100 design units right of and 12 above the dot), drags the sheets onto the marker, rubs, paints.
// It never reads the game's tables.
#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "tests/game/GameRun.h"

class TattooPlayer : public GameRun {
 protected:
  // From launch to the play area of a design (1 to 6) on a body area ("back", "hand", "leg").
  void openDesign(int design, const std::string& area = "back") {
    start();
    run("frames 1");
    tapNode("playButton");
    run("frames 1");
    const char* button = area == "hand"  ? "viewButtons[2]"
                         : area == "leg" ? "viewButtons[3]"
                                         : "viewButtons[0]";
    tapNode(button);
    run("frames 1");
    wait(1.1);  // the cover opens
    for (int i = 1; i < design; ++i) {
      tapNode("nextButton");
      wait(0.7);
    }
    tap(700, 400);  // the page showing
    run("frames 1");
    wait(0.6);  // the pencil flies in
  }

  json state() const { return dump()["state"]; }
  int stage() const { return state()["stage"].get<int>(); }

  static bool onScreen(const json& n) {
    const json& b = n["box"];
    return b[2].get<float>() > 0 && b[0].get<float>() < 1024 && b[3].get<float>() > 0 &&
           b[1].get<float>() < 768;
  }
  static bool isDot(const json& n) { return n["path"].get<std::string>().rfind("dots[", 0) == 0; }

  // The dot to reach next: the green dot on screen that pulses (its size changes over a few
  // frames); on the closing step of a closed stroke none pulses and the target is dot 1. Empty
  // when no dot is on screen (between strokes).
  std::string targetDot() {
    json before = dump();
    run("frames 3");
    json after = dump();
    std::map<std::string, float> size;
    for (const json& n : before["nodes"])
      if (isDot(n)) size[n["path"]] = n["sx"].get<float>();
    std::string firstGreen;
    bool anyOnScreen = false;
    for (const json& n : after["nodes"]) {
      if (!isDot(n) || !onScreen(n)) continue;
      anyOnScreen = true;
      if (n["texture"] != "green_dote.png") continue;
      if (std::fabs(size[n["path"]] - n["sx"].get<float>()) > 1e-5) return n["path"];
      if (n["path"] == "dots[0]") firstGreen = "dots[0]";
    }
    if (!anyOnScreen) return "";
    return firstGreen;
  }

  // Moves the finger so that the pencil's tip lies on the node's centre.
  void bringTipTo(const std::string& path) {
    auto [x, y] = centre(path);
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

  // A point in the node's box and in no box of the nodes listed before it (so a tap there hits
  // it first), searched on a grid; nothing if the earlier boxes cover it entirely.
  std::optional<std::pair<float, float>> freeSpotOf(const std::string& path,
                                                    const std::vector<std::string>& earlier) {
    const json d = dump();
    auto boxOf = [&](const std::string& p) {
      json found;
      for (const json& n : d["nodes"])
        if (n["path"] == p) found = n["box"];
      return found;
    };
    json box = boxOf(path);
    std::vector<json> others;
    for (const std::string& e : earlier) others.push_back(boxOf(e));
    auto inside = [](const json& b, float x, float y) {
      return x >= b[0].get<float>() && x <= b[2].get<float>() && y >= b[1].get<float>() &&
             y <= b[3].get<float>();
    };
    const float x0 = box[0].get<float>(), y0 = box[1].get<float>();
    const float w = box[2].get<float>() - x0, h = box[3].get<float>() - y0;
    for (int i = 1; i < 20; ++i)
      for (int j = 1; j < 20; ++j) {
        float x = x0 + w * static_cast<float>(i) / 20, y = y0 + h * static_cast<float>(j) / 20;
        bool free = true;
        for (const json& o : others) free = free && !inside(o, x, y);
        if (free) return std::make_pair(x, y);
      }
    return std::nullopt;
  }

  // Rubs the finger over a node: `moves` moves around its centre (the finger already down).
  void rubOver(const std::string& path, int moves) {
    auto [x, y] = centre(path);
    for (int i = 0; i < moves; ++i) {
      float dx = static_cast<float>((i % 5) - 2) * 3, dy = static_cast<float>((i % 3) - 1) * 3;
      run("move " + std::to_string(x + dx) + " " + std::to_string(y + dy));
    }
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

  // Paints every part that can be reached, each with the next colour; returns the colour index
  // (1 to 10) given to each part, 0 for a part it could not reach on its own.
  std::vector<int> paintAll(int partCount) {
    std::vector<int> colours(static_cast<size_t>(partCount), 0);
    std::vector<std::string> earlier;
    for (int k = 0; k < partCount; ++k) {
      std::string part = "parts[" + std::to_string(k) + "]";
      auto spot = freeSpotOf(part, earlier);
      earlier.push_back(part);
      if (!spot) continue;
      int colour = k % 10 + 1;
      tapNode("colourPanel/colourBoxes[" + std::to_string(colour - 1) + "]");
      tap(spot->first, spot->second);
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

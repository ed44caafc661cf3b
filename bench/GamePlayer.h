// Plays the real game through the headless driver, in process, as a child would: touches where
// the nodes are drawn (their dumped boxes), frames on the virtual clock. Every frame and every
// touch move can be timed (the game thread's CPU time, and the wall time up to the GPU's finish),
// and every command is recorded, so a session can be replayed later as a driver script in a
// process of its own (the whole-game memory figure). The way to a design is the tests' own
// (tests/game/DesignWalk.h); the tattoo moves follow tests/game/tattoo/TattooPlayer.h: the pencil's
// tip is brought onto the pulsing green dot.
#pragma once

#include <GLES2/gl2.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Timing.h"
#include "engine/core/Director.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "platform/driver/Driver.h"
#include "tests/game/DesignWalk.h"

namespace bench {

using json = nlohmann::json;

// One timed frame or touch: seconds.
struct Sample {
  double cpu = 0;   // the game thread
  double wall = 0;  // including glFinish: llvmpipe's rasterising threads too
  size_t drawCalls = 0;
  long long frame = 0;  // the frame's number in the session
  int uploads = 0;      // textures whose upload this frame completed (drawn first or sent ahead)
};

struct Samples {
  std::vector<Sample> items;
  const Sample* busiest() const {
    const Sample* best = nullptr;
    for (const Sample& s : items)
      if (!best || s.cpu > best->cpu) best = &s;
    return best;
  }
  double medianCpu() const {
    if (items.empty()) return 0;
    std::vector<double> v;
    for (const Sample& s : items) v.push_back(s.cpu);
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  }
  double meanCpu() const {
    double sum = 0;
    for (const Sample& s : items) sum += s.cpu;
    return items.empty() ? 0 : sum / static_cast<double>(items.size());
  }
};

class GamePlayer {
 public:
  // draw: the window is drawn in every frame, as on a device; otherwise only render targets.
  // atlas: pictures share atlas pages (the game's default), else each is a texture of its own.
  // prepare: fills the writable folder before the game starts (photos kept earlier).
  explicit GamePlayer(bool draw = true, const std::string& tag = "play", bool atlas = true,
                      const std::function<void(const std::filesystem::path&)>& prepare = {})
      : draw_(draw) {
    folder_ = std::filesystem::temp_directory_path() /
              ("ts-bench-" + tag + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    if (prepare) prepare(folder_);
    // The driver's start launches the game from the shared globals' first values
    // (resetSharedGlobals), as a new process would.
    headless::Options o;
    o.headless = true;
    o.writable = folder_.string();
    o.seed = 1;
    o.drawEveryFrame = draw;
    // The driver's start empties the cache, so the choice holds for every picture of the game.
    eng::Director::shared().getTextureCache().atlas().setEnabled(atlas);
    driver_ = std::make_unique<headless::Driver>(o);
    driver_->start();
  }
  ~GamePlayer() {
    driver_.reset();
    std::filesystem::remove_all(folder_);
  }
  GamePlayer(const GamePlayer&) = delete;
  GamePlayer& operator=(const GamePlayer&) = delete;

  headless::Driver& driver() { return *driver_; }
  const std::filesystem::path& folder() const { return folder_; }
  const std::vector<std::string>& script() const { return script_; }

  // Where timed frames and touch moves go; null: not collected.
  Samples* frameSink = nullptr;
  Samples* moveSink = nullptr;
  // Wall time spent waiting for picture saves before frames (the save worker), seconds.
  double saveWaitWall = 0;
  // The largest texture cache seen after a frame, bytes.
  size_t peakTextureBytes = 0;
  size_t peakTextureCount = 0;

  void run(const std::string& line) {
    script_.push_back(line);
    std::string answer = driver_->executeLine(line, static_cast<int>(script_.size()));
    if (answer.rfind("error", 0) == 0) throw std::runtime_error(line + ": " + answer);
  }

  // n frames, then those a new screen asked for meanwhile may wait for its textures to reach the
  // GPU (the walks' "frames(1)" after a tap that changes screen ends on the new screen, as it
  // does where frames are not drawn).
  void frames(long long n) {
    for (long long i = 0; i < n; ++i) frame();
    settle();
  }
  void settle() {
    for (int i = 0;
         eng::Director::shared().getPendingScene() && i < eng::Director::kMostFramesBeforeEntering;
         ++i)
      frame();
  }
  void wait(double seconds) { frames(std::llround(seconds * 60)); }

  void frame() {
    script_.push_back("frames 1");
    double w = wallNow();
    eng::RenderTexture::waitForPendingSaves();
    saveWaitWall += wallNow() - w;
    double c0 = threadCpu(), w0 = wallNow();
    driver_->runFrames(1);
    double c1 = threadCpu();
    if (draw_) glFinish();
    double w1 = wallNow();
    eng::Director& d = eng::Director::shared();
    size_t bytes = d.getTextureCache().totalBytes();
    if (bytes > peakTextureBytes) {
      peakTextureBytes = bytes;
      peakTextureCount = d.getTextureCache().textureCount();
    }
    if (frameSink) {
      Sample s;
      s.cpu = c1 - c0;
      s.wall = w1 - w0;
      s.drawCalls = d.getRenderContext() ? d.getRenderContext()->drawCallsLastFrame() : 0;
      s.uploads =
          d.getRenderContext() ? static_cast<int>(d.getRenderContext()->uploadsLastFrame()) : 0;
      s.frame = static_cast<long long>(d.getFrameCount());
      frameSink->items.push_back(s);
    }
  }

  void down(float x, float y) { run("down " + num(x) + " " + num(y)); }
  void up(float x, float y) { run("up " + num(x) + " " + num(y)); }
  void move(float x, float y) {
    const std::string line = "move " + num(x) + " " + num(y);
    double c0 = threadCpu(), w0 = wallNow();
    run(line);
    double c1 = threadCpu(), w1 = wallNow();
    if (moveSink) moveSink->items.push_back({c1 - c0, w1 - w0, 0, 0});
  }
  void tap(float x, float y) {
    down(x, y);
    up(x, y);
  }

  json dump() const { return json::parse(driver_->dumpJson()); }
  std::string scene() const {
    json d = dump();
    return d["scene"].is_null() ? "" : d["scene"].get<std::string>();
  }
  json state() const { return dump()["state"]; }
  int stage() const { return state()["stage"].get<int>(); }
  json node(const std::string& path) const {
    json found;
    const json d = dump();
    for (const json& n : d["nodes"])
      if (n["path"] == path) found = n;
    return found;
  }
  std::pair<float, float> centre(const std::string& path) const {
    json n = node(path);
    if (n.is_null()) throw std::runtime_error("no node " + path);
    return {(n["box"][0].get<float>() + n["box"][2].get<float>()) / 2,
            (n["box"][1].get<float>() + n["box"][3].get<float>()) / 2};
  }
  void tapNode(const std::string& path) {
    auto [x, y] = centre(path);
    tap(x, y);
  }
  // After the frames a new screen may wait for its textures to reach the GPU, the leaving one
  // showing (Director::kFirstFrameMakesAtMost).
  void expectScene(const std::string& name) {
    settle();
    std::string s = scene();
    if (s != name) throw std::runtime_error("expected scene " + name + ", have " + s);
  }

  // ---- Routes ------------------------------------------------------------------------------

  // The routes are the tests' walks (tests/game/DesignWalk.h), with a check of the screen reached
  // on the way.
  void toChoice() {
    frame();
    walk::fromTheTitleToTheChoice(*this);
    expectScene("Level_Screen");
  }
  // The book of a body area ("back", "hand", "leg"), cover still closed.
  void toBook(const std::string& area = "back") {
    toChoice();
    walk::fromTheChoiceToTheBook(*this, area);
    expectScene("Level_screen_book");
  }
  // The play area of design 1 to 6, the pencil in.
  void toDesign(int design, const std::string& area = "back") {
    toBook(area);
    walk::fromTheBookToTheDesign(*this, design);
  }
  void toDressUp() {
    toChoice();
    tapNode("viewButtons[1]");
    frame();
    expectScene("girl_DRessup");
  }

  // ---- Tracing -----------------------------------------------------------------------------

  static bool onScreen(const json& n) {
    const json& b = n["box"];
    return b[2].get<float>() > 0 && b[0].get<float>() < 1024 && b[3].get<float>() > 0 &&
           b[1].get<float>() < 768;
  }
  static bool isDot(const json& n) { return n["path"].get<std::string>().rfind("dots[", 0) == 0; }

  // The green dot that pulses; dots[0] on a closing step; empty between strokes.
  std::string targetDot() {
    json before = dump();
    frames(3);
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

  // Traces every stroke with one touch, the finger gliding to each dot in a few moves with a
  // frame after each (as a finger on a device gives one move a frame).
  void traceAll() {
    down(600, 200);
    float fx = 600, fy = 200;
    for (int guard = 0; guard < 2000 && stage() < 10; ++guard) {
      std::string target = targetDot();
      if (target.empty()) {
        frames(6);  // the next stroke is being laid out
        continue;
      }
      auto [x, y] = centre(target);
      const float tx = x + 100, ty = y + 12;
      for (int k = 1; k <= 4; ++k) {
        float t = static_cast<float>(k) / 4;
        move(fx + (tx - fx) * t, fy + (ty - fy) * t);
        frame();
      }
      fx = tx;
      fy = ty;
    }
    up(fx, fy);
    if (stage() < 10) throw std::runtime_error("the tracing did not finish");
  }

  // ---- After the tracing -------------------------------------------------------------------

  // Rubs around a node's centre, one move a frame, until the stage moves past `during`.
  void rubUntilPast(const std::string& path, int during, int guardMoves) {
    auto [x, y] = centre(path);
    for (int i = 0; i < guardMoves && stage() == during; ++i) {
      float dx = static_cast<float>((i % 5) - 2) * 3, dy = static_cast<float>((i % 3) - 1) * 3;
      move(x + dx, y + dy);
      frame();
    }
  }

  // From stage 10 to the end of revealing (stage 17). rubbing: where the rubbing frames and
  // moves are collected (null: not collected).
  void transfer(Samples* rubFrames = nullptr, Samples* rubMoves = nullptr) {
    wait(3.5);  // the close-up and the sheets arrive
    check(11);
    tapNode("outlineSheet");
    check(12);
    auto [mx, my] = centre("indicator");
    down(330, 320);
    move(mx, my);
    up(mx, my);
    check(13);
    wait(0.6);  // the towel comes next to the board
    auto [tx, ty] = centre("towel");
    down(tx, ty);
    check(14);
    collect(rubFrames, rubMoves, [&] { rubUntilPast("outlineSheet", 14, 400); });
    check(15);
    up(600, 600);
    wait(1.2);
    tapNode("glueSheet");
    wait(1.6);  // the pen flies in
    check(16);
    down(330, 320);
    collect(rubFrames, rubMoves, [&] { rubUntilPast("outlineSheet", 16, 600); });
    up(600, 600);
    check(17);
    wait(1.3);  // the palette unrolls
  }

  // Paints each part reachable at its centre area with the next colour, some frames after each.
  void paintAll(int partCount, Samples* paintFrames = nullptr) {
    for (int k = 0; k < partCount; ++k) {
      std::string part = "parts[" + std::to_string(k) + "]";
      json n = node(part);
      if (n.is_null()) continue;
      tapNode("colourPanel/colourBoxes[" + std::to_string(k % 10) + "]");
      frames(2);
      tapNode(part);
      collect(paintFrames, nullptr, [&] { frames(20); });
    }
  }

  // Done, and the save with it; the frames until the preview shows.
  void finish(Samples* saveFrames = nullptr) {
    wait(0.6);  // the Done button has come in
    tapNode("doneButton");
    saveWaitWall = 0;
    collect(saveFrames, nullptr, [&] { wait(1.0); });
    if (!std::filesystem::exists(folder_ / "Image_Save_1.png"))
      throw std::runtime_error("the picture was not saved");
  }

  // From a play area to the activity choice: the back key's popup, then yes.
  void leaveToChoice() {
    run("back");
    wait(0.6);  // the popup's buttons answer after its opening grace
    auto [x, y] = centre("Exit_PopUp_Ad_View/yesButton");
    tap(x, y);
    frame();
    expectScene("Level_Screen");
  }

  // ---- Dress-up ----------------------------------------------------------------------------

  // Opens each category and chooses its first items; the frames of each flight collected.
  void dressUp(Samples* flightFrames = nullptr, int categories = 5, int itemsEach = 2) {
    wait(1.7);  // the entry animation
    const char* items[] = {"clothItems", "hatItems", "necklaceItems", "purseItems", "shoeItems"};
    for (int c = 0; c < categories; ++c) {
      tapNode("slidePanelButton/categoryButtons[" + std::to_string(c) + "]");
      wait(2.1);  // the page grows
      for (int i = 0; i < itemsEach; ++i) {
        std::string path = std::string(items[c]) + "[" + std::to_string(i) + "]";
        if (node(path).is_null()) continue;
        tapNode(path);
        collect(flightFrames, nullptr, [&] { wait(1.2); });
      }
    }
  }

 private:
  template <class F>
  void collect(Samples* f, Samples* m, F&& body) {
    Samples* oldF = frameSink;
    Samples* oldM = moveSink;
    if (f) frameSink = f;
    if (m) moveSink = m;
    body();
    frameSink = oldF;
    moveSink = oldM;
  }
  void check(int want) {
    int s = stage();
    if (s != want)
      throw std::runtime_error("expected stage " + std::to_string(want) + ", have " +
                               std::to_string(s));
  }
  static std::string num(float v) { return std::to_string(v); }

  bool draw_;
  std::filesystem::path folder_;
  std::unique_ptr<headless::Driver> driver_;
  std::vector<std::string> script_;
};

}  // namespace bench

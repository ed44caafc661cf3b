// Every tap of the game, as a child meets it the first time: the touch's game-thread CPU (down and
// up, handled by the game) and the CPU of the frame after it (the new screen's first frame, the
// popup's, the photo's), with atlas pages and without them, the two played in turn. A tap and the
// frame after it are what a device does within one frame, so their sum is what must fit in one
// (16.7 ms at 60 Hz; 8 ms is the aim). The window is drawn in every frame, as on a device.
//
// Each iteration plays one fresh game with the atlas and one without: launch, the title's play,
// the back choice and its book (the cover's opening, five page turns, the popup-free way back),
// design 5 (its popup, then traced, transferred, coloured and Done), the dress-up (its first
// opening, its popup, the camera), the hand and leg books, and back at the title the grown-ups'
// gate and the gallery's first opening with the photos the game just saved. Counters: for each tap
// the medians over the iterations, in ms: <tap>.tap, <tap>.next (the frame after) and <tap>.sum;
// for a tap that changes screen, <tap>.wait (the busiest frame while the new screen waited for its
// pictures to reach the GPU, 0 if it did not), <tap>.first (its first frame) and <tap>.frames
// (from the tap to that frame, a count); each for atlas (":atlas") and without (":no_atlas").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>

#include "bench/GamePlayer.h"

namespace {

using bench::GamePlayer;

struct TapTime {
  double tap = 0, next = 0;
  // A tap that changes screen: the busiest frame after `next` while the new screen waited for its
  // pictures to reach the GPU (the leaving one showing), the new screen's first frame, and the
  // frames from the tap to that one (1: the frame after the tap).
  double wait = 0, first = 0;
  int frames = 1;
};

// For each tap, one time per game played.
using TapTimes = std::map<std::string, std::vector<TapTime>>;

class TapPlayer {
 public:
  TapPlayer(bool atlas, TapTimes& times)
      : player_(true, atlas ? "taps-atlas" : "taps-no-atlas", atlas), times_(times) {}
  GamePlayer& p() { return player_; }

  // Taps (x, y) and keeps the touch's CPU and the next frame's under `name`.
  void timedTap(const std::string& name, float x, float y) {
    eng::Director& d = eng::Director::shared();
    double c0 = bench::threadCpu();
    player_.tap(x, y);
    double c1 = bench::threadCpu();
    bench::Samples next;
    player_.frameSink = &next;
    player_.frame();
    // A screen whose first frame would make large textures enters a few frames later, once they
    // are on the GPU (Director::kFirstFrameMakesAtMost).
    for (int i = 0; d.getPendingScene() && i < 60; ++i) player_.frame();
    player_.frameSink = nullptr;
    TapTime t{c1 - c0, next.items.at(0).cpu};
    t.frames = static_cast<int>(next.items.size());
    t.first = next.items.back().cpu;
    for (size_t i = 1; i + 1 < next.items.size(); ++i) t.wait = std::max(t.wait, next.items[i].cpu);
    times_[name].push_back(t);
  }
  void timedTapNode(const std::string& name, const std::string& path) {
    auto [x, y] = player_.centre(path);
    timedTap(name, x, y);
  }
  // The busiest frame among the next `seconds` (an animation the tap started: the book's cover).
  void busiestFrameOf(const std::string& name, double seconds) {
    bench::Samples frames;
    player_.frameSink = &frames;
    player_.wait(seconds);
    player_.frameSink = nullptr;
    times_[name].push_back({0, frames.busiest()->cpu});
  }
  // The popup's no, after the grace in which its buttons do not answer.
  void closePopup() {
    player_.wait(0.6);
    player_.tapNode("Exit_PopUp_Ad_View/noButton");
    player_.wait(0.5);
  }

  void playAll() {
    GamePlayer& p = player_;
    p.wait(1.0);  // the title, as a child first sees it
    timedTapNode("title play", "playButton");
    p.expectScene("Level_Screen");
    p.wait(0.5);
    timedTapNode("choice: back book", "viewButtons[0]");
    p.expectScene("Level_screen_book");
    busiestFrameOf("book: cover opening", 1.1);
    for (int page = 1; page < 5; ++page) {
      timedTapNode("book: page turn " + std::to_string(page), "nextButton");
      p.wait(0.7);
    }
    timedTap("book: design 5 to play area", 700, 400);
    p.expectScene("Tatoo_Draw_Playarea_five");
    p.wait(0.6);
    timedTapNode("play area: home popup", "homeButton");
    closePopup();
    p.traceAll();
    p.transfer();
    p.paintAll(18);
    p.wait(0.6);  // the Done button has come in
    timedTapNode("play area: Done", "doneButton");
    p.wait(1.0);
    p.leaveToChoice();
    p.wait(0.5);
    timedTapNode("choice: dress-up", "viewButtons[1]");
    p.expectScene("girl_DRessup");
    p.wait(1.7);
    timedTapNode("dress-up: home popup", "homeButton");
    closePopup();
    timedTapNode("dress-up: camera", "cameraButton");
    p.wait(0.5);
    p.run("back");
    p.wait(0.6);
    p.tapNode("Exit_PopUp_Ad_View/yesButton");
    p.wait(0.5);
    p.expectScene("Level_Screen");
    const char* others[][2] = {{"choice: hand book", "viewButtons[2]"},
                               {"choice: leg book", "viewButtons[3]"}};
    for (const auto& [name, button] : others) {
      timedTapNode(name, button);
      p.expectScene("Level_screen_book");
      p.wait(1.5);
      p.run("back");
      p.wait(0.5);
      p.expectScene("Level_Screen");
    }
    p.run("back");
    p.wait(0.5);
    p.expectScene("Main_Screen");
    timedTapNode("title: grown-ups' gate", "settingsButton");
    p.run("back");
    p.wait(0.5);
    timedTapNode("title: gallery", "galleryButton");
    p.expectScene("Gallery_Screen");
  }

 private:
  GamePlayer player_;
  TapTimes& times_;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

std::string counterName(const std::string& tap) {
  std::string out;
  for (char c : tap) {
    const bool word = std::isalnum(static_cast<unsigned char>(c));
    if (word || (!out.empty() && out.back() != '_')) out += word ? c : '_';
  }
  return out;
}

void BM_Taps(benchmark::State& state) {
  TapTimes withAtlas, without;
  double busiestSum = 0;
  for (auto _ : state) {
    try {
      for (bool atlas : {true, false}) {
        TapPlayer player(atlas, atlas ? withAtlas : without);
        player.playAll();
      }
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    double busiest = 0;
    for (const auto& [name, times] : withAtlas)
      busiest = std::max(
          {busiest, times.back().tap + times.back().next, times.back().wait, times.back().first});
    busiestSum += busiest;
    state.SetIterationTime(busiest);
  }
  for (const auto& [label, times] : {std::pair{":atlas", &withAtlas}, {":no_atlas", &without}}) {
    for (const auto& [name, samples] : *times) {
      std::vector<double> tap, next, sum, wait, first, frames;
      for (const TapTime& t : samples) {
        tap.push_back(t.tap * 1e3);
        next.push_back(t.next * 1e3);
        sum.push_back((t.tap + t.next) * 1e3);
        wait.push_back(t.wait * 1e3);
        first.push_back(t.first * 1e3);
        frames.push_back(t.frames);
      }
      const std::string key = counterName(name);
      state.counters[key + ".tap" + label] = median(tap);
      state.counters[key + ".next" + label] = median(next);
      state.counters[key + ".sum" + label] = median(sum);
      state.counters[key + ".wait" + label] = median(wait);
      state.counters[key + ".first" + label] = median(first);
      state.counters[key + ".frames" + label] = median(frames);
    }
  }
}
BENCHMARK(BM_Taps)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

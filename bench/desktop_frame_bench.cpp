// Frame pacing of the real window (the desktop host, SDL2 over EGL) under an X server: run it as
//   xvfb-run -a -s '-screen 0 1024x768x24' build/release/bin/desktop_frame_bench
// It opens the game's window, goes to a tattoo play area (design 5, the most parts) and keeps a
// finger tracing circles over it for 4 s of paced frames, the screen's busiest time (set-up
// animations, particles, the pencil following every move). Time (manual): the 99th-percentile
// interval between frame starts, what a child sees; it should stay within the 60 Hz budget.
// Counters: p99_interval_ms, median_interval_ms, max_interval_ms, p99_work_ms (events, update,
// draw and swap, without the pacing sleep), budget_ms. Without a display it reports an error.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "game/tattoo/PlayAreas.h"
#include "platform/desktop/DesktopHost.h"

namespace {

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_WindowFramePacing(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display: run it under xvfb-run -a");
    return;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const auto folder =
      std::filesystem::temp_directory_path() / ("ts-desktop-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::vector<double> intervals, work;
  for (auto _ : state) {
    headless::Options o;
    o.writable = folder.string();
    o.seed = 1;
    desktop::DesktopHost host(o, desktop::AdsMode::None);
    std::string why;
    if (!host.start(&why)) {
      state.SkipWithError(why.c_str());
      break;
    }
    for (int i = 0; i < 30; ++i) host.frame();
    eng::Director::shared().replaceScene(createPlayAreaScene(5));
    for (int i = 0; i < 10; ++i) host.frame();
    std::vector<double> iv, wk;
    host.frameObserver = [&](const desktop::FrameTiming& t) {
      iv.push_back(t.interval);
      wk.push_back(t.work);
    };
    headless::Driver& d = host.driver();
    d.executeLine("down 512 384", 1);
    for (int i = 0; i < 240; ++i) {
      const double a = i * 0.08;
      d.executeLine("move " + std::to_string(512 + 150 * std::cos(a)) + " " +
                        std::to_string(384 + 150 * std::sin(a)),
                    2);
      if (!host.frame()) break;
    }
    d.executeLine("up 512 384", 3);
    host.frameObserver = nullptr;
    state.SetIterationTime(percentile(iv, 0.99));
    intervals.insert(intervals.end(), iv.begin(), iv.end());
    work.insert(work.end(), wk.begin(), wk.end());
  }
  std::filesystem::remove_all(folder);
  state.counters["p99_interval_ms"] = percentile(intervals, 0.99) * 1e3;
  state.counters["median_interval_ms"] = percentile(intervals, 0.5) * 1e3;
  state.counters["max_interval_ms"] = percentile(intervals, 1.0) * 1e3;
  state.counters["p99_work_ms"] = percentile(work, 0.99) * 1e3;
  state.counters["budget_ms"] = 1e3 / 60;
  state.counters["frames"] = static_cast<double>(intervals.size());
}
BENCHMARK(BM_WindowFramePacing)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

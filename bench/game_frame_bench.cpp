// The real game, driven by the automation driver in process on its virtual clock, with the
// window drawn in every frame as on a device (Options::drawEveryFrame): the CPU time of one frame
// (update and draw submission, the game thread) at the busiest moment of each screen, the time to
// handle one touch move, the picture save, and scene set-up with textures cold and warm.
//
// Each iteration plays a fresh game up to the screen and times every frame of its busy part; the
// iteration's time (manual time, the "real_time" column) is its busiest frame's game-thread CPU
// time. Counters: busiest_cpu_ms, p95_cpu_ms, median_cpu_ms, busiest_wall_ms (up to glFinish:
// llvmpipe rasterises on threads of its own, so that part shows only in the wall time),
// draw_calls of the busiest frame, frames timed. draw:0 runs the same play with the window not
// drawn (update, scene walk and render targets only): the difference is the window's draw
// submission, most of which is Mesa's (docs/performance.md).
//
// CSV: game_frame_bench --benchmark_out=FILE --benchmark_out_format=csv (tools/bench.sh).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <functional>

#include "bench/GamePlayer.h"
#include "engine/render/TextureCache.h"
#include "game/dressup/girl_DRessup.h"
#include "game/screens/Level_Screen.h"
#include "game/screens/Level_screen_book.h"
#include "game/screens/Main_Screen.h"
#include "game/tattoo/PlayAreas.h"

namespace {

using bench::GamePlayer;
using bench::Samples;

// The design played for the tattoo screens: design 5 has the most parts (18) to colour.
constexpr int kDesign = 5;
constexpr int kDesignParts = 18;

void report(benchmark::State& state, const Samples& s) {
  const bench::Sample* b = s.busiest();
  if (!b) {
    state.SkipWithError("nothing was timed");
    return;
  }
  std::vector<double> v;
  for (const bench::Sample& x : s.items) v.push_back(x.cpu);
  std::sort(v.begin(), v.end());
  state.counters["busiest_cpu_ms"] = b->cpu * 1e3;
  state.counters["p95_cpu_ms"] = v[std::min(v.size() - 1, v.size() * 95 / 100)] * 1e3;
  state.counters["median_cpu_ms"] = s.medianCpu() * 1e3;
  state.counters["busiest_wall_ms"] = b->wall * 1e3;
  state.counters["draw_calls"] = static_cast<double>(b->drawCalls);
  state.counters["frames"] = static_cast<double>(s.items.size());
  // Which frame of its game the busiest was (the director's frame count), to find it again.
  state.counters["busiest_frame"] = static_cast<double>(b->frame);
  // Textures whose upload the busiest frame completed (a first draw or the last strip sent
  // ahead), and the busiest frame among those without one.
  state.counters["busiest_uploads"] = b->uploads;
  double noUpload = 0;
  for (const bench::Sample& x : s.items)
    if (x.uploads == 0) noUpload = std::max(noUpload, x.cpu);
  state.counters["busiest_no_upload_cpu_ms"] = noUpload * 1e3;
}

enum class Screen { Title, BookTurn, Tracing, Rubbing, Colouring, DressUpFlight };

// Plays a fresh game up to the screen's busy part and times its frames (and touch moves).
void play(Screen screen, bool draw, Samples& frames, Samples& moves) {
  GamePlayer p(draw, "frame");
  switch (screen) {
    case Screen::Title:
      p.frame();  // the first frame is the set-up (BM_SceneSetup, BM_ColdStart)
      p.frameSink = &frames;
      p.wait(4);  // the title's animations and particles, several loops of each
      return;
    case Screen::BookTurn:
      p.toBook();
      p.wait(1.1);  // the cover opens
      for (int i = 0; i < 5; ++i) {
        p.tapNode("nextButton");
        p.frameSink = &frames;
        p.wait(0.7);
        p.frameSink = nullptr;
      }
      return;
    case Screen::Tracing:
      p.toDesign(kDesign);
      p.frameSink = &frames;
      p.moveSink = &moves;
      p.traceAll();
      return;
    case Screen::Rubbing:
      p.toDesign(kDesign);
      p.traceAll();
      p.transfer(&frames, &moves);
      return;
    case Screen::Colouring:
      p.toDesign(kDesign);
      p.traceAll();
      p.transfer();
      p.paintAll(kDesignParts, &frames);
      return;
    case Screen::DressUpFlight:
      p.toDressUp();
      p.dressUp(&frames);
      return;
  }
}

void BM_GameFrame(benchmark::State& state) {
  const auto screen = static_cast<Screen>(state.range(0));
  const bool draw = state.range(1) != 0;
  Samples all;
  for (auto _ : state) {
    Samples frames, moves;
    try {
      play(screen, draw, frames, moves);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    state.SetIterationTime(frames.busiest() ? frames.busiest()->cpu : 0);
    all.items.insert(all.items.end(), frames.items.begin(), frames.items.end());
  }
  report(state, all);
}
void screens(benchmark::internal::Benchmark* b) {
  b->ArgNames({"screen", "draw"});
  for (int draw : {1, 0})
    for (int s = 0; s <= static_cast<int>(Screen::DressUpFlight); ++s) b->Args({s, draw});
}
BENCHMARK(BM_GameFrame)
    ->Apply(screens)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One touch move during tracing (screen 2) and rubbing (screen 3): the driver's hand-over to
// the view, the dispatch and the game's handler. Time: the mean move's CPU time.
void BM_TouchMove(benchmark::State& state) {
  const auto screen = static_cast<Screen>(state.range(0));
  Samples all;
  for (auto _ : state) {
    Samples frames, moves;
    try {
      play(screen, true, frames, moves);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    state.SetIterationTime(moves.meanCpu());
    all.items.insert(all.items.end(), moves.items.begin(), moves.items.end());
  }
  const bench::Sample* b = all.busiest();
  state.counters["mean_cpu_us"] = all.meanCpu() * 1e6;
  state.counters["median_cpu_us"] = all.medianCpu() * 1e6;
  state.counters["busiest_cpu_us"] = b ? b->cpu * 1e6 : 0;
  state.counters["moves"] = static_cast<double>(all.items.size());
}
BENCHMARK(BM_TouchMove)
    ->ArgName("screen")
    ->Arg(static_cast<int>(Screen::Tracing))
    ->Arg(static_cast<int>(Screen::Rubbing))
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Saving the picture: Done, then the frames until the preview shows. Time: the busiest frame's
// game-thread CPU time, the one that reads the picture back and hands it to the worker.
// save_worker_wall_ms: how long the next frame waited for the worker (encoding, writing, fsync).
void BM_SavePicture(benchmark::State& state) {
  Samples all;
  double worker = 0;
  for (auto _ : state) {
    Samples frames;
    try {
      GamePlayer p(true, "save");
      p.toDesign(kDesign);
      p.traceAll();
      p.transfer();
      p.paintAll(kDesignParts);
      p.finish(&frames);
      worker += p.saveWaitWall;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    state.SetIterationTime(frames.busiest()->cpu);
    all.items.insert(all.items.end(), frames.items.begin(), frames.items.end());
  }
  report(state, all);
  state.counters["save_worker_wall_ms"] = worker * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SavePicture)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Scene set-up ----------------------------------------------------------------------------

enum class SceneKind { Title, Choice, Book, PlayArea, DressUp };

eng::Scene* makeScene(SceneKind k) {
  switch (k) {
    case SceneKind::Title:
      return Main_Screen::createScene();
    case SceneKind::Choice:
      return Level_Screen::createScene();
    case SceneKind::Book:
      return Level_screen_book::createScene();
    case SceneKind::PlayArea:
      return createPlayAreaScene(kDesign);
    case SceneKind::DressUp:
      return girl_DRessup::createScene();
  }
  return nullptr;
}

// The screen a child comes from to each screen, shown for the second a quick child spends on it
// (60 frames on the virtual clock, drawn, in real time as fast as they run): the title from the
// choice (its home button), the choice from the title, the book and the dress-up from the
// choice, design 5 from the book with its page showing (four pages turned).
void showScreenBefore(GamePlayer& p, SceneKind k) {
  eng::Director& d = eng::Director::shared();
  switch (k) {
    case SceneKind::Title:
    case SceneKind::Book:
    case SceneKind::DressUp:
      d.replaceScene(Level_Screen::createScene());
      break;
    case SceneKind::Choice:
      d.replaceScene(Main_Screen::createScene());
      break;
    case SceneKind::PlayArea:
      d.replaceScene(Level_screen_book::createScene());
      p.driver().runFrames(66);  // the cover opens
      for (int i = 1; i < kDesign; ++i) {
        p.tapNode("nextButton");
        p.driver().runFrames(42);
      }
      break;
  }
  p.driver().runFrames(60);
}

// Making a screen's scene and its first frame (the old scene leaves, the new one enters and is
// drawn, its textures uploaded; with the frames before, in which the old one still shows, where
// the new one waits for its textures to reach the GPU). The game is first brought to that screen by
// touches, so the globals are what a child's path leaves. cold: the texture cache is emptied, then
// the screen a child comes from is shown for a second (showScreenBefore), as on the child's path:
// what it decodes ahead for the screens reachable from it is what the set-up finds; everything else
// is decoded from its file (the file system's page cache stays warm) and uploaded. warm: every
// picture is cached and on the GPU. Time: wall time up to glFinish (cpu_ms: the game thread's
// CPU time). game_thread_decodes: pictures the set-up decoded on the game thread (mean);
// prefetched_mb: what was decoded ahead when the set-up began.
void BM_SceneSetup(benchmark::State& state) {
  const auto kind = static_cast<SceneKind>(state.range(0));
  const bool cold = state.range(1) != 0;
  std::optional<GamePlayer> p;
  try {
    p.emplace(true, "setup");
    switch (kind) {
      case SceneKind::Title:
        p->frame();
        break;
      case SceneKind::Choice:
        p->toChoice();
        break;
      case SceneKind::Book:
        p->toBook();
        break;
      case SceneKind::PlayArea:
        p->toDesign(kDesign);
        break;
      case SceneKind::DressUp:
        p->toDressUp();
        break;
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  eng::Director& d = eng::Director::shared();
  double cpu = 0, decodes = 0, prefetched = 0;
  size_t textures = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      d.getTextureCache().removeAllTextures();
      try {
        showScreenBefore(*p, kind);
      } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
      }
      glFinish();
      state.ResumeTiming();
    }
    const size_t decodes0 = d.getTextureCache().gameThreadDecodes();
    prefetched += static_cast<double>(d.getTextureCache().prefetchedBytes());
    double c0 = bench::threadCpu(), w0 = bench::wallNow();
    d.replaceScene(makeScene(kind));
    // Its first frame: after those in which it waits for its textures to reach the GPU.
    do {
      p->driver().runFrames(1);
    } while (d.getPendingScene());
    double c1 = bench::threadCpu();
    glFinish();
    double w1 = bench::wallNow();
    state.SetIterationTime(w1 - w0);
    cpu += c1 - c0;
    decodes += static_cast<double>(d.getTextureCache().gameThreadDecodes() - decodes0);
    textures = d.getTextureCache().textureCount();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = cpu * 1e3 / n;
  state.counters["game_thread_decodes"] = decodes / n;
  state.counters["prefetched_mb"] = prefetched / n / (1024.0 * 1024.0);
  state.counters["textures"] = static_cast<double>(textures);
  state.counters["texture_mb"] =
      static_cast<double>(d.getTextureCache().totalBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SceneSetup)
    ->ArgNames({"scene", "cold"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The work in progress: what keeping a snapshot costs the game thread. The play area hands its
// progress over at each step the child completes, often in the same frame as the step's own
// work (a stroke's praise, a part painted), so the keep must be cheap; the file itself is written
// by the file writer's worker, off the game thread.
//
// Target (docs/performance.md): a snapshot costs at most 0.2 ms of game-thread CPU.
#include <benchmark/benchmark.h>

#include "bench/GamePlayer.h"
#include "engine/core/FileWriter.h"
#include "game/resume/Resume.h"

namespace {

using bench::GamePlayer;

// Design 5 (the most parts, eighteen) at colouring with its parts painted: the longest snapshot
// the game writes. Time: one keep (the play area's progress read, its text made, the write handed
// over), game-thread CPU. worker_ms: the writer's time for it (atomic write, fsync, rename).
void BM_KeepSnapshot(benchmark::State& state) {
  std::optional<GamePlayer> p;
  try {
    p.emplace(false, "resume");
    p->toDesign(5);
    p->traceAll();
    p->transfer();
    p->paintAll(18);
    p->frame();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  double worker = 0;
  for (auto _ : state) {
    const double c0 = bench::threadCpu();
    resume::keepRunningScreen();
    state.SetIterationTime(bench::threadCpu() - c0);
    state.PauseTiming();
    const double w0 = bench::wallNow();
    eng::FileWriter::waitUntilWritten();
    worker += bench::wallNow() - w0;
    p->frame();  // the write's report comes back
    state.ResumeTiming();
  }
  state.counters["worker_ms"] = worker * 1e3 / static_cast<double>(state.iterations());
  state.counters["bytes"] =
      static_cast<double>(std::filesystem::file_size(p->folder() / resume::kFileName));
}
BENCHMARK(BM_KeepSnapshot)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// Clocks for the benchmarks that time parts of a run themselves (manual time).
#pragma once

#include <time.h>

#include <chrono>

namespace bench {

// The calling thread's CPU time, seconds: what the game thread itself spends, without the GL
// driver's own threads (llvmpipe rasterises on threads of its own) and without waiting.
inline double threadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Monotonic wall time, seconds.
inline double wallNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace bench

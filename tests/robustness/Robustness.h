// What the robustness tests share: run lengths from the environment, resident memory, and a
// fixture that plays the game from a chosen asset and writable folder.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/game/tattoo/TattooPlayer.h"

#ifdef TS_ROBUSTNESS_SANITIZED
// The sanitizer runtime's allocator statistics (GCC ships no header for them).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_purge_allocator();
#endif

namespace robustness {

// A whole number from the environment, or the fallback when unset or unreadable.
inline long long envNumber(const char* name, long long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long long n = std::strtoll(v, &end, 10);
  return end && *end == '\0' && n >= 0 ? n : fallback;
}

// Under the sanitizers every event costs several times as much; CI defaults differ by build.
inline constexpr bool kSanitized =
#ifdef TS_ROBUSTNESS_SANITIZED
    true;
#else
    false;
#endif

// The process's resident memory in bytes, from /proc/self/statm (0 where it cannot be read),
// once the allocator has handed the memory freed so far back to the system: otherwise the
// biggest screen seen so far sets a high-water mark that hides growth below it.
inline size_t residentBytes() {
#ifdef TS_ROBUSTNESS_SANITIZED
  __sanitizer_purge_allocator();
#else
  malloc_trim(0);
#endif
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  int n = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return n == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Bytes the program has allocated and not freed: unlike resident memory it falls back when
// memory is freed, so it shows a leak without waiting for a high-water mark.
inline size_t liveHeapBytes() {
#ifdef TS_ROBUSTNESS_SANITIZED
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

inline double mib(size_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

}  // namespace robustness

// The test player, started with the asset and writable folders a test chooses (GameRun's own
// start keeps the defaults).
class RobustPlayer : public TattooPlayer {
 protected:
  void startWith(const std::string& assets, const std::string& writable) {
    headless::Options o;
    o.headless = true;
    o.assets = assets;
    o.writable = writable.empty() ? folder.string() : writable;
    o.trace = (folder / "trace.jsonl").string();
    o.seed = 1;
    driver = std::make_unique<headless::Driver>(o);
    driver->start();
    run("frames 1");
  }

  // TattooPlayer::openDesign from the chosen folders.
  void openDesignWith(const std::string& assets, const std::string& writable, int design,
                      const std::string& area = "back") {
    startWith(assets, writable);
    walk::fromTheTitleToTheDesign(*this, design, area);
  }

  // From the play area's first dot to the saved picture: tracing, transfer, painting, Done and
  // the second it takes to save. Stops at the first failed step.
  void playToTheEnd(int parts) {
    traceAll();
    ASSERT_EQ(stage(), 10);
    transfer();
    if (HasFatalFailure()) return;
    ASSERT_EQ(stage(), 17);
    paintAll(parts);
    wait(0.6);
    tapNode("doneButton");
    ASSERT_EQ(stage(), 18);
    wait(1.0);
  }

  bool clapped() const {
    for (const json& e : trace("audio"))
      if (e["op"] == "playEffect" && e["file"] == "Claping.mp3") return true;
    return false;
  }
};

// The platform random source: 32-bit unsigned numbers from a seedable generator (PCG32), so a
// headless run with --seed replays exactly.
#pragma once

#include <cstdint>

namespace eng {

class Random {
 public:
  static Random& shared();
  explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { seed_(seed); }
  void seed(uint64_t s) { seed_(s); }
  uint32_t next();

 private:
  void seed_(uint64_t s);
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

}  // namespace eng

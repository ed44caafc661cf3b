/*
 * Steps a 64-bit state and scrambles it into 32-bit numbers, repeatable for a given seed.
 */
#include "engine/base/Random.h"

namespace eng {

Random& Random::shared() {
  static Random r;
  return r;
}

void Random::seed_(uint64_t s) {
  state_ = 0;
  inc_ = (s << 1u) | 1u;
  next();
  state_ += s;
  next();
}

uint32_t Random::next() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<uint32_t>(old >> 59u);
  // With rot 0, the mask avoids an undefined shift by 32.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

}  // namespace eng

// Helpers the PNG tests share to assemble files byte by byte and to make repeatable noise.
#pragma once

#include <cstdint>
#include <vector>

namespace eng::png_test {

// Appends v as PNG writes numbers: 32 bits, big-endian.
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A small linear congruential generator: the same noise on every run and machine, 24 bits a call.
inline uint32_t nextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

}  // namespace eng::png_test

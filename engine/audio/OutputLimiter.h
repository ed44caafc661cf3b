// The last stage of a mixer's output, on every host that mixes in the program (the window's mixer
// and the recording backend's mix): overlapping sounds never reach full scale.
//
// Each voice enters the sum at kMixHeadroom of its level, so the sum of a few loud sounds stays
// in range while it is being added up (SDL's mixer clips its 16-bit sum); the limiter then gives
// the level back (its makeup gain) and turns down, briefly and smoothly, whatever would pass the
// ceiling. It looks ahead kLookaheadFrames (the output is that much late): the gain has reached
// its lowest by the time the loud sample comes out, with no click; it comes back over about 80 ms.
#pragma once

#include <cstddef>
#include <vector>

namespace eng {

inline constexpr float kMixHeadroom = 0.5f;  // -6 dB

class OutputLimiter {
 public:
  static constexpr float kCeiling = 0.8912509f;  // -1 dBFS
  static constexpr std::size_t kLookaheadFrames = 64;
  static constexpr double kReleaseSeconds = 0.08;

  OutputLimiter(int channels, int sampleRate, float makeup = 1.0f / kMixHeadroom);

  // Limits `frames` interleaved frames in place.
  void process(float* samples, std::size_t frames);
  // The gain the last frame came out with: 1 when nothing is being held down.
  float gain() const { return gain_; }

 private:
  std::size_t channels_;
  float makeup_;
  float releaseKeep_;          // per frame, how much of the gain's reduction remains
  std::vector<float> delay_;   // kLookaheadFrames frames of input, interleaved
  std::vector<float> needed_;  // the gain each of the last kLookaheadFrames + 1 frames needs
  std::vector<float> held_;    // the held gains averaged into the output gain
  double heldSum_ = 0.0;
  float released_ = 1.0f;
  float gain_ = 1.0f;
  std::size_t at_ = 0;        // position in delay_ and held_ (frames)
  std::size_t neededAt_ = 0;  // position in needed_
  std::size_t sinceResum_ = 0;
};

}  // namespace eng

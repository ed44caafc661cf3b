#include "engine/audio/OutputLimiter.h"

#include <algorithm>
#include <cmath>

namespace eng {

OutputLimiter::OutputLimiter(int channels, int sampleRate, float makeup)
    : channels_(static_cast<std::size_t>(std::max(1, channels))),
      makeup_(makeup),
      releaseKeep_(
          static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * std::max(1, sampleRate))))),
      delay_(kLookaheadFrames * channels_, 0.0f),
      needed_(kLookaheadFrames + 1, 1.0f),
      held_(kLookaheadFrames, 1.0f),
      heldSum_(static_cast<double>(kLookaheadFrames)) {}

// Why the output never passes the ceiling: the frame leaving now entered kLookaheadFrames ago,
// so its need is among the last kLookaheadFrames + 1 needs for each of the kLookaheadFrames held
// gains now averaged; each of them is at most that need, and so is their mean.
void OutputLimiter::process(float* samples, std::size_t frames) {
  for (std::size_t f = 0; f < frames; ++f) {
    float* frame = samples + f * channels_;
    float peak = 0.0f;
    for (std::size_t c = 0; c < channels_; ++c) {
      const float in = std::isfinite(frame[c]) ? frame[c] * makeup_ : 0.0f;
      frame[c] = in;
      peak = std::max(peak, std::fabs(in));
    }
    needed_[neededAt_] = peak > kCeiling ? kCeiling / peak : 1.0f;
    neededAt_ = (neededAt_ + 1) % needed_.size();
    const float hold = *std::min_element(needed_.begin(), needed_.end());
    released_ = std::min(hold, 1.0f - (1.0f - released_) * releaseKeep_);

    heldSum_ += double(released_) - double(held_[at_]);
    held_[at_] = released_;
    // A running sum drifts with rounding; it is added up afresh now and then.
    if (++sinceResum_ == held_.size()) {
      sinceResum_ = 0;
      heldSum_ = 0.0;
      for (float h : held_) heldSum_ += h;
    }
    gain_ = std::min(1.0f, static_cast<float>(heldSum_ / double(held_.size())));

    float* delayed = &delay_[at_ * channels_];
    for (std::size_t c = 0; c < channels_; ++c) {
      const float out = delayed[c] * gain_;
      delayed[c] = frame[c];
      // Rounding in the mean may leave a hair above the ceiling.
      frame[c] = std::clamp(out, -kCeiling, kCeiling);
    }
    at_ = (at_ + 1) % held_.size();
  }
}

}  // namespace eng

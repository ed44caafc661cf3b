// A layer laid over a screen (the leave popup, say) ignores touches on its buttons for its first
// half second: its buttons may lie where the button that opened it was, and the second tap of a
// double tap on that button must not answer it. The time is counted on the director's frame
// clock, which runs on while the engine is paused below the layer.
#pragma once

#include "engine/core/Director.h"

class OpeningGrace {
 public:
  static constexpr double kSeconds = 0.5;

  // The layer has just opened.
  void start() { openedAt_ = eng::Director::shared().getFrameClock(); }
  // Whether the half second has passed. Frame times are sums of a float interval, so thirty
  // frames of 1/60 s may add up to a hair under half a second: that counts as passed.
  bool isOver() const {
    return eng::Director::shared().getFrameClock() - openedAt_ >= kSeconds - 1e-6;
  }

 private:
  double openedAt_ = 0;
};

/*
 * Turns frame time into update() calls: an instant action gets 1 once per start, an interval its
 * elapsed share.
 */
#include "engine/actions/Action.h"

#include <algorithm>

namespace eng {

void ActionInstant::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  done_ = false;
}

void ActionInstant::step(double) {
  if (done_) return;
  done_ = true;
  update(1);
}

void ActionInterval::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsed_ = 0;
}

void ActionInterval::step(double dt) {
  elapsed_ += dt;
  double t = duration_ <= kActionTimeEpsilon ? 1.0 : std::min(1.0, elapsed_ / duration_);
  // isDone() allows a tolerance, so the closing ratio could otherwise fall just short of 1.
  if (isDone()) t = 1.0;
  update(t);
}

}  // namespace eng

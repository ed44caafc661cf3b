// The one step contract every action follows.
//
// An action is started on a target node, then stepped once per frame with the frame's time until
// it is done; its progress is expressed through update(t) with t going from 0 to 1 (easing may
// take t outside that range). Instant actions are done at their first step. Timing is exact to the
// frame: an action of duration d started between frames is done in the frame in which d seconds
// of stepping have passed (a small tolerance absorbs floating-point sums of frame times).
#pragma once

#include "engine/base/Ref.h"

namespace eng {

class Node;

// Sums of frame times are compared with this tolerance (seconds): far below one frame.
constexpr double kActionTimeEpsilon = 1e-6;

class Action : public Ref {
 public:
  virtual void startWithTarget(Node* target) { target_ = target; }
  // Ends the action early or after its last update; the target is forgotten.
  virtual void stop() { target_ = nullptr; }
  virtual void step(double dt) = 0;
  // Progress 0..1 (possibly beyond, under easing).
  virtual void update(double) {}
  virtual bool isDone() const = 0;
  Node* getTarget() const { return target_; }
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }

 protected:
  Node* target_ = nullptr;
  int tag_ = -1;
};

// An action with a known duration (seconds). Sequences and spawns are built from these.
class FiniteTimeAction : public Action {
 public:
  double getDuration() const { return duration_; }

 protected:
  explicit FiniteTimeAction(double duration) : duration_(duration < 0 ? 0 : duration) {}
  double duration_;
};

// Done at its first step, which calls update(1).
class ActionInstant : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(double dt) override;
  bool isDone() const override { return done_; }

 protected:
  ActionInstant() : FiniteTimeAction(0) {}

 private:
  bool done_ = false;
};

// Runs over its duration: each step adds the frame time and calls update(elapsed / duration).
class ActionInterval : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(double dt) override;
  bool isDone() const override { return elapsed_ >= duration_ - kActionTimeEpsilon; }
  double getElapsed() const { return elapsed_; }

 protected:
  explicit ActionInterval(double duration) : FiniteTimeAction(duration) {}
  double elapsed_ = 0;
};

}  // namespace eng

// The actions the game runs: timing (delay, call-back, sequence, spawn, repeat-forever), motion
// (move, scale, rotate in 2D and 3D, skew), appearance (fades, blink, show, hide). Each factory
// returns an autoreleased action; run it with Node::runAction. Durations are seconds, angles
// degrees (clockwise positive), positions in the target's parent space, opacity 0..255.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Geometry.h"

namespace eng {

class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(double duration) { return makeAutoreleased<DelayTime>(duration); }

 private:
  ENG_FACTORY_ACCESS;
  explicit DelayTime(double d) : ActionInterval(d) {}
};

class CallFunc : public ActionInstant {
 public:
  static CallFunc* create(std::function<void()> fn) {
    return makeAutoreleased<CallFunc>(std::move(fn));
  }
  void update(double) override;

 private:
  ENG_FACTORY_ACCESS;
  explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
  std::function<void()> fn_;
};

class Show : public ActionInstant {
 public:
  static Show* create() { return makeAutoreleased<Show>(); }
  void update(double) override;

 private:
  ENG_FACTORY_ACCESS;
  Show() = default;
};

class Hide : public ActionInstant {
 public:
  static Hide* create() { return makeAutoreleased<Hide>(); }
  void update(double) override;

 private:
  ENG_FACTORY_ACCESS;
  Hide() = default;
};

// Runs its actions one after another; lasts the sum of their durations. Instant actions fire, in
// order, in the frame in which their start time is reached.
class Sequence : public ActionInterval {
 public:
  static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
  static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(double t) override;

 private:
  ENG_FACTORY_ACCESS;
  explicit Sequence(const std::vector<FiniteTimeAction*>& actions);
  ~Sequence() override = default;
  std::vector<RefPtr<FiniteTimeAction>> actions_;
  std::vector<double> starts_;
  size_t current_ = 0;
  bool currentStarted_ = false;
};

// Runs its actions together; lasts as long as the longest.
class Spawn : public ActionInterval {
 public:
  static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(double t) override;

 private:
  ENG_FACTORY_ACCESS;
  explicit Spawn(const std::vector<FiniteTimeAction*>& actions);
  ~Spawn() override = default;
  std::vector<RefPtr<FiniteTimeAction>> actions_;
  std::vector<bool> finished_;
};

// Repeats an action for ever. The time left over when one period ends is carried into the next,
// so the period never drifts.
class RepeatForever : public Action {
 public:
  static RepeatForever* create(FiniteTimeAction* action);
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(double dt) override;
  bool isDone() const override { return false; }

 private:
  ENG_FACTORY_ACCESS;
  explicit RepeatForever(FiniteTimeAction* action) : inner_(action) {}
  ~RepeatForever() override = default;
  RefPtr<FiniteTimeAction> inner_;  // never null
  double periodElapsed_ = 0;
};

class MoveTo : public ActionInterval {
 public:
  static MoveTo* create(double duration, Vec2 to) { return makeAutoreleased<MoveTo>(duration, to); }
  void startWithTarget(Node* target) override;
  void update(double t) override;

 protected:
  ENG_FACTORY_ACCESS;
  MoveTo(double d, Vec2 to) : ActionInterval(d), to_(to) {}
  Vec2 to_, from_, delta_;
};

class MoveBy : public ActionInterval {
 public:
  static MoveBy* create(double duration, Vec2 by) { return makeAutoreleased<MoveBy>(duration, by); }
  void startWithTarget(Node* target) override;
  void update(double t) override;

 private:
  ENG_FACTORY_ACCESS;
  MoveBy(double d, Vec2 by) : ActionInterval(d), delta_(by) {}
  Vec2 delta_, from_;
};

class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(double duration, float s) {
    return makeAutoreleased<ScaleTo>(duration, s, s);
  }
  static ScaleTo* create(double duration, float sx, float sy) {
    return makeAutoreleased<ScaleTo>(duration, sx, sy);
  }
  void startWithTarget(Node* target) override;
  void update(double t) override;

 private:
  ENG_FACTORY_ACCESS;
  ScaleTo(double d, float sx, float sy) : ActionInterval(d), toX_(sx), toY_(sy) {}
  float toX_, toY_, fromX_ = 1, fromY_ = 1;
};

// Turns in the screen plane to an angle, the short way round.
class RotateTo : public ActionInterval {
 public:
  static RotateTo* create(double duration, float degrees) {
    return makeAutoreleased<RotateTo>(duration, degrees);
  }
  void startWithTarget(Node* target) override;
  void update(double t) override;

 private:
  ENG_FACTORY_ACCESS;
  RotateTo(double d, float deg) : ActionInterval(d), to_(deg) {}
  float to_, from_ = 0, diff_ = 0;
};

// Turns about the x, y and z axes to the given angles, each the short way round (a turn of
// exactly 180 degrees keeps its sign).
class RotateTo3D : public ActionInterval {
 public:
  static RotateTo3D* create(double duration, Vec3 degrees) {
    return makeAutoreleased<RotateTo3D>(duration, degrees);
  }
  void startWithTarget(Node* target) override;
  void update(double t) override;

 private:
  ENG_FACTORY_ACCESS;
  RotateTo3D(double d, Vec3 deg) : ActionInterval(d), to_(deg) {}
  Vec3 to_, from_, diff_;
};

class SkewTo : public ActionInterval {
 public:
  static SkewTo* create(double duration, float skewX, float skewY) {
    return makeAutoreleased<SkewTo>(duration, skewX, skewY);
  }
  void startWithTarget(Node* target) override;
  void update(double t) override;

 private:
  ENG_FACTORY_ACCESS;
  SkewTo(double d, float x, float y) : ActionInterval(d), toX_(x), toY_(y) {}
  float toX_, toY_, fromX_ = 0, fromY_ = 0;
};

class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(double duration, uint8_t opacity) {
    return makeAutoreleased<FadeTo>(duration, opacity);
  }
  void startWithTarget(Node* target) override;
  void update(double t) override;

 protected:
  ENG_FACTORY_ACCESS;
  FadeTo(double d, uint8_t to) : ActionInterval(d), to_(to) {}
  uint8_t to_, from_ = 255;
};

inline FadeTo* FadeIn(double duration) {
  return FadeTo::create(duration, 255);
}
inline FadeTo* FadeOut(double duration) {
  return FadeTo::create(duration, 0);
}

// Toggles visibility `times` times over its duration: hidden in the first half of each blink,
// shown in the second. When it ends or is stopped the node's visibility is what it was at start.
class Blink : public ActionInterval {
 public:
  static Blink* create(double duration, int times) {
    return makeAutoreleased<Blink>(duration, times);
  }
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(double t) override;

 private:
  ENG_FACTORY_ACCESS;
  Blink(double d, int times) : ActionInterval(d), times_(times < 1 ? 1 : times) {}
  int times_;
  bool originalVisible_ = true;
};

}  // namespace eng

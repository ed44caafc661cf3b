/*
 * Runs an interval action on bent time: EaseAction passes start and stop on to the inner action
 * and feeds it progress that has gone through easeValue.
 */
#include "engine/actions/Ease.h"

#include <array>

#include "engine/base/Log.h"

namespace eng {
namespace {

// Carries the back curves about 10 percent past their range: BackIn dips to -0.1 near t = 0.42.
constexpr double kBackOvershoot = 1.70158;

// Four parabolas that meet at 1: at t = 1/2.75 the first gives 7.5625 / (2.75 * 2.75) = 1 and the
// second 0.25 + 0.75 = 1.
double bounceOut(double t) {
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return 7.5625 * t * t + 0.75;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return 7.5625 * t * t + 0.9375;
  }
  t -= 2.625 / 2.75;
  return 7.5625 * t * t + 0.984375;
}

using Curve = double (*)(double);
// Indexed by EaseCurve.
constexpr std::array<Curve, 4> kCurves = {
    [](double t) { return t; },
    [](double t) { return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot); },
    [](double t) {
      // The mirror image of BackIn: 1 - BackIn(1 - t).
      t -= 1;
      return t * t * ((kBackOvershoot + 1) * t + kBackOvershoot) + 1;
    },
    bounceOut,
};

}  // namespace

double easeValue(EaseCurve curve, double t) {
  // Returns the ends exactly, whatever rounding a curve's arithmetic would bring.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return kCurves[static_cast<size_t>(curve)](t);
}

EaseAction* EaseAction::create(EaseCurve curve, ActionInterval* inner) {
  if (!inner) {
    warnOnce("actions", "EaseAction::create refused: null action; returns null");
    return nullptr;
  }
  return makeAutoreleased<EaseAction>(curve, inner);
}

EaseAction::EaseAction(EaseCurve curve, ActionInterval* inner)
    : ActionInterval(inner->getDuration()), curve_(curve), inner_(inner) {}

void EaseAction::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void EaseAction::stop() {
  inner_->stop();
  ActionInterval::stop();
}

void EaseAction::update(double t) {
  inner_->update(easeValue(curve_, t));
}

}  // namespace eng

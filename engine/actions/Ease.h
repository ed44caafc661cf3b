// Easing curves as one table, and the ease action that applies a curve to another action's time.
#pragma once

#include "engine/actions/Action.h"

namespace eng {

enum class EaseCurve { Linear, BackIn, BackOut, BounceOut };

// Maps linear progress t in [0, 1] to eased progress. BackIn dips below 0 before rising, BackOut
// overshoots 1 before settling, BounceOut rebounds three times; every curve maps 0 to 0 and 1 to 1.
double easeValue(EaseCurve curve, double t);

class EaseAction : public ActionInterval {
 public:
  static EaseAction* create(EaseCurve curve, ActionInterval* inner);
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(double t) override;

 private:
  ENG_FACTORY_ACCESS;
  EaseAction(EaseCurve curve, ActionInterval* inner);
  ~EaseAction() override = default;
  EaseCurve curve_;
  RefPtr<ActionInterval> inner_;  // never null
};

inline EaseAction* EaseBackIn(ActionInterval* a) {
  return EaseAction::create(EaseCurve::BackIn, a);
}
inline EaseAction* EaseBackOut(ActionInterval* a) {
  return EaseAction::create(EaseCurve::BackOut, a);
}
inline EaseAction* EaseBounceOut(ActionInterval* a) {
  return EaseAction::create(EaseCurve::BounceOut, a);
}

}  // namespace eng

/*
 * Tracks a finger's raw view points and keeps the aim apart, as an offset.
 */
#include "engine/events/Touch.h"

namespace eng {

Touch* Touch::create(int id, Vec2 viewPoint, float viewHeight) {
  return makeAutoreleased<Touch>(id, viewPoint, viewHeight);
}

void Touch::moveTo(Vec2 viewPoint) {
  previousView_ = view_;
  view_ = viewPoint;
}

void Touch::aimAt(Vec2 drawingPoint) {
  const Vec2 wanted{drawingPoint.x, height_ - drawingPoint.y};
  // Measured from the raw view_, so aiming again replaces the earlier shift.
  aim_ = wanted - view_;
}

}  // namespace eng

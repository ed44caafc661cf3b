/*
 * Creates autoreleased touches and, on a move, saves the old point before storing the new one.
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

}  // namespace eng

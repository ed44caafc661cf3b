// One finger on the screen. Locations are kept in view coordinates of the design space (origin
// top left, y down, as a window reports them); getLocation() gives drawing coordinates (origin
// bottom left, y up), the space nodes live in.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Touch : public Ref {
 public:
  static Touch* create(int id, Vec2 viewPoint, float viewHeight);
  int getId() const { return id_; }
  void moveTo(Vec2 viewPoint);

  Vec2 getLocationInView() const { return view_ + aim_; }
  Vec2 getPreviousLocationInView() const { return previousView_ + aim_; }
  Vec2 getStartLocationInView() const { return startView_ + aim_; }
  Vec2 getLocation() const { return toDrawing(getLocationInView()); }
  Vec2 getPreviousLocation() const { return toDrawing(getPreviousLocationInView()); }
  Vec2 getStartLocation() const { return toDrawing(getStartLocationInView()); }

  // View (origin top left) to drawing coordinates (origin bottom left) in a space of the given
  // height.
  static Vec2 viewToDrawing(Vec2 view, float height) { return {view.x, height - view.y}; }

  // From now on every location of the touch is shifted so that the present one reads as the
  // given point (drawing coordinates): a finger that landed beside a small button is taken as
  // having landed on it, and stays on it as it moves and lifts (EventDispatcher's touch areas).
  void aimAt(Vec2 drawingPoint);

 private:
  ENG_FACTORY_ACCESS;
  Touch(int id, Vec2 p, float h) : id_(id), view_(p), previousView_(p), startView_(p), height_(h) {}
  Vec2 toDrawing(Vec2 v) const { return viewToDrawing(v, height_); }
  int id_;
  Vec2 view_, previousView_, startView_;
  Vec2 aim_;  // added to every location: view coordinates
  float height_;
};

}  // namespace eng

// A picture button: shows its normal picture, the pressed picture while a finger is on it, and
// reports every phase of a touch that began on it. It claims and swallows only touches that land
// on its picture while it and all its ancestors are visible, so touches elsewhere pass on to
// whatever lies below. A button with an empty picture cannot be hit.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/Sprite.h"

namespace eng {

class EventListenerTouchOneByOne;

class Button : public Sprite {
 public:
  enum class TouchEventType { Began, Moved, Ended, Canceled };
  using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;

  // disabled may be empty (no disabled look).
  static Button* create(const std::string& normal, const std::string& pressed = "",
                        const std::string& disabled = "");
  std::string_view className() const override { return "Button"; }

  void addTouchEventListener(TouchCallback callback) { callback_ = std::move(callback); }
  void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
  bool isTouchEnabled() const { return touchEnabled_; }
  void setSwallowTouches(bool swallow);
  // Whether a point in drawing coordinates lies on the button's picture.
  bool hitTest(Vec2 drawingPoint) const;

 private:
  ENG_FACTORY_ACCESS;
  Button() = default;
  void setUp(const std::string& normal, const std::string& pressed, const std::string& disabled);
  bool shownOnScreen() const;
  void emit(TouchEventType type);

  std::string normal_, pressed_, disabled_;
  TouchCallback callback_;
  EventListenerTouchOneByOne* listener_ = nullptr;  // owned by the dispatcher
  bool touchEnabled_ = true;
  bool highlighted_ = false;
};

}  // namespace eng

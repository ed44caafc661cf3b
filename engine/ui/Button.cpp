/*
 * Turns touches into button events. setUp registers one listener whose handlers share highlighted_
 * and the current texture: a touch accepted in onTouchBegan swaps pictures as it crosses the
 * button's edge, and its end or cancellation restores the normal one. Each handler settles that
 * state before emit, so the callback sees the result.
 */
#include "engine/ui/Button.h"

#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"

namespace eng {

Button* Button::create(const std::string& normal, const std::string& pressed,
                       const std::string& disabled) {
  Button* b = makeAutoreleased<Button>();
  b->setUp(normal, pressed, disabled);
  return b;
}

void Button::setUp(const std::string& normal, const std::string& pressed,
                   const std::string& disabled) {
  normal_ = normal;
  // An empty name falls back to the normal picture, and the pressed_ != normal_ tests then skip
  // every swap.
  pressed_ = pressed.empty() ? normal : pressed;
  disabled_ = disabled;
  setTexture(normal_);

  listener_ = EventListenerTouchOneByOne::create();
  listener_->setSwallowTouches(true);
  listener_->onTouchBegan = [this](Touch* t, Event*) {
    if (!touchEnabled_ || !shownOnScreen() || !hitTest(t->getLocation())) return false;
    // The callback run by emit may drop the last other reference to this button; keep holds it
    // until the handler returns.
    RefPtr<Button> keep(this);
    highlighted_ = true;
    if (pressed_ != normal_) setTexture(pressed_);
    emit(TouchEventType::Began);
    return true;
  };
  listener_->onTouchMoved = [this](Touch* t, Event*) {
    RefPtr<Button> keep(this);
    bool inside = hitTest(t->getLocation());
    if (inside != highlighted_ && pressed_ != normal_) setTexture(inside ? pressed_ : normal_);
    highlighted_ = inside;
    emit(TouchEventType::Moved);
  };
  listener_->onTouchEnded = [this](Touch* t, Event*) {
    RefPtr<Button> keep(this);
    // Tested before the normal picture returns, because setTexture can change the content size
    // that hitTest measures.
    bool inside = hitTest(t->getLocation());
    if (pressed_ != normal_) setTexture(normal_);
    highlighted_ = false;
    emit(inside ? TouchEventType::Ended : TouchEventType::Canceled);
  };
  listener_->onTouchCancelled = [this](Touch*, Event*) {
    RefPtr<Button> keep(this);
    if (pressed_ != normal_) setTexture(normal_);
    highlighted_ = false;
    emit(TouchEventType::Canceled);
  };
  Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

void Button::setSwallowTouches(bool swallow) {
  if (listener_) listener_->setSwallowTouches(swallow);
}

bool Button::hitTest(Vec2 p) const {
  // In node space the rectangle stays axis-aligned even when the button is rotated or scaled.
  Vec2 local = convertToNodeSpace(p);
  return Rect(0, 0, contentSize_.width, contentSize_.height).containsPoint(local);
}

bool Button::shownOnScreen() const {
  for (const Node* n = this; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

void Button::emit(TouchEventType type) {
  if (callback_) callback_(this, type);
}

}  // namespace eng

/*
 * Turns the host's frame positions into design units and follows one finger at a time, sending its
 * touch phases, and key events, through the director's event dispatcher. Moves, ends and cancels
 * count only for the id being followed. The view keeps its own reference to that touch from its
 * begin until it is finished, displaced by another finger or the view is destroyed.
 */
#include "engine/core/GLView.h"

#include <cmath>

#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"

namespace eng {
namespace {
GLContextAttributes& storedAttributes() {
  static GLContextAttributes a;
  return a;
}
}  // namespace

GLView* GLView::create(const std::string& title, Size frameSize) {
  return makeAutoreleased<GLView>(title, frameSize);
}

void GLView::setContextAttributes(const GLContextAttributes& a) {
  storedAttributes() = a;
}
GLContextAttributes GLView::contextAttributes() {
  return storedAttributes();
}

GLView::~GLView() {
  if (activeTouch_) activeTouch_->release();
}

// The policy has no effect: each axis scales on its own, so a 400 x 300 design in an 800 x 900
// frame scales by 2 and 3. A size that is not positive leaves the earlier one in force.
void GLView::setDesignResolutionSize(float w, float h, ResolutionPolicy) {
  if (w <= 0 || h <= 0) return;
  designSize_ = {w, h};
  designSet_ = true;
}

Size GLView::getDesignResolutionSize() const {
  return designSet_ ? designSize_ : frameSize_;
}

float GLView::getScaleX() const {
  Size d = getDesignResolutionSize();
  return d.width > 0 ? frameSize_.width / d.width : 1.0f;
}

float GLView::getScaleY() const {
  Size d = getDesignResolutionSize();
  return d.height > 0 ? frameSize_.height / d.height : 1.0f;
}

Vec2 GLView::millimetresPerDesignUnit() const {
  const Size d = getDesignResolutionSize();
  if (frameMillimetres_.width <= 0 || frameMillimetres_.height <= 0 || d.width <= 0 ||
      d.height <= 0)
    return {};
  return {frameMillimetres_.width / d.width, frameMillimetres_.height / d.height};
}

Vec2 GLView::frameToView(Vec2 p) const {
  return {p.x / getScaleX(), p.y / getScaleY()};
}

Rect GLView::drawingRectToFrame(const Rect& r) const {
  Size d = getDesignResolutionSize();
  float sx = getScaleX(), sy = getScaleY();
  // Flips y, so the rectangle's maxY becomes its frame y: with design height 600 and scale 2, y
  // 100 to 150 gives (600 - 150) * 2 = 900, height 100.
  return {r.minX() * sx, (d.height - r.maxY()) * sy, r.size.width * sx, r.size.height * sy};
}

void GLView::handleTouchBegin(int id, float x, float y) {
  const double now = Director::shared().getFrameClock();
  if (activeTouch_) {
    if (activeTouch_->getId() == id || now - restingSince_ < kRestingSeconds) return;
    // The followed finger rests: its touch is cancelled where it is, and it is heard no more.
    Touch* resting = activeTouch_;
    // Cleared before the dispatch, so a handler that calls back into the view finds no touch
    // followed; the local pointer still holds the reference.
    activeTouch_ = nullptr;
    Director::shared().getEventDispatcher().dispatchTouch(TouchPhase::Cancelled, resting);
    resting->release();
  }
  activeTouch_ = Touch::create(id, frameToView({x, y}), getDesignResolutionSize().height);
  activeTouch_->retain();
  restingAt_ = activeTouch_->getLocationInView();
  restingSince_ = now;
  Director::shared().getEventDispatcher().dispatchTouch(TouchPhase::Began, activeTouch_);
}

void GLView::handleTouchMove(int id, float x, float y) {
  if (!activeTouch_ || activeTouch_->getId() != id) return;
  const Vec2 to = frameToView({x, y});
  activeTouch_->moveTo(to);
  // Measured from the last anchor, not the previous move, so slow drift adds up: steps of 0.4 of
  // the tolerance in one direction restart the resting time on the third.
  if (std::hypot(to.x - restingAt_.x, to.y - restingAt_.y) > kRestingToleranceUnits) {
    restingAt_ = to;
    restingSince_ = Director::shared().getFrameClock();
  }
  Director::shared().getEventDispatcher().dispatchTouch(TouchPhase::Moved, activeTouch_);
}

void GLView::handleTouchEnd(int id, float x, float y) {
  finishTouch(id, x, y, false);
}
void GLView::handleTouchCancel(int id, float x, float y) {
  finishTouch(id, x, y, true);
}

void GLView::finishTouch(int id, float x, float y, bool cancelled) {
  if (!activeTouch_ || activeTouch_->getId() != id) return;
  Touch* touch = activeTouch_;
  activeTouch_ = nullptr;
  // Moved first, so handlers see the final position.
  touch->moveTo(frameToView({x, y}));
  Director::shared().getEventDispatcher().dispatchTouch(
      cancelled ? TouchPhase::Cancelled : TouchPhase::Ended, touch);
  touch->release();
}

void GLView::handleKey(KeyCode key, bool pressed) {
  Director::shared().getEventDispatcher().dispatchKey(pressed, key);
}

}  // namespace eng

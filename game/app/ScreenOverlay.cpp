/*
 * Opens and closes a layer that holds the engine paused. layOver saves the earlier pause state and
 * closeOverlay resumes only if the engine was running before, so closing an overlay opened during
 * a pause leaves that pause in place.
 */
#include "game/app/ScreenOverlay.h"

#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"

bool ScreenOverlay::layOver(eng::Layer* screen, ScreenOverlay* overlay, int z, const char* name) {
  if (!screen || !overlay) return false;
  eng::Director& director = eng::Director::shared();
  // Has to be read before pause() below, or it would be true each time and closing would never
  // resume the engine.
  overlay->wasPaused_ = director.isPaused();
  overlay->grace.start();
  director.pause();
  screen->addChild(overlay, z, name);
  return true;
}

void ScreenOverlay::takeAllInput() {
  auto& dispatcher = eng::Director::shared().getEventDispatcher();
  auto* touches = eng::EventListenerTouchOneByOne::create();
  touches->setSwallowTouches(true);
  touches->onTouchBegan = [this](eng::Touch* t, eng::Event*) {
    if (!isRunning()) return false;
    if (grace.isOver()) onOverlayTouch(touchPoint(t));
    // Claimed during the grace too, so an early tap is swallowed and does not reach the screen
    // below.
    return true;
  };
  dispatcher.addEventListenerWithSceneGraphPriority(touches, this);
  auto* keys = eng::EventListenerKeyboard::create();
  keys->onKeyReleased = [this](eng::KeyCode, eng::Event* e) {
    e->stopPropagation();
    onOverlayKey();
  };
  dispatcher.addEventListenerWithSceneGraphPriority(keys, this);
}

void ScreenOverlay::closeOverlay() {
  eng::RefPtr<ScreenOverlay> keep(this);  // removing it from the screen lets go of it
  if (!wasPaused_) eng::Director::shared().resume();
  removeFromParent();
}

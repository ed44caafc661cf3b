// A layer laid over a screen that has the screen to itself while it shows (the parental gate, the
// sound settings): the engine below is paused, and put back as it was when the layer goes; every
// touch and key is the layer's (the screen hears none, and its back key cannot end the game); and
// it ignores touches in its first half second, since its buttons may lie where the button that
// opened it was.
#pragma once

#include "game/app/GameScreen.h"
#include "game/app/OpeningGrace.h"

class ScreenOverlay : public GameScreen {
 protected:
  // Adds the overlay to the screen at the z-order, under the name, and pauses the engine; false
  // (and nothing added) without a screen.
  static bool layOver(eng::Layer* screen, ScreenOverlay* overlay, int z, const char* name);
  // Every touch that lands goes to onOverlayTouch once the grace is over (before it, to nobody);
  // every key release to onOverlayKey. Call it at the end of set-up.
  void takeAllInput();
  // A touch landing, in this layer's space.
  virtual void onOverlayTouch(eng::Vec2 point) = 0;
  // The back key (any key release): closes the overlay unless a subclass says otherwise.
  virtual void onOverlayKey() { closeOverlay(); }
  // Takes the overlay off its screen (it is then let go) and puts the engine's pause back.
  void closeOverlay();

  OpeningGrace grace;  // started when the overlay is made; a subclass may start it again

 private:
  bool wasPaused_ = false;
};

// The leave popup over a play area or the dress-up: Yes leaves for the activity choice, No closes
// it and the activity goes on, More opens the more-apps page. While it is shown the screen below
// is frozen (engine and sound paused), a rectangle banner replaces the top banner, and open_check
// is 1 so that no second popup opens. It answers on touch began, once it has been open for half a
// second (OpeningGrace): Yes lies where the dress-up's home button is. Every touch is its own while
// it is up, one that lands outside the window too.
#pragma once

#include "engine/ui/Button.h"
#include "game/app/GameScreen.h"
#include "game/app/OpeningGrace.h"

namespace eng {
class Sprite;
}

class Exit_PopUp_Ad_View : public GameScreen {
 public:
  std::string_view className() const override { return "Exit_PopUp_Ad_View"; }
  static Exit_PopUp_Ad_View* create() { return createScreen<Exit_PopUp_Ad_View>(); }
  bool init() override;

  // The opening rule of every activity: only while no popup is open, pause the effects, the music
  // and the engine, and lay a new popup over the screen at z-order 100.
  static void openOver(eng::Layer* screen);

 private:
  void touchEvent(eng::Ref* sender, eng::Button::TouchEventType type);
  void Yes_touchEvent(eng::Ref* sender, eng::Button::TouchEventType type);
  void No_touchEvent(eng::Ref* sender, eng::Button::TouchEventType type);
  void More_touchEvent(eng::Ref* sender, eng::Button::TouchEventType type);

  eng::Sprite* panel = nullptr;
  eng::Button* backdropButton = nullptr;
  eng::Button* yesButton = nullptr;
  eng::Button* noButton = nullptr;
  eng::Button* moreButton = nullptr;
  OpeningGrace grace;
  bool dismissed = false;  // No was answered: the popup hears nothing more
};

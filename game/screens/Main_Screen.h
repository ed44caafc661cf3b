// The title screen: the pulsing title and play button, a character whose eyes blink. The play
// button leads to the activity choice; the back key ends the game.
#pragma once

#include "game/app/GameScreen.h"

namespace eng {
class ParticleSystem;
class Sprite;
}  // namespace eng

class Main_Screen : public GameScreen {
  GAME_SCREEN_CLASS(Main_Screen)
  bool init() override;
  // Once it shows, the pictures of the screens a child can reach from it are decoded ahead.
  void onEnter() override;

 protected:
  bool onTouchDown(eng::Touch* touch) override;
  void onKeyRelease() override;

 private:
  eng::Sprite* background = nullptr;
  eng::Sprite* playButton = nullptr;
  eng::Sprite* character = nullptr;
  eng::Sprite* eyeBlink = nullptr;
  eng::ParticleSystem* coverParticles = nullptr;
  eng::Sprite* title = nullptr;
};

// The activity choice: the tattoo on the back, the hand or the leg (to the tattoo book), or the
// dress-up (after an interstitial ad). The home button and the back key return to the title.
#pragma once

#include <array>

#include "game/app/GameScreen.h"

namespace eng {
class ParticleSystem;
class Sprite;
}  // namespace eng

class Level_Screen : public GameScreen {
  GAME_SCREEN_CLASS(Level_Screen)
  bool init() override;
  // Once it shows, the pictures of the screens a child can reach from it are decoded ahead.
  void onEnter() override;

 protected:
  bool onTouchDown(eng::Touch* touch) override;
  void onTouchMove(eng::Touch* touch) override;
  void onKeyRelease() override;

 private:
  void choose(int index);

  eng::Sprite* background = nullptr;
  eng::Sprite* homePicture = nullptr;
  eng::Sprite* title = nullptr;
  std::array<eng::Sprite*, 4> viewTitles{};
  std::array<eng::Sprite*, 4> viewButtons{};
  eng::Sprite* clouds = nullptr;
  std::array<eng::Sprite*, 4> bubbles{};
  eng::Sprite* homeButton = nullptr;
  eng::ParticleSystem* coverParticles = nullptr;
};

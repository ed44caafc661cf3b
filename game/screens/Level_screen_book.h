// The tattoo book: a closed book opens by itself; each of its six pages shows a design, a next
// button turns them one by one, and a tap on the page showing opens that design's play area
// (after an interstitial ad). After the last page a refresh button rebuilds the book.
#pragma once

#include <array>

#include "game/app/GameScreen.h"
#include "game/tattoo/DesignTable.h"

namespace eng {
class ParticleSystem;
class Sprite;
}  // namespace eng

class Level_screen_book : public GameScreen {
  GAME_SCREEN_CLASS(Level_screen_book)
  bool init() override;
  // Once it shows, the pictures of the screens a child can reach from it are decoded ahead.
  void onEnter() override;
  std::vector<std::pair<std::string, int>> debugState() const override {
    return {{"pageIndex", pageIndex}, {"turning", turning}, {"bookState", bookState}};
  }

  // The end of the cover opening and of each page turn.
  void manage_var();

 protected:
  bool onTouchDown(eng::Touch* touch) override;
  void onKeyRelease() override;

 private:
  void turnPage();
  void openDesign(int page);

  eng::Sprite* background = nullptr;
  eng::Sprite* bookBase = nullptr;
  eng::Sprite* cover = nullptr;
  // One page a design, in the table's order (DesignTable.h).
  static constexpr int kPages = kDesignCount;
  std::array<eng::Sprite*, kPages> pages{};
  eng::Sprite* selectionTitle = nullptr;
  eng::Sprite* butterfly = nullptr;
  eng::Sprite* nextButton = nullptr;
  int pageIndex = 0;  // page turns started, 0 to kPages; kPages + 1 once the last has finished
  int turning = 0;    // 1 from the start of a page turn to its end
  eng::Sprite* refreshButton = nullptr;
  eng::Sprite* homeButton = nullptr;
  eng::ParticleSystem* coverParticles = nullptr;
  int bookState = 0;  // 0 being built, 1 cover opening, 2 open (taps handled)
  eng::Sprite* lockMarker = nullptr;
};

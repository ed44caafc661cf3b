// The dress-up activity: the girl on the right, the wardrobe on the left. A bar with five category
// buttons slides in; the panel beside it shows the open category's items three at a time, with a
// next and a previous arrow. A chosen item flies onto the girl as a copy, and her worn layer for
// that category then shows it, with a burst of sparkles and a praise. The home button and the back
// key open the leave popup.
#pragma once

#include <array>
#include <span>

#include "engine/base/Ref.h"
#include "engine/scene/ParticleSystem.h"
#include "game/app/GameScreen.h"
#include "game/dressup/Wardrobe.h"

namespace eng {
class Sprite;
}  // namespace eng

class girl_DRessup : public GameScreen {
  GAME_SCREEN_CLASS(girl_DRessup)
  bool init() override;
  // Once it shows, the pictures of the screens a child can reach from it are decoded ahead.
  void onEnter() override;
  std::vector<std::pair<std::string, int>> debugState() const override {
    return {
        {"category", category}, {"page", page}, {"navLock", navLock}, {"chosenItem", chosenItem}};
  }

  // Completes a choice when its copy has landed: a burst of sparkles and a praise, then the copy
  // of category `worn` hides and the girl's worn layer of that category shows item `item` (from 1).
  // A category outside 1..5 gets only the sparkles and the praise. Each flight passes the category
  // and item it carries, so flights of different categories never re-skin each other's layer.
  void texture_change(WardrobeCategory worn, int item);
  // The praise picker shared with the play areas; the argument is ignored.
  void sound_method(float);
  // Lets the category buttons and page arrows answer again; the argument is ignored.
  void panel_touch_on(float);

  // The outfit as work in progress (game/resume/DressUpResume.cpp): keeping it as the snapshot
  // (once the child has chosen something), and dressing the girl, fresh from the set-up and
  // before the screen enters, in the items given (from 1, in the categories' order).
  void keepOutfit();
  void wear(const std::array<int, kWardrobeCategories>& items);

 protected:
  bool onTouchDown(eng::Touch* touch) override;
  void onKeyRelease() override;

 private:
  void categoryPress(int k);
  void beginPageTurn(eng::Sprite* pressedArrow);
  void nextPress();
  void previousPress();
  void showPage(WardrobeCategory c, int pageIndex);
  void choose(WardrobeCategory c, int n);
  void homePress();

  std::span<eng::Sprite*> itemsOf(WardrobeCategory c);
  eng::Sprite*& wornOf(WardrobeCategory c);
  eng::Sprite*& flyingOf(WardrobeCategory c);
  eng::Vec2 categoryButtonRest(int k) const;
  // What the keepsake camera leaves out of a photo of the girl.
  std::vector<eng::Node*> photoLeavesOut();

  eng::Sprite* background = nullptr;
  eng::Sprite* objectsPanel = nullptr;
  eng::Sprite* slidePanelButton = nullptr;
  std::array<eng::Sprite*, kWardrobeCategories> categoryButtons{};  // children of the bar
  std::array<eng::Sprite*, 10> clothItems{};
  std::array<eng::Sprite*, 7> necklaceItems{};
  std::array<eng::Sprite*, 10> hatItems{};
  std::array<eng::Sprite*, 5> purseItems{};
  std::array<eng::Sprite*, 5> shoeItems{};
  eng::Sprite* nextButton = nullptr;
  eng::Sprite* previousButton = nullptr;
  eng::Sprite* body = nullptr;
  eng::Sprite* eyeBlink = nullptr;
  eng::Sprite* wornShoes = nullptr;
  eng::Sprite* wornCloth = nullptr;
  eng::Sprite* wornHat = nullptr;
  eng::Sprite* wornNecklace = nullptr;
  eng::Sprite* wornPurse = nullptr;
  eng::Sprite* flyingCloth = nullptr;
  eng::Sprite* flyingNecklace = nullptr;
  eng::Sprite* flyingShoes = nullptr;
  eng::Sprite* flyingPurse = nullptr;
  eng::Sprite* flyingHat = nullptr;
  eng::Sprite* homeButton = nullptr;
  int chosenItem = 0;  // number (from 1) of the item last chosen
  int navLock = 0;     // 1 while the category buttons and page arrows ignore touches
  int category = None;
  int page = 0;  // of the open category, from 0
  // The item (from 1) each worn layer shows, in the categories' order; whether any was chosen.
  std::array<int, kWardrobeCategories> wornItems{1, 1, 1, 1, 1};
  bool outfitChosen = false;
  std::array<eng::Sprite*, kLockMarkers> lockMarkers{};
  eng::ParticleSystem* coverParticles = nullptr;
  // The latest burst. The bursts remove themselves from the scene when done, so this one is held
  // here as well: the pointer stays valid for the life of the screen.
  eng::RefPtr<eng::ParticleSystem> dressParticles;

  static_assert(std::tuple_size_v<decltype(clothItems)> == wardrobeOf(Cloth).items);
  static_assert(std::tuple_size_v<decltype(hatItems)> == wardrobeOf(Hat).items);
  static_assert(std::tuple_size_v<decltype(necklaceItems)> == wardrobeOf(Necklace).items);
  static_assert(std::tuple_size_v<decltype(purseItems)> == wardrobeOf(Purse).items);
  static_assert(std::tuple_size_v<decltype(shoeItems)> == wardrobeOf(Shoes).items);
};

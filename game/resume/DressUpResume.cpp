// The dress-up's outfit as work in progress.
#include "engine/scene/Sprite.h"
#include "game/dressup/girl_DRessup.h"
#include "game/resume/Resume.h"

void girl_DRessup::keepOutfit() {
  // The outfit every visit starts in is no work to come back to.
  if (!outfitChosen) return;
  WorkInProgress w;
  w.activity = Activity::DressUp;
  w.worn = wornItems;
  resume::keep(w, this);
}

void girl_DRessup::wear(const std::array<int, kWardrobeCategories>& items) {
  for (int c = Cloth; c <= Shoes; ++c) {
    const auto kind = static_cast<WardrobeCategory>(c);
    const WardrobeCategoryInfo& info = wardrobeOf(kind);
    const int item = items[static_cast<size_t>(c - 1)];
    if (item < 1 || item > info.items) continue;
    wornOf(kind)->setTexture(pictureName(info.wornPicture, item));
    wornItems[static_cast<size_t>(c - 1)] = item;
  }
  outfitChosen = true;
}

/*
 * Builds lists of the picture files that screens will need and hands such lists to the texture
 * cache for early decoding. The builders load nothing: they mix fixed names with numbered ones
 * made by append, and many of the counts come from the design and wardrobe tables, so those lists
 * follow the tables. The dress-up shows the usual path: its init passes dressUp() to
 * prefetchForSetUp, and its onEnter passes wardrobe() to prefetchSoon.
 */
#include "game/app/ScreenPictures.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Node.h"
#include "game/app/GameScreen.h"
#include "game/app/SharedGlobals.h"
#include "game/dressup/Wardrobe.h"
#include "game/tattoo/DesignTable.h"

namespace screen_pictures {
namespace {

// What the cover particles of every screen draw with (cover_final_.plist).
constexpr const char* kCoverParticle = "particle_bubble.png";

// Both ends are included: 4 to 6 adds three names, and an end below the start adds none. The
// blanks and spelling of a pattern must match the picture files exactly.
void append(std::vector<std::string>& to, const char* pattern, int from, int to_) {
  for (int n = from; n <= to_; ++n) to.push_back(pictureName(pattern, n));
}

}  // namespace

// Nothing here looks up which continue button will show, so the pictures of all the designs and of
// the dress-up are listed.
std::vector<std::string> title() {
  std::vector<std::string> v = {"Main-Screen_Bg.png", kCoverParticle,       "Title_hrrrr.png",
                                "Play_Button.png",    "Charecter.png",      "eye-Blink.png",
                                "Gallery_Button.png", "Settings_Button.png"};
  // continueButton, one of them when there is work to come back to
  append(v, "Continue_Tattoo_%d.png", 1, kDesignCount);
  v.push_back("Continue_DressUp.png");
  return v;
}

std::vector<std::string> choice() {
  std::vector<std::string> v = {"bg.png", kCoverParticle, "clouds.png", "level_Home.png",
                                "Title.png"};
  append(v, "level_Back_View%d.png", 1, 4);
  append(v, "level_back_title%d.png", 1, 4);
  v.insert(v.end(), {"bubble.png", "btn_Home.png"});
  return v;
}

std::vector<std::string> book() {
  std::vector<std::string> v = {"Black_Bg.png", "Book_bottom_View.png"};
  append(v, "page_Tattoo_ (%d).png", 1, kDesignCount);
  v.insert(v.end(), {"Book_Front.png", "Tattoo_Selection_title.png", "Animation_butterfly.png",
                     "Next_Button.png", "btn_Home.png", "Refresh.png", kCoverParticle,
                     "video_button.png", "Book_Page.png"});
  return v;
}

// Reads the body-area flags at the moment of the call, so they must be set before; if none is 1,
// no body picture is listed.
std::vector<std::string> playArea(int design) {
  // The clamp keeps the row lookup in range: design 0 gives row 1.
  const Design& d = designRow(std::clamp(design, 1, kDesignCount));
  std::vector<std::string> v = {"Background_1.png",      "Drawing_Board.png", kCoverParticle,
                                "horigental_Bottom.png", "Animation.png",     "horigental_top.png",
                                "Hint_Hand.png"};
  // The body area as the set-up chooses it: the first of the flags that is 1.
  if (back_view == 1)
    v.insert(v.end(), {"Back_View.png", "Back_View_Ch.png"});
  else if (leg_view == 1)
    v.insert(v.end(), {"Normal_View_Charecter.png", "Leg_View_Charecter.png"});
  else if (hand_view == 1)
    v.insert(v.end(), {"Normal_View_Charecter.png", "Hand_View_Charecter.png"});
  v.push_back(d.greenGuide);
  append(v, d.outlinePartPattern, 1, d.strokeCount());
  v.insert(v.end(), {d.completeOutline, "Yellow_dote.png", "Icon-29.png", "Pencil_Draw.png",
                     "Indicator.png", "Transparent_Papper_1.png"});
  append(v, d.partPattern, 1, d.partCount());
  v.insert(v.end(), {d.outlineSheet, "Transparent_Glue_Papper.png", "towel_1.png", "arrow_use.png",
                     "Tattoo_Color_Box_ (13).png"});
  append(v, "Tattoo_Color_Box_ (%d).png", 1, 10);
  v.insert(v.end(), {"Done.png", "level-sc.png", "Bottom.png", "Top.png", "green_dote.png"});
  return v;
}

std::vector<std::string> dressUp() {
  std::vector<std::string> v = {"Backgrounds.png", "Dressup View_Objects_Panel.png",
                                "Dressup View_Button_Slide Panel.png"};
  append(v, "Cloth_%d_Button.png", 1, kWardrobeCategories);
  // All 10 + 10 + 7 + 5 + 5 = 37 panel pictures are needed at once, since the set-up makes a
  // sprite for every item, even while hidden.
  for (const WardrobeCategoryInfo& info : kWardrobe) append(v, info.panelPicture, 1, info.items);
  v.insert(v.end(),
           {"Next_Button.png", "Dressup view_Charecter_Body.png", "Dressup view_eye-Blink.png"});
  // Just item 1 of each category, which the girl wears at the start; wardrobe() lists the others.
  for (const WardrobeCategoryInfo& info : kWardrobe) append(v, info.wornPicture, 1, 1);
  v.insert(v.end(), {kCoverParticle, "level-sc.png", "video_button.png", "Camera_Flash.png",
                     "Camera_Button.png"});
  return v;
}

std::vector<std::string> gallery() {
  return {"Gallery_Bg.png",    "Gallery_Empty.png", "Next_Button.png",   "btn_Home.png",
          "Photo_Export.png",  "Photo_Remove.png",  "Photo_Restore.png", "Export_Folder.png",
          "Export_Failed.png", "Photo_Frame.png"};
}

std::vector<std::string> wardrobe() {
  std::vector<std::string> v = {"particle_heart.png"};  // the hearts of an item put on
  // Pages are the outer loop so that no category's later pages delay another's first. Page 0 gives
  // items 2 and 3 of each category; page 1 gives 4 to 6 for cloth but 4 and 5 for purses, which
  // then drop out. In all, 37 - 5 = 32 worn layers follow the heart.
  for (int page = 0; page < kMaxPagesPerCategory; ++page) {
    for (const WardrobeCategoryInfo& info : kWardrobe) {
      if (page >= info.pages) continue;
      const WardrobePage& p = info.page[static_cast<size_t>(page)];
      // Item 1 is worn from the start.
      append(v, info.wornPicture, std::max(p.firstItem, 2), p.firstItem + p.itemCount - 1);
    }
  }
  return v;
}

void prefetch(const std::vector<std::string>& names) {
  eng::Director::shared().getTextureCache().prefetch(names);
}

void prefetchSoon(eng::Node* screen, std::vector<std::string> names) {
  // The callback owns the list, because it runs after this function has returned and its parameter
  // is gone.
  screen->scheduleOnce([names = std::move(names)](float) { prefetch(names); }, 0.1f,
                       "prefetchNextScreens");
}

// Call it before the screen creates its first sprite, as the dress-up's init does; later, the
// sprites would already have asked for their pictures.
void prefetchForSetUp(const std::vector<std::string>& names) {
  eng::Director::shared().getTextureCache().prefetchForSetUp(names);
}

}  // namespace screen_pictures

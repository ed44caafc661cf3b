// The wardrobe of the dress-up: five categories, what each holds, where its items stand on the
// panel page by page, how its worn layer sits on the girl and which lock flag governs it. One
// constant table; the scene reads everything about a category from here.
#pragma once

#include <array>
#include <cstddef>

#include "engine/base/Geometry.h"
#include "game/dressup/WardrobeLocks.h"

// The open category of the dress-up; 0 while none is open. Category button k opens category k.
enum WardrobeCategory : int { None = 0, Cloth = 1, Hat = 2, Necklace = 3, Purse = 4, Shoes = 5 };

inline constexpr int kWardrobeCategories = 5;
inline constexpr int kMaxItemsPerCategory = 10;
inline constexpr int kMaxPagesPerCategory = 4;
inline constexpr int kItemsPerPage = 3;
inline constexpr int kLockMarkers = 5;

// Panel slots, design units.
namespace slot {
inline constexpr eng::Vec2 top{245.44f, 555.71f};
inline constexpr eng::Vec2 middle{188.53f, 348.06f};
inline constexpr eng::Vec2 bottom{235.46f, 135.41f};
inline constexpr eng::Vec2 single{220.00f, 348.06f};
// Four units above the top slot: the last page of purses and shoes.
inline constexpr eng::Vec2 highTop{245.44f, 559.71f};
}  // namespace slot

// A lock marker placed on a page: lockMarkers[marker] goes to the slot.
struct MarkerPlace {
  int marker;
  eng::Vec2 at;
};

// One page of a category: items firstItem .. firstItem + itemCount - 1 (numbered from 1) in
// slots[0 .. itemCount - 1], and the markers placed when the category's lock flag is 0.
struct WardrobePage {
  int firstItem;
  int itemCount;
  std::array<eng::Vec2, kItemsPerPage> slots;
  int markerCount;
  std::array<MarkerPlace, 2> markers;
};

struct WardrobeCategoryInfo {
  WardrobeCategory category;
  int items;
  // Picture patterns with one %d, the item number from 1.
  const char* panelPicture;
  const char* wornPicture;
  int wornZ;  // z-order of the worn layer and of the flying copy
  // The process-wide lock flag; 0 means its locked slots get markers.
  const int* lockFlag;
  // Member names, as the dump shows the nodes.
  const char* itemsMember;
  const char* wornMember;
  const char* flyingMember;
  int pages;
  std::array<WardrobePage, kMaxPagesPerCategory> page;
};

namespace wardrobe_detail {
inline constexpr WardrobePage kFirstPage{
    1, 3, {slot::top, slot::middle, slot::bottom}, 1, {{{0, slot::middle}}}};
inline constexpr WardrobePage kSecondPage{
    4, 3, {slot::top, slot::middle, slot::bottom}, 2, {{{1, slot::top}, {2, slot::bottom}}}};
inline constexpr WardrobePage kThirdPage{
    7, 3, {slot::top, slot::middle, slot::bottom}, 1, {{{3, slot::middle}}}};
inline constexpr WardrobePage kTenthAlone{10, 1, {slot::single}, 0, {}};
inline constexpr WardrobePage kSeventhAlone{7, 1, {slot::single}, 0, {}};
inline constexpr WardrobePage kFourthAndFifth{
    4, 2, {slot::highTop, slot::middle}, 1, {{{1, slot::top}}}};
}  // namespace wardrobe_detail

// Indexed by category - 1. The shoes panel pattern has no blank before the parenthesis; that is
// how the pictures are named.
inline constexpr std::array<WardrobeCategoryInfo, kWardrobeCategories> kWardrobe = {{
    {.category = Cloth,
     .items = 10,
     .panelPicture = "Dressup view_Panel_Objects_Cloth_1_ (%d).png",
     .wornPicture = "Dressup view_Use_Objects_Cloth_1_ (%d).png",
     .wornZ = 1,
     .lockFlag = &extern_dress_view,
     .itemsMember = "clothItems",
     .wornMember = "wornCloth",
     .flyingMember = "flyingCloth",
     .pages = 4,
     .page = {wardrobe_detail::kFirstPage, wardrobe_detail::kSecondPage,
              wardrobe_detail::kThirdPage, wardrobe_detail::kTenthAlone}},
    {.category = Hat,
     .items = 10,
     .panelPicture = "Dressup view_Panel_Objects_Hat_ (%d).png",
     .wornPicture = "Dressup view_Use_Objects_Hat_back_ (%d).png",
     .wornZ = 2,
     .lockFlag = &extern_hair_view,
     .itemsMember = "hatItems",
     .wornMember = "wornHat",
     .flyingMember = "flyingHat",
     .pages = 4,
     .page = {wardrobe_detail::kFirstPage, wardrobe_detail::kSecondPage,
              wardrobe_detail::kThirdPage, wardrobe_detail::kTenthAlone}},
    {.category = Necklace,
     .items = 7,
     .panelPicture = "Dressup view_Panel_Objects_Neckless_ (%d).png",
     .wornPicture = "Dressup view_Use_Objects_Neckless_ (%d).png",
     .wornZ = 3,
     .lockFlag = &extern_neclase_view,
     .itemsMember = "necklaceItems",
     .wornMember = "wornNecklace",
     .flyingMember = "flyingNecklace",
     .pages = 3,
     .page = {wardrobe_detail::kFirstPage, wardrobe_detail::kSecondPage,
              wardrobe_detail::kSeventhAlone}},
    {.category = Purse,
     .items = 5,
     .panelPicture = "Dressup view_Panel_Objects_perse_1_ (%d).png",
     .wornPicture = "Dressup view_Use_Objects_perse_1_ (%d).png",
     .wornZ = 5,
     .lockFlag = &extern_perse_view,
     .itemsMember = "purseItems",
     .wornMember = "wornPurse",
     .flyingMember = "flyingPurse",
     .pages = 2,
     .page = {wardrobe_detail::kFirstPage, wardrobe_detail::kFourthAndFifth}},
    {.category = Shoes,
     .items = 5,
     .panelPicture = "Dressup view_Panel_Objects_Shoes_(%d).png",
     .wornPicture = "Dressup view_Use_Objects_Shoes_ (%d).png",
     .wornZ = 4,
     .lockFlag = &extern_shoes_view,
     .itemsMember = "shoeItems",
     .wornMember = "wornShoes",
     .flyingMember = "flyingShoes",
     .pages = 2,
     .page = {wardrobe_detail::kFirstPage, wardrobe_detail::kFourthAndFifth}},
}};

// The entry of a category 1..5.
constexpr const WardrobeCategoryInfo& wardrobeOf(WardrobeCategory c) {
  return kWardrobe[c - 1];
}
constexpr bool isWardrobeCategory(int c) {
  return c >= Cloth && c <= Shoes;
}

// The slot of item n (from 1) of a category: the page that holds it decides.
constexpr eng::Vec2 itemSlot(const WardrobeCategoryInfo& info, int n) {
  for (int p = 0; p < info.pages; ++p) {
    const WardrobePage& page = info.page[p];
    if (n >= page.firstItem && n < page.firstItem + page.itemCount)
      return page.slots[n - page.firstItem];
  }
  return {};
}

namespace wardrobe_detail {
// Pages must hold every item exactly once, in order, and stay within the panel and the markers.
constexpr bool pagesCoverItems(const WardrobeCategoryInfo& info) {
  if (info.pages < 1 || info.pages > kMaxPagesPerCategory) return false;
  if (info.items < 1 || info.items > kMaxItemsPerCategory) return false;
  int next = 1;
  for (int p = 0; p < info.pages; ++p) {
    const WardrobePage& page = info.page[p];
    if (page.firstItem != next || page.itemCount < 1 || page.itemCount > kItemsPerPage)
      return false;
    if (page.markerCount < 0 || page.markerCount > static_cast<int>(page.markers.size()))
      return false;
    for (int m = 0; m < page.markerCount; ++m)
      if (page.markers[m].marker < 0 || page.markers[m].marker >= kLockMarkers) return false;
    next += page.itemCount;
  }
  return next == info.items + 1;
}
constexpr bool wellFormed() {
  int total = 0;
  for (int i = 0; i < kWardrobeCategories; ++i) {
    if (kWardrobe[i].category != i + 1 || !pagesCoverItems(kWardrobe[i])) return false;
    total += kWardrobe[i].items;
  }
  return total == 37;
}
}  // namespace wardrobe_detail

static_assert(wardrobe_detail::wellFormed(), "every category's pages must hold its items once");
static_assert(wardrobeOf(Cloth).items == 10 && wardrobeOf(Hat).items == 10 &&
              wardrobeOf(Necklace).items == 7 && wardrobeOf(Purse).items == 5 &&
              wardrobeOf(Shoes).items == 5);
static_assert(itemSlot(wardrobeOf(Purse), 4).y == 559.71f &&
              itemSlot(wardrobeOf(Shoes), 4).y == 559.71f);

#include "game/dressup/girl_DRessup.h"

#include "engine/actions/Actions.h"
#include "engine/actions/Ease.h"
#include "engine/audio/AudioEngine.h"
#include "engine/events/Touch.h"
#include "engine/scene/Sprite.h"
#include "game/app/Praise.h"
#include "game/app/ScreenPictures.h"
#include "game/gallery/Camera.h"
#include "game/screens/Exit_PopUp_Ad_View.h"

using namespace eng;

namespace {

constexpr Vec2 kBodyAt{613.83f, 365.03f};
constexpr Vec2 kOffRight{1200.00f, 365.03f};
constexpr Vec2 kNextIn{328.30f, 411.95f};
constexpr Vec2 kNextOut{328.30f, 1000.00f};  // above the screen
constexpr Vec2 kPreviousIn{328.30f, 231.25f};
constexpr Vec2 kPreviousOut{328.30f, -1000.00f};  // below the screen
constexpr Vec2 kBurstAt{608.84f, 372.02f};
// Window points, not design units: out of sight at any window size.
constexpr Vec2 kMarkerAway{2000, 2000};
// The bar's buttons are placed this many window points below their design height.
constexpr float kButtonDrop = 30;

// Category button k (index k - 1) in the bar's frame: where it rests and when it slides in.
struct CategoryButton {
  float designY;
  float restX;
  double delay;
};
constexpr std::array<CategoryButton, kWardrobeCategories> kCategoryButtons = {{
    {602.64f, 92.69f, 0.8},
    {497.81f, 71.73f, 0.9},
    {394.98f, 69.73f, 1.0},
    {290.15f, 75.72f, 1.1},
    {185.33f, 84.70f, 1.2},
}};
constexpr float kButtonStartX = -400.71f;

constexpr const char* kNavScheduleKey = "panel_touch_on";
constexpr float kNavLockSeconds = 2.0f;

// A page's items come in once the old ones have gone.
void grow(Node* item, float S) {
  item->runAction(Sequence::create({DelayTime::create(1.1), EaseBackOut(ScaleTo::create(1.0, S))}));
}
void shrink(Node* item) {
  item->stopAllActions();
  item->runAction(EaseBackIn(ScaleTo::create(1.0, 0)));
}
void arrowMove(Node* arrow, Vec2 to) {
  arrow->runAction(
      Sequence::create({DelayTime::create(0.7),
                        Spawn::create({MoveTo::create(0.5, to), RotateTo::create(0.5, 720)})}));
}
void arrowPulse(Node* arrow, float S) {
  arrow->runAction(Sequence::create(
      {ScaleTo::create(0.2, S), ScaleTo::create(0.2, 0.7f * S), ScaleTo::create(0.2, 0.8f * S)}));
}
void markerReset(Node* marker) {
  marker->setScale(0);
  marker->stopAllActions();
  marker->setPosition(kMarkerAway);
}

}  // namespace

bool girl_DRessup::init() {
  if (!Layer::init()) return false;
  startBannerTick(100);
  readWindowMetrics();
  screen_pictures::prefetchForSetUp(screen_pictures::dressUp());

  background = Sprite::create("Backgrounds.png");
  background->setPosition(winSize.width / 2, winSize.height / 2);
  background->setScale(scaleX, scaleY);
  addChild(background, 0, "background");

  objectsPanel = addPicture("Dressup View_Objects_Panel.png", -400.71f, 335.08f, "objectsPanel");
  objectsPanel->runAction(Sequence::create(
      {DelayTime::create(0.1), EaseBackOut(MoveTo::create(0.5, design(177.55f, 335.08f)))}));

  slidePanelButton =
      addPicture("Dressup View_Button_Slide Panel.png", -400.71f, 384.00f, "slidePanelButton");
  slidePanelButton->runAction(Sequence::create(
      {DelayTime::create(0.4), EaseBackOut(MoveTo::create(0.5, design(83.71f, 384.00f)))}));

  for (int k = 1; k <= kWardrobeCategories; ++k) {
    Sprite* b = Sprite::create(pictureName("Cloth_%d_Button.png", k));
    const Vec2 rest = categoryButtonRest(k);
    b->setPosition(kButtonStartX * scaleX, rest.y);
    b->setScale(scaleX, scaleY);
    slidePanelButton->addChild(b, 0, memberName("categoryButtons", k - 1));
    b->runAction(Sequence::create({DelayTime::create(kCategoryButtons[k - 1].delay),
                                   EaseBackOut(MoveTo::create(0.5, rest))}));
    categoryButtons[k - 1] = b;
  }

  // Items keep their slots for the life of the scene; scale 0 hides them (an empty box).
  for (const WardrobeCategoryInfo& info : kWardrobe) {
    auto items = itemsOf(info.category);
    for (int n = 1; n <= info.items; ++n) {
      const Vec2 at = itemSlot(info, n);
      Sprite* s = Sprite::create(pictureName(info.panelPicture, n));
      s->setPosition(design(at.x, at.y));
      s->setScale(0);
      addChild(s, 0, memberName(info.itemsMember, n - 1));
      items[n - 1] = s;
    }
  }

  nextButton = Sprite::create("Next_Button.png");
  nextButton->setPosition(design(kNextOut.x, kNextOut.y));
  nextButton->setScale(0.8f * scaleX, 0.8f * scaleY);
  addChild(nextButton, 0, "nextButton");
  previousButton = Sprite::create("Next_Button.png");
  previousButton->setFlippedX(true);
  previousButton->setPosition(design(kPreviousOut.x, kPreviousOut.y));
  previousButton->setScale(0.8f * scaleX, 0.8f * scaleY);
  addChild(previousButton, 0, "previousButton");

  body = addPicture("Dressup view_Charecter_Body.png", kBodyAt.x, kBodyAt.y, "body");
  eyeBlink = addPicture("Dressup view_eye-Blink.png", kBodyAt.x, kBodyAt.y, "eyeBlink");
  eyeBlink->runAction(RepeatForever::create(Blink::create(2.0, 2)));

  // The worn layers are full-figure overlays that rest exactly on the body; every visit starts
  // with item 1 of each category.
  for (const WardrobeCategoryInfo& info : kWardrobe)
    wornOf(info.category) = addPicture(pictureName(info.wornPicture, 1), kBodyAt.x, kBodyAt.y,
                                       info.wornMember, info.wornZ);
  for (const WardrobeCategoryInfo& info : kWardrobe) {
    const Vec2 at = info.category == Cloth ? kBodyAt : kOffRight;
    flyingOf(info.category) =
        addPicture(pictureName(info.wornPicture, 1), at.x, at.y, info.flyingMember, info.wornZ);
  }

  coverParticles = ParticleSystem::create("cover_final_.plist");
  coverParticles->setPosition(design(645.78f, 312.12f));
  coverParticles->setScale(scaleX, scaleY);
  addChild(coverParticles, 20, "coverParticles");

  homeButton = addPicture("level-sc.png", 2000.00f, 624.00f, "homeButton");
  homeButton->runAction(EaseBackOut(MoveTo::create(0.5, design(947.29f, 596.65f))));
  homeButton->runAction(RepeatForever::create(
      Sequence::create({RotateTo::create(0.5, 10), RotateTo::create(0.5, -10)})));

  for (int i = 0; i < kLockMarkers; ++i) {
    Sprite* m = Sprite::create("video_button.png");
    m->setPosition(kMarkerAway);
    m->setScale(0);
    m->setVisible(false);
    addChild(m, 0, memberName("lockMarkers", i));
    lockMarkers[i] = m;
  }
  // The keepsake camera, at the foot of the wall, clear of the wardrobe, the girl and home.
  addCameraButton(this, 945, 85, [this] { return photoLeavesOut(); });
  listenForTouchesAndKeys();
  return true;
}

void girl_DRessup::onEnter() {
  GameScreen::onEnter();
  screen_pictures::prefetchSoon(this, screen_pictures::wardrobe());
}

std::vector<Node*> girl_DRessup::photoLeavesOut() {
  // The girl as she is dressed: no panels, buttons, arrows, items in flight or sparkles, and her
  // eyes open (a blink's closed eyes would be kept for good).
  std::vector<Node*> out = {objectsPanel, slidePanelButton, nextButton,           previousButton,
                            homeButton,   coverParticles,   dressParticles.get(), eyeBlink};
  for (const WardrobeCategoryInfo& info : kWardrobe) {
    for (Sprite* item : itemsOf(info.category)) out.push_back(item);
    out.push_back(flyingOf(info.category));
  }
  for (Sprite* marker : lockMarkers) out.push_back(marker);
  return out;
}

Vec2 girl_DRessup::categoryButtonRest(int k) const {
  const CategoryButton& b = kCategoryButtons[k - 1];
  return {b.restX * scaleX, b.designY * scaleY - kButtonDrop};
}

std::span<Sprite*> girl_DRessup::itemsOf(WardrobeCategory c) {
  switch (c) {
    case Cloth:
      return clothItems;
    case Hat:
      return hatItems;
    case Necklace:
      return necklaceItems;
    case Purse:
      return purseItems;
    case Shoes:
      return shoeItems;
    case None:
      break;
  }
  return {};
}

// For a category 1..5; callers never pass None.
Sprite*& girl_DRessup::wornOf(WardrobeCategory c) {
  switch (c) {
    case Hat:
      return wornHat;
    case Necklace:
      return wornNecklace;
    case Purse:
      return wornPurse;
    case Shoes:
      return wornShoes;
    default:
      return wornCloth;
  }
}

Sprite*& girl_DRessup::flyingOf(WardrobeCategory c) {
  switch (c) {
    case Hat:
      return flyingHat;
    case Necklace:
      return flyingNecklace;
    case Purse:
      return flyingPurse;
    case Shoes:
      return flyingShoes;
    default:
      return flyingCloth;
  }
}

bool girl_DRessup::onTouchDown(Touch* touch) {
  const Vec2 p = touchPoint(touch);
  if (navLock == 0) {
    // The category buttons live in the bar's frame: the touch is brought into that frame, so a
    // button answers where it is drawn.
    const Vec2 inBar = slidePanelButton->convertToNodeSpace(touch->getLocation());
    for (int k = 1; k <= kWardrobeCategories; ++k)
      if (categoryButtons[k - 1]->getBoundingBox().containsPoint(inBar)) categoryPress(k);
    if (nextButton->getBoundingBox().containsPoint(p))
      nextPress();
    else if (previousButton->getBoundingBox().containsPoint(p))
      previousPress();
  }

  // Items answer whatever the lock: every item with a box (shown, or still shrinking) can be
  // chosen. Hidden items are at scale 0 and have an empty box.
  auto hit = [&p](const Sprite* s) { return s->getBoundingBox().containsPoint(p); };
  auto chosen = [&]() -> std::pair<WardrobeCategory, int> {
    for (int i = 0; i < 10; ++i) {
      if (hit(clothItems[i])) return {Cloth, i + 1};
      if (hit(hatItems[i])) return {Hat, i + 1};
    }
    for (int i = 0; i < 7; ++i)
      if (hit(necklaceItems[i])) return {Necklace, i + 1};
    for (int i = 0; i < 5; ++i) {
      if (hit(purseItems[i])) return {Purse, i + 1};
      if (hit(shoeItems[i])) return {Shoes, i + 1};
    }
    return {None, 0};
  }();
  if (chosen.first != None) {
    choose(chosen.first, chosen.second);
    return true;
  }
  if (hit(homeButton)) homePress();
  return true;
}

void girl_DRessup::onKeyRelease() {
  Exit_PopUp_Ad_View::openOver(this);
}

void girl_DRessup::homePress() {
  playEffectOnce(kClickSound);
  Exit_PopUp_Ad_View::openOver(this);
}

void girl_DRessup::panel_touch_on(float) {
  navLock = 0;
}

void girl_DRessup::showPage(WardrobeCategory c, int pageIndex) {
  const WardrobeCategoryInfo& info = wardrobeOf(c);
  const WardrobePage& shown = info.page[pageIndex];
  auto items = itemsOf(c);
  for (int n = shown.firstItem; n < shown.firstItem + shown.itemCount; ++n)
    grow(items[n - 1], meanScale());
  if (*info.lockFlag != 0) return;
  for (int m = 0; m < shown.markerCount; ++m) {
    Sprite* marker = lockMarkers[shown.markers[m].marker];
    marker->setPosition(design(shown.markers[m].at.x, shown.markers[m].at.y));
    marker->runAction(
        Sequence::create({DelayTime::create(0.5), EaseBackIn(ScaleTo::create(1.0, meanScale()))}));
  }
}

void girl_DRessup::categoryPress(int k) {
  const float S = meanScale();
  Sprite* button = categoryButtons[k - 1];
  button->stopAllActions();
  button->setRotation(0);
  // A press during the entry animation stops the button's slide; it takes its place at once
  // instead of staying where the slide was cut off.
  button->setPosition(categoryButtonRest(k));
  button->runAction(Sequence::create({ScaleTo::create(0.5, 0.8f * S), ScaleTo::create(0.5, S)}));
  AudioEngine::shared().stopAllEffects();
  playEffectOnce("Button_Click.mp3");
  navLock = 1;
  nextButton->stopAllActions();
  previousButton->stopAllActions();
  arrowMove(nextButton, design(kNextIn.x, kNextIn.y));
  arrowMove(previousButton, design(kPreviousOut.x, kPreviousOut.y));
  scheduleOnce([this](float dt) { panel_touch_on(dt); }, kNavLockSeconds, kNavScheduleKey);
  category = k;
  page = 0;
  for (Sprite* m : lockMarkers) markerReset(m);
  for (const WardrobeCategoryInfo& info : kWardrobe)
    for (Sprite* item : itemsOf(info.category)) shrink(item);
  showPage(static_cast<WardrobeCategory>(k), 0);
}

// What both page arrows do first: lock the panel for a while, pulse the pressed arrow, sound.
void girl_DRessup::beginPageTurn(Sprite* pressedArrow) {
  navLock = 1;
  nextButton->stopAllActions();
  previousButton->stopAllActions();
  arrowPulse(pressedArrow, meanScale());
  AudioEngine::shared().stopAllEffects();
  playEffectOnce("change2_2.mp3");
  scheduleOnce([this](float dt) { panel_touch_on(dt); }, kNavLockSeconds, kNavScheduleKey);
  for (Sprite* m : lockMarkers) markerReset(m);
}

void girl_DRessup::nextPress() {
  beginPageTurn(nextButton);
  if (!isWardrobeCategory(category)) return;
  const auto c = static_cast<WardrobeCategory>(category);
  const WardrobeCategoryInfo& info = wardrobeOf(c);
  // The arrow leaves the screen on the last page, so this holds; it is kept so that page never
  // leaves the category's pages.
  if (page + 1 >= info.pages) return;
  ++page;
  for (Sprite* item : itemsOf(c)) shrink(item);
  if (page == 1) arrowMove(previousButton, design(kPreviousIn.x, kPreviousIn.y));
  if (page == info.pages - 1) arrowMove(nextButton, design(kNextOut.x, kNextOut.y));
  showPage(c, page);
}

void girl_DRessup::previousPress() {
  beginPageTurn(previousButton);
  if (!isWardrobeCategory(category)) return;
  const auto c = static_cast<WardrobeCategory>(category);
  const WardrobeCategoryInfo& info = wardrobeOf(c);
  if (page <= 0) return;  // as above: the arrow is away on page 0
  --page;
  for (Sprite* item : itemsOf(c)) shrink(item);
  if (page == info.pages - 2) arrowMove(nextButton, design(kNextIn.x, kNextIn.y));
  if (page == 0) arrowMove(previousButton, design(kPreviousOut.x, kPreviousOut.y));
  showPage(c, page);
}

void girl_DRessup::choose(WardrobeCategory c, int n) {
  chosenItem = n;
  AudioEngine::shared().stopAllEffects();
  playEffectOnce("coloring_selected.mp3");
  const float S = meanScale();
  Sprite* copy = flyingOf(c);
  copy->stopAllActions();
  copy->setVisible(true);
  copy->setTexture(pictureName(wardrobeOf(c).wornPicture, n));
  copy->setPosition(itemsOf(c)[n - 1]->getPosition());
  copy->setScale(0);
  const Vec2 onBody = design(kBodyAt.x, kBodyAt.y);
  std::vector<FiniteTimeAction*> flight;
  if (c == Necklace)
    flight = {ScaleTo::create(0.5, S), MoveTo::create(0.5, onBody)};
  else
    flight = {ScaleTo::create(0.5, 0.5f * S), MoveTo::create(0.5, onBody), ScaleTo::create(0.5, S)};
  // The flight carries its own category and item: a choice in another category meanwhile (or a
  // category opened meanwhile) must not change what this one lands as.
  flight.push_back(CallFunc::create([this, c, n] { texture_change(c, n); }));
  copy->runAction(Sequence::create(flight));
}

void girl_DRessup::texture_change(WardrobeCategory worn, int item) {
  // The burst removes itself when its last particle has gone (its definition says so).
  ParticleSystem* burst = ParticleSystem::create("dress_final.plist");
  burst->setPosition(design(kBurstAt.x, kBurstAt.y));
  burst->setScale(scaleX, scaleY);
  addChild(burst, 20, "dressParticles");
  dressParticles = burst;
  AudioEngine::shared().stopAllEffects();
  sound_method(0);
  if (!isWardrobeCategory(worn)) return;
  const WardrobeCategoryInfo& info = wardrobeOf(worn);
  flyingOf(worn)->setVisible(false);
  // Only a picture the category has: any other number would leave the girl without the garment.
  if (item < 1 || item > info.items) return;
  wornOf(worn)->setTexture(pictureName(info.wornPicture, item));
  wornItems[static_cast<size_t>(worn - 1)] = item;
  outfitChosen = true;
  keepOutfit();
}

void girl_DRessup::sound_method(float) {
  playPraise();
}

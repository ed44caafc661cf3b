#include "game/screens/Level_Screen.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "game/ads/Promolux.h"
#include "game/app/ScreenPictures.h"
#include "game/app/SharedGlobals.h"
#include "game/dressup/girl_DRessup.h"
#include "game/screens/Level_screen_book.h"
#include "game/screens/Main_Screen.h"

using namespace eng;

namespace {

struct Choice {
  Vec2 buttonPosition;
  bool dressUp;
  int backView, handView, legView;  // the body-area flags a tattoo choice writes
};

// Button index i shows picture i + 1.
constexpr std::array<Choice, 4> kChoices = {{
    {{638.79f, 481.84f}, false, 1, 0, 0},  // back
    {{396.19f, 477.85f}, true, 0, 0, 0},   // dress-up
    {{420.15f, 191.32f}, false, 0, 1, 0},  // hand
    {{645.78f, 185.33f}, false, 0, 0, 1},  // leg
}};

// Title i shows picture i + 1 and hangs above a button: 1 over the back, 2 over the leg, 3 over
// the hand, 4 over the dress-up.
constexpr std::array<Vec2, 4> kTitles = {
    {{632.80f, 628.60f}, {632.80f, 348.06f}, {399.19f, 348.06f}, {399.19f, 628.60f}}};

constexpr std::array<Vec2, 4> kBubbles = {
    {{848.45f, 440.91f}, {807.52f, 228.26f}, {221.48f, 356.05f}, {103.67f, 59.53f}}};

}  // namespace

bool Level_Screen::init() {
  if (!Layer::init()) return false;
  startBannerTick(200);
  readWindowMetrics();
  screen_pictures::prefetchForSetUp(screen_pictures::choice());

  background = addBackground("bg.png");
  coverParticles = addCoverParticles(20);

  clouds = addPicture("clouds.png", 865.42f, 562.71f, "clouds");
  homePicture = addPicture("level_Home.png", 519.99f, 386.00f, "homePicture");
  title = addPicture("Title.png", 522.98f, 658.55f, "title");
  title->runAction(RepeatForever::create(
      Sequence::create({FadeTo::create(0.5, 100), FadeTo::create(0.5, 255)})));

  for (int i = 0; i < 4; ++i) {
    const Vec2 at = kChoices[i].buttonPosition;
    viewButtons[i] = addPicture(pictureName("level_Back_View%d.png", i + 1), at.x, at.y,
                                memberName("viewButtons", i));
  }
  // Each title hangs from its top edge and swings about the horizontal axis.
  for (int i = 0; i < 4; ++i) {
    viewTitles[i] = addPicture(pictureName("level_back_title%d.png", i + 1), kTitles[i].x,
                               kTitles[i].y, memberName("viewTitles", i));
    viewTitles[i]->setAnchorPoint({0.5f, 1.0f});
    viewTitles[i]->runAction(RepeatForever::create(Sequence::create(
        {RotateTo3D::create(1.0, {10, 0, 0}), RotateTo3D::create(1.0, {-10, 0, 0})})));
  }
  for (int i = 0; i < 4; ++i) {
    bubbles[i] = addPicture("bubble.png", kBubbles[i].x, kBubbles[i].y, memberName("bubbles", i));
    bubbles[i]->runAction(RepeatForever::create(Sequence::create(
        {RotateTo3D::create(1.0, {0, 0, 5}), RotateTo3D::create(1.0, {0, 0, -5})})));
  }

  homeButton = addPicture("btn_Home.png", 55.75f, 49.55f, "homeButton", 0, 0.8f);
  homeButton->runAction(RepeatForever::create(
      Sequence::create({RotateTo::create(0.5, 10), RotateTo::create(0.5, -10)})));

  listenForTouchesAndKeys();
  return true;
}

void Level_Screen::onEnter() {
  GameScreen::onEnter();
  // Three of the four choices open the book; what the budget leaves goes to the dress-up.
  std::vector<std::string> next = screen_pictures::book();
  for (std::string& name : screen_pictures::dressUp()) next.push_back(std::move(name));
  screen_pictures::prefetchSoon(this, std::move(next));
}

bool Level_Screen::onTouchDown(Touch* touch) {
  const Vec2 p = touchPoint(touch);
  if (homeButton->getBoundingBox().containsPoint(p)) {
    playEffectOnce(kClickSound);
    Director::shared().replaceScene(Main_Screen::createScene());
  }
  // Every choice whose picture holds the point acts; the last replacement of the scene wins.
  for (int i = 0; i < 4; ++i)
    if (viewButtons[i]->getBoundingBox().containsPoint(p)) choose(i);
  return true;
}

void Level_Screen::choose(int index) {
  const Choice& c = kChoices[index];
  playEffectOnce("magic_wand_success.mp3");
  if (c.dressUp) {
    Promolux::hideRectangleBanner();
    Promolux::showBannerAdsTop();
    Promolux::showInterstitialAds();
    Director::shared().replaceScene(girl_DRessup::createScene());
    return;
  }
  back_view = c.backView;
  hand_view = c.handView;
  leg_view = c.legView;
  Director::shared().replaceScene(Level_screen_book::createScene());
}

void Level_Screen::onTouchMove(Touch* touch) {
  if (homeButton->getBoundingBox().containsPoint(touchPoint(touch))) {
    playEffectOnce(kClickSound);
    Director::shared().replaceScene(Main_Screen::createScene());
  }
}

void Level_Screen::onKeyRelease() {
  Director::shared().replaceScene(Main_Screen::createScene());
}

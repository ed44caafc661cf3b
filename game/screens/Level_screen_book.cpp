#include "game/screens/Level_screen_book.h"

#include "engine/actions/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "game/ads/Promolux.h"
#include "game/app/ScreenPictures.h"
#include "game/app/SharedGlobals.h"
#include "game/screens/Level_Screen.h"
#include "game/screens/Main_Screen.h"
#include "game/tattoo/PlayAreas.h"

using namespace eng;

namespace {

// A page's opacity carries its state: 255 unturned, 254 turned.
constexpr uint8_t kUnturned = 255;
constexpr uint8_t kTurned = 254;

// Half a turn about the vertical axis, hinged near the left edge: over to the left like a book.
RotateTo3D* swingOver() {
  return RotateTo3D::create(0.5, {0, -180, 0});
}

}  // namespace

bool Level_screen_book::init() {
  if (!Layer::init()) return false;
  startBannerTick(300);
  readWindowMetrics();
  screen_pictures::prefetchForSetUp(screen_pictures::book());

  auto book = [this](const std::string& picture, Vec2 at, const std::string& name) {
    Sprite* s = Sprite::create(picture);
    s->setPosition(design(at.x, at.y));
    s->setScale(0.8f * scaleX, 0.8f * scaleY);
    s->setAnchorPoint({0.1f, 0.5f});
    addChild(s, 0, name);
    return s;
  };

  background = addBackground("Black_Bg.png");

  bookBase = book("Book_bottom_View.png", {576.89f, 397.98f}, "bookBase");
  for (int i = 0; i < kPages; ++i)
    pages[i] = book(pictureName("page_Tattoo_ (%d).png", i + 1), {579.89f, 406.96f},
                    memberName("pages", i));
  pages[0]->setLocalZOrder(pages.back()->getLocalZOrder() + 1);

  cover = book("Book_Front.png", {576.89f, 397.98f}, "cover");
  // Set after page 0's, so the cover draws above it.
  cover->setLocalZOrder(pages.back()->getLocalZOrder() + 1);
  cover->runAction(Sequence::create(
      {DelayTime::create(0.5), swingOver(), CallFunc::create([this] { manage_var(); })}));

  // The title and the butterfly are the cover's children: they turn with it.
  selectionTitle = Sprite::create("Tattoo_Selection_title.png");
  selectionTitle->setPosition(design(263.41f, 524.77f));
  selectionTitle->setScale(scaleX, scaleY);
  cover->addChild(selectionTitle, 0, "selectionTitle");
  selectionTitle->runAction(FadeOut(0.7));

  butterfly = Sprite::create("Animation_butterfly.png");
  butterfly->setPosition(design(240.45f, 283.17f));
  butterfly->setScale(scaleX, scaleY);
  cover->addChild(butterfly, 0, "butterfly");
  butterfly->runAction(FadeOut(0.7));

  nextButton = addPicture("Next_Button.png", 883.39f, 75.51f, "nextButton", 0, 0.8f);
  homeButton = addPicture("btn_Home.png", 55.75f, 49.55f, "homeButton", 0, 0.8f);
  homeButton->runAction(RepeatForever::create(
      Sequence::create({RotateTo::create(0.5, -10), RotateTo::create(0.5, 10)})));

  // Out of the window and at scale 0 (an empty box) until the last page has turned.
  refreshButton = Sprite::create("Refresh.png");
  refreshButton->setPosition(2000 * scaleX, 49.55f * scaleY);
  refreshButton->setScale(0);
  addChild(refreshButton, 0, "refreshButton");
  refreshButton->runAction(RepeatForever::create(
      Sequence::create({RotateTo::create(0.5, 10), RotateTo::create(0.5, -10)})));

  coverParticles = addCoverParticles(20);

  lockMarker = Sprite::create("video_button.png");
  lockMarker->setPosition(design(763.59f, 413.95f));
  lockMarker->setScale(0);
  addChild(lockMarker, pages.back()->getLocalZOrder() + 10, "lockMarker");
  // Every design is free: the lock marker never shows.
  if (extern_book_free == 1) {
    lockMarker->setOpacity(0);
    lockMarker->setPosition(200000, 200000);
  }

  // The blank back every turned page shows: decoded now rather than in the middle of the first
  // page's swing.
  Director::shared().getTextureCache().addImage("Book_Page.png");

  listenForTouchesAndKeys();
  bookState = 1;
  return true;
}

void Level_screen_book::onEnter() {
  GameScreen::onEnter();
  // The first page shows as the cover opens.
  screen_pictures::prefetchSoon(this, screen_pictures::playArea(1));
}

void Level_screen_book::manage_var() {
  if (bookState == 1) bookState = 2;
  turning = 0;
  if (pageIndex >= 1 && pageIndex < kPages) {
    Sprite* turned = pages[pageIndex - 1];
    turned->setTexture("Book_Page.png");
    turned->setPosition(turned->getPosition() - Vec2(10, 10));
    turned->setOpacity(kTurned);
  } else if (pageIndex == kPages) {
    pages.back()->setOpacity(kTurned);
    pages.back()->setTexture("Book_Page.png");
    pageIndex = kPages + 1;
  }
}

bool Level_screen_book::onTouchDown(Touch* touch) {
  const Vec2 p = touchPoint(touch);
  if (bookState != 2) return true;

  if (turning == 0 && nextButton->getBoundingBox().containsPoint(p) && pageIndex >= 0 &&
      pageIndex < kPages)
    turnPage();

  if (turning == 0) {
    for (int i = 0; i < kPages; ++i) {
      if (pages[i]->getOpacity() == kUnturned && pages[i]->getBoundingBox().containsPoint(p)) {
        openDesign(i);
        return true;
      }
    }
  }

  if (homeButton->getBoundingBox().containsPoint(p)) {
    AudioEngine::shared().stopAllEffects();
    playEffectOnce(kClickSound);
    Director::shared().replaceScene(Main_Screen::createScene());
  } else if (refreshButton->getBoundingBox().containsPoint(p)) {
    AudioEngine::shared().stopAllEffects();
    playEffectOnce(kClickSound);
    Director::shared().replaceScene(Level_screen_book::createScene());
  }
  return true;
}

void Level_screen_book::turnPage() {
  AudioEngine::shared().stopAllEffects();
  playEffectOnce("page_turn_sound_fina.mp3");
  const int k = pageIndex;
  turning = 1;
  // The page under this one shows as it turns: its design comes next.
  if (k + 1 < kPages) screen_pictures::prefetch(screen_pictures::playArea(k + 2));
  pageIndex = k + 1;
  if (k == kPages - 1) {
    // The last page: the next button leaves, the refresh button grows in its place.
    nextButton->runAction(MoveTo::create(1.0, nextButton->getPosition() - Vec2(0, 400 * scaleY)));
    refreshButton->setPosition(design(165.57f, 49.55f));
    refreshButton->runAction(ScaleTo::create(1.0, 0.8f * meanScale()));
  }
  // Turned pages draw above the opened cover, the latest above the earlier; the next page rises
  // above the remaining stack.
  pages[k]->setLocalZOrder(cover->getLocalZOrder() + 1);
  if (k + 1 < kPages) pages[k + 1]->setLocalZOrder(pages.back()->getLocalZOrder() + 1);
  pages[k]->runAction(Sequence::create(
      {DelayTime::create(0.1), swingOver(), CallFunc::create([this] { manage_var(); })}));
}

void Level_screen_book::openDesign(int page) {
  openPlayArea(page + 1);
}

void Level_screen_book::onKeyRelease() {
  Director::shared().replaceScene(Level_Screen::createScene());
}

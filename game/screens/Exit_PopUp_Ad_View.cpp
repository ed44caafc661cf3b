#include "game/screens/Exit_PopUp_Ad_View.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/HostServices.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/scene/Sprite.h"
#include "game/ads/Promolux.h"
#include "game/app/SharedGlobals.h"
#include "game/grownups/Parental_Gate.h"
#include "game/resume/Resume.h"
#include "game/screens/Level_Screen.h"

using namespace eng;
using Type = Button::TouchEventType;

void Exit_PopUp_Ad_View::openOver(Layer* screen) {
  if (open_check != 0) return;
  AudioEngine::shared().pauseAllEffects();
  AudioEngine::shared().pauseMusic();
  Director::shared().pause();
  if (Exit_PopUp_Ad_View* popup = create()) screen->addChild(popup, 100, "Exit_PopUp_Ad_View");
}

bool Exit_PopUp_Ad_View::init() {
  if (!Layer::init()) return false;
  open_check = 1;
  grace.start();
  readWindowMetrics();
  Promolux::hideBannerAds();
  Promolux::showRectangleBanner(Promolux::kRectangleBannerPopup);

  auto button = [this](const char* picture, Vec2 at, const char* name) {
    Button* b = Button::create(picture, picture, "");
    b->setPosition(at);
    addChild(b, 0, name);
    return b;
  };
  // The backdrop covers the whole window: a button swallows the touches that land on it, so the
  // screen below hears none while the popup is up.
  backdropButton =
      button("trans-bg_new.png", {winSize.width / 2, winSize.height / 2}, "backdropButton");
  panel = Sprite::create("Pop_Exit_Panel.png");
  panel->setPosition(383.00f * scaleX + 90, 323.00f * scaleY - 200);
  panel->setScale(scaleX, scaleY);
  addChild(panel, 0, "panel");
  yesButton = button("YES.png", {800 * scaleX + 150, 600 * scaleY}, "yesButton");
  noButton = button("NO.png", {800 * scaleX + 150, 450 * scaleY}, "noButton");
  // A more-apps button that leads nowhere would be a dead end: only where the host has the page.
  if (eng::HostServices::current().hasMoreAppsPage())
    moreButton = button("more_games.png", {800 * scaleX + 150, 300 * scaleY}, "moreButton");

  backdropButton->addTouchEventListener([this](Ref* s, Type t) { touchEvent(s, t); });
  yesButton->addTouchEventListener([this](Ref* s, Type t) { Yes_touchEvent(s, t); });
  noButton->addTouchEventListener([this](Ref* s, Type t) { No_touchEvent(s, t); });
  if (moreButton)
    moreButton->addTouchEventListener([this](Ref* s, Type t) { More_touchEvent(s, t); });

  // The backdrop covers exactly the window, but a touch can land past its edge (a host's or a
  // test's, or a finger that the host does not clip): the layer itself, which hears after its
  // buttons, takes every touch that is left while the popup is up, wherever it lands.
  auto* rest = EventListenerTouchOneByOne::create();
  rest->setSwallowTouches(true);
  rest->onTouchBegan = [this](Touch*, Event*) { return isRunning() && !dismissed; };
  Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(rest, this);
  return true;
}

void Exit_PopUp_Ad_View::touchEvent(Ref*, Type) {}

void Exit_PopUp_Ad_View::Yes_touchEvent(Ref*, Type type) {
  if (type != Type::Began || !grace.isOver()) return;
  open_check = 0;
  // The child leaves the activity: its work is not taken up again.
  resume::forget();
  AudioEngine::shared().stopAllEffects();
  Director::shared().resume();
  Promolux::showBannerAdsTop();
  Promolux::hideRectangleBanner();
  AudioEngine::shared().resumeAllEffects();
  AudioEngine::shared().resumeMusic();
  Director::shared().replaceScene(Level_Screen::createScene());
}

void Exit_PopUp_Ad_View::No_touchEvent(Ref*, Type type) {
  if (type != Type::Began || !grace.isOver()) return;
  open_check = 0;
  AudioEngine::shared().resumeAllEffects();
  AudioEngine::shared().resumeMusic();
  Director::shared().resume();
  Promolux::hideRectangleBanner();
  Promolux::showBannerAdsTop();
  // The popup stays, out of sight and out of reach, until its screen goes.
  dismissed = true;
  const Vec2 away{10000, 10000};
  for (Node* n :
       {static_cast<Node*>(backdropButton), static_cast<Node*>(yesButton),
        static_cast<Node*>(noButton), static_cast<Node*>(moreButton), static_cast<Node*>(panel)})
    if (n) n->setPosition(away);
}

void Exit_PopUp_Ad_View::More_touchEvent(Ref*, Type type) {
  if (type != Type::Began || !grace.isOver()) return;
  // Another app's page leaves this one: a grown-up's step, behind the gate (over the popup, on
  // the screen it lies on).
  Parental_Gate::openOver(dynamic_cast<Layer*>(getParent()), [] { Promolux::showMoreApps(); });
}

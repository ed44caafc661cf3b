#include "game/grownups/Settings_View.h"

#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/scene/Sprite.h"
#include "game/grownups/SoundSettings.h"

using namespace eng;

namespace {

// As the leave popup: over the screen, below a parental gate.
constexpr int kViewZ = 100;
constexpr const char* kName = "Settings_View";

constexpr Vec2 kPanelAt{512, 384};  // the panel's 620 x 420 at the window's centre
constexpr Vec2 kMusicAt{392, 384};
constexpr Vec2 kEffectsAt{632, 384};
constexpr Vec2 kCloseAt{800, 572};  // on the panel's top-right corner, as the gate's

const char* musicPicture(bool on) {
  return on ? "Toggle_Music_On.png" : "Toggle_Music_Off.png";
}
const char* effectsPicture(bool on) {
  return on ? "Toggle_Effects_On.png" : "Toggle_Effects_Off.png";
}

}  // namespace

void Settings_View::openOver(Layer* screen) {
  if (!screen || screen->getChildByName(kName)) return;
  Director& director = Director::shared();
  const bool paused = director.isPaused();
  Settings_View* view = create();
  if (!view) return;
  view->wasPaused = paused;
  director.pause();
  screen->addChild(view, kViewZ, kName);
}

bool Settings_View::init() {
  if (!Layer::init()) return false;
  readWindowMetrics();
  grace.start();
  backdrop = addPicture("trans-bg_new.png", 512, 384, "backdrop");
  panel = addPicture("Settings_Panel.png", kPanelAt.x, kPanelAt.y, "panel");
  musicToggle = addPicture(musicPicture(true), kMusicAt.x, kMusicAt.y, "musicToggle");
  effectsToggle = addPicture(effectsPicture(true), kEffectsAt.x, kEffectsAt.y, "effectsToggle");
  closeButton = addPicture("Gate_Close.png", kCloseAt.x, kCloseAt.y, "closeButton");
  showSettings();

  // Every touch and key is the view's while it shows; the title's back key would end the game.
  auto& dispatcher = Director::shared().getEventDispatcher();
  auto* touches = EventListenerTouchOneByOne::create();
  touches->setSwallowTouches(true);
  touches->onTouchBegan = [this](Touch* t, Event*) { return onViewTouch(t); };
  dispatcher.addEventListenerWithSceneGraphPriority(touches, this);
  auto* keys = EventListenerKeyboard::create();
  keys->onKeyReleased = [this](KeyCode, Event* e) {
    e->stopPropagation();
    close();
  };
  dispatcher.addEventListenerWithSceneGraphPriority(keys, this);
  return true;
}

std::vector<std::pair<std::string, int>> Settings_View::debugState() const {
  const SoundSettings s = SoundSettings::current();
  return {{"settings.music", s.music ? 1 : 0}, {"settings.effects", s.effects ? 1 : 0}};
}

void Settings_View::showSettings() {
  const SoundSettings s = SoundSettings::current();
  musicToggle->setTexture(musicPicture(s.music));
  effectsToggle->setTexture(effectsPicture(s.effects));
}

bool Settings_View::onViewTouch(Touch* touch) {
  if (!isRunning()) return false;
  if (!grace.isOver()) return true;
  const Vec2 p = touchPoint(touch);
  auto hit = [&](const Sprite* s) { return s->getBoundingBox().containsPoint(p); };
  if (hit(closeButton)) {
    playEffectOnce(kClickSound);
    close();
    return true;
  }
  const bool music = hit(musicToggle), effects = hit(effectsToggle);
  if (!music && !effects) return true;
  SoundSettings s = SoundSettings::current();
  if (music) s.music = !s.music;
  if (effects) s.effects = !s.effects;
  s.apply();
  showSettings();
  // After the flip: effects switched off make no click, effects switched on are heard at once.
  playEffectOnce(kClickSound);
  s.save();
  return true;
}

void Settings_View::close() {
  RefPtr<Settings_View> keep(this);  // removing it from the screen lets go of it
  if (!wasPaused) Director::shared().resume();
  removeFromParent();
}

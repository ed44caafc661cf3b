/*
 * Common set-up steps for the screens, which keep their layout in a 1024 by 768 design space.
 * readWindowMetrics has to run first: the placing helpers multiply by the scale pair, and while it
 * is still 0 a picture lands at the origin with no size. The banner tick and the input listeners
 * are tied to the layer itself, and the free functions at the end hold no state.
 */
#include "game/app/GameScreen.h"

#include "engine/actions/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "game/ads/Promolux.h"
#include "game/app/AppShell.h"

void GameScreen::readWindowMetrics() {
  winSize = eng::Director::shared().getWinSize();
  scaleX = winSize.width * (1.0f / 1024);
  scaleY = winSize.height / 768;
}

// The direct call is needed because the repeated sequence waits a second before its first one. A
// height that is not usable yet is simply asked for again on the next tick.
void GameScreen::startBannerTick(int tag) {
  AppShell::GetBannerHeight(this);
  runAction(eng::RepeatForever::create(
      eng::Sequence::create({eng::DelayTime::create(1.0),
                             eng::CallFunc::create([this] { AppShell::GetBannerHeight(this); })})));
  setTag(tag);
  Promolux::hideRectangleBanner();
  Promolux::showBannerAdsTop();
}

void GameScreen::listenForTouchesAndKeys() {
  auto& dispatcher = eng::Director::shared().getEventDispatcher();
  auto* touches = eng::EventListenerTouchOneByOne::create();
  touches->setSwallowTouches(false);
  touches->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return onTouchDown(t); };
  touches->onTouchMoved = [this](eng::Touch* t, eng::Event*) { onTouchMove(t); };
  touches->onTouchEnded = [this](eng::Touch* t, eng::Event*) { onTouchUp(t); };
  // A cancelled touch ends like a lifted finger, so a drag the system interrupts does not stay
  // open.
  touches->onTouchCancelled = [this](eng::Touch* t, eng::Event*) { onTouchUp(t); };
  dispatcher.addEventListenerWithSceneGraphPriority(touches, this);
  auto* keys = eng::EventListenerKeyboard::create();
  keys->onKeyReleased = [this](eng::KeyCode, eng::Event*) { onKeyRelease(); };
  dispatcher.addEventListenerWithSceneGraphPriority(keys, this);
}

eng::Sprite* GameScreen::addPicture(const std::string& file, float x, float y,
                                    const std::string& name, int z, float factor,
                                    eng::Node* parent) {
  eng::Sprite* s = eng::Sprite::create(file);
  s->setPosition(design(x, y));
  s->setScale(factor * scaleX, factor * scaleY);
  (parent ? parent : this)->addChild(s, z, name);
  return s;
}

// The centre is set in window points afterwards, since addPicture takes design positions; a 1024
// by 768 window gives (512, 384).
eng::Sprite* GameScreen::addBackground(const std::string& file) {
  eng::Sprite* s = addPicture(file, 0, 0, "background");
  s->setPosition(winSize.width / 2, winSize.height / 2);
  return s;
}

eng::ParticleSystem* GameScreen::addCoverParticles(int z) {
  eng::ParticleSystem* p = eng::ParticleSystem::create("cover_final_.plist");
  p->setPosition(design(645.78f, 312.12f));
  p->setScale(scaleX, scaleY);
  addChild(p, z, "coverParticles");
  return p;
}

// Once the banner squeeze has shrunk the layer, a raw touch location no longer matches the
// positions of its pictures; the conversion makes up for that.
eng::Vec2 GameScreen::touchPoint(eng::Touch* touch) const {
  return convertToNodeSpace(touch->getLocation());
}

unsigned playEffectOnce(const std::string& file) {
  return eng::AudioEngine::shared().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

// Replaces the first %d only, and returns a pattern without one unchanged: "level_Back_View%d.png"
// with 3 gives "level_Back_View3.png".
std::string pictureName(const char* pattern, int number) {
  std::string name(pattern);
  if (size_t at = name.find("%d"); at != std::string::npos)
    name.replace(at, 2, std::to_string(number));
  return name;
}

std::string memberName(const char* member, int index) {
  return std::string(member) + "[" + std::to_string(index) + "]";
}

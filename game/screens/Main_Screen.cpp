#include "game/screens/Main_Screen.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "game/screens/Level_Screen.h"

using namespace eng;

bool Main_Screen::init() {
  if (!Layer::init()) return false;
  startBannerTick(400);
  readWindowMetrics();
  const float m = meanScale();
  // The pulse factors are applied to the sum of the scales in double precision, then halved.
  const auto pulse = [this](double factor) {
    return static_cast<float>(factor * (static_cast<double>(scaleX) + scaleY) / 2);
  };

  background = Sprite::create("Main-Screen_Bg.png");
  background->setPosition(winSize.width / 2, winSize.height / 2);
  background->setScale(scaleX, scaleY);
  addChild(background, 0, "background");

  coverParticles = ParticleSystem::create("cover_final_.plist");
  coverParticles->setPosition(design(645.78f, 312.12f));
  coverParticles->setScale(scaleX, scaleY);
  addChild(coverParticles, 20, "coverParticles");

  title = Sprite::create("Title_hrrrr.png");
  title->setPosition(design(302.35f, 458.88f));
  title->setScale(scaleX, scaleY);
  addChild(title, 0, "title");
  title->runAction(RepeatForever::create(Sequence::create(
      {DelayTime::create(0.1), ScaleTo::create(0.8, pulse(0.8)), ScaleTo::create(0.8, m)})));

  playButton = Sprite::create("Play_Button.png");
  playButton->setPosition(314.33f * scaleX, 260.20f * scaleY - 80);
  playButton->setScale(scaleX, scaleY);
  playButton->setOpacity(255);
  addChild(playButton, 0, "playButton");
  playButton->runAction(RepeatForever::create(
      Sequence::create({ScaleTo::create(0.5, pulse(1.1)), ScaleTo::create(1.0, pulse(0.7))})));

  character = Sprite::create("Charecter.png");
  character->setPosition(design(729.64f, 287.16f));
  character->setScale(scaleX, scaleY);
  addChild(character, 0, "character");

  eyeBlink = Sprite::create("eye-Blink.png");
  eyeBlink->setPosition(design(729.64f, 287.16f));
  eyeBlink->setScale(scaleX, scaleY);
  addChild(eyeBlink, 0, "eyeBlink");
  eyeBlink->runAction(RepeatForever::create(Blink::create(1.5, 1)));

  listenForTouchesAndKeys();
  return true;
}

bool Main_Screen::onTouchDown(Touch* touch) {
  if (playButton->getBoundingBox().containsPoint(touchPoint(touch))) {
    playEffectOnce(kClickSound);
    Director::shared().replaceScene(Level_Screen::createScene());
  }
  return true;
}

void Main_Screen::onKeyRelease() {
  Director::shared().end();
}

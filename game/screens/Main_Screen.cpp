/*
 * Builds the title scene in init, asks for the next screens' pictures once the scene is entered,
 * and from then on only reacts to input. The window metrics are read before a picture is placed or
 * scaled, because positions and pulses are computed from scaleX and scaleY. Listening starts last,
 * when the play button that onTouchDown tests exists. A touch on that button replaces the scene,
 * and a key release ends the director.
 */
#include "game/screens/Main_Screen.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "game/app/ScreenPictures.h"
#include "game/gallery/Gallery_Screen.h"
#include "game/grownups/GrownUps.h"
#include "game/resume/Resume.h"
#include "game/screens/Level_Screen.h"

using namespace eng;

bool Main_Screen::init() {
  if (!Layer::init()) return false;
  startBannerTick(400);
  readWindowMetrics();
  screen_pictures::prefetchForSetUp(screen_pictures::title());
  const float m = meanScale();
  // The pulse factors are applied to the sum of the scales in double precision, then halved.
  const auto pulse = [this](double factor) {
    // With scaleX 1 and scaleY 1.5, a factor of 0.8 gives 0.8 * 2.5 / 2 = 1.0.
    return static_cast<float>(factor * (static_cast<double>(scaleX) + scaleY) / 2);
  };

  background = addBackground("Main-Screen_Bg.png");
  coverParticles = addCoverParticles(20);

  title = addPicture("Title_hrrrr.png", 302.35f, 458.88f, "title");
  title->runAction(RepeatForever::create(Sequence::create(
      {DelayTime::create(0.1), ScaleTo::create(0.8, pulse(0.8)), ScaleTo::create(0.8, m)})));

  // 80 window points below its design position.
  playButton = addPicture("Play_Button.png", 314.33f, 260.20f, "playButton");
  // The 80 is not multiplied by scaleY: y is 180.2 at scaleY 1 and 440.4 at scaleY 2.
  playButton->setPositionY(260.20f * scaleY - 80);
  playButton->setOpacity(255);
  playButton->runAction(RepeatForever::create(
      Sequence::create({ScaleTo::create(0.5, pulse(1.1)), ScaleTo::create(1.0, pulse(0.7))})));

  character = addPicture("Charecter.png", 729.64f, 287.16f, "character");
  eyeBlink = addPicture("eye-Blink.png", 729.64f, 287.16f, "eyeBlink");
  eyeBlink->runAction(RepeatForever::create(Blink::create(1.5, 1)));

  Gallery_Screen::addDoorTo(this);
  addSettingsButtonTo(this);
  resume::addContinueButtonTo(this);
  listenForTouchesAndKeys();
  return true;
}

void Main_Screen::onEnter() {
  GameScreen::onEnter();
  // The play button's screen first; the gallery's door is the other way on.
  std::vector<std::string> next = screen_pictures::choice();
  for (std::string& picture : screen_pictures::gallery()) next.push_back(std::move(picture));
  screen_pictures::prefetchSoon(this, std::move(next));
}

bool Main_Screen::onTouchDown(Touch* touch) {
  // The box is read at the moment of the touch, so the area that answers grows and shrinks with
  // the pulse.
  if (playButton->getBoundingBox().containsPoint(touchPoint(touch))) {
    playEffectOnce(kClickSound);
    Director::shared().replaceScene(Level_Screen::createScene());
  }
  return true;
}

void Main_Screen::onKeyRelease() {
  Director::shared().end();
}

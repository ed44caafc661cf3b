// Hints where a child waits, shown only (they change no hit test and no stage): at the first
// stroke of the first tattoo of a launch, a ghost hand drags a faint pencil from dot 1 towards
// dot 2 if no dot is reached within a few seconds, until the first touch; at the towel and at the
// pen, a hand shows the rubbing once the fill bar has not moved for a few seconds, until it moves
// again.
#include "engine/actions/Actions.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "game/littlehands/LittleHands.h"
#include "game/tattoo/TattooPlayArea.h"

using namespace eng;

namespace {

// Seconds of waiting before a hint shows.
constexpr float kGhostAfterSeconds = 4;
constexpr float kRubHintAfterSeconds = 3;
constexpr uint8_t kGhostOpacity = 150;
constexpr Vec2 kParked{2000, 2000};
constexpr float kHandScale = 0.8f;

// Whether this launch has shown the ghost hand already: it shows once, for the first stroke of
// the first tattoo.
bool& ghostShownThisLaunch() {
  static bool shown = false;
  return shown;
}

}  // namespace

void TattooPlayArea::forgetGhostHand() {
  ghostShownThisLaunch() = false;
}

// The hand pictogram is made when a hint first shows: most children never wait long enough to
// need it, and the screen's set-up asks only for what every visit shows.
Sprite* TattooPlayArea::hintHandPicture(const char* name, uint8_t opacity) {
  Sprite* hand = addPicture("Hint_Hand.png", kParked.x, kParked.y, name, 31, kHandScale);
  // The fingertip of the pictogram is its anchor: it goes where the finger should.
  hand->setAnchorPoint({0.43f, 0.86f});
  hand->setOpacity(opacity);
  return hand;
}

void TattooPlayArea::setUpHints() {
  ghostPencil = addPicture("Pencil_Draw.png", kParked.x, kParked.y, "ghostPencil", 30, 0.8f);
  ghostPencil->setFlippedX(LittleHands::leftHand());
  ghostPencil->setOpacity(kGhostOpacity);
  ghostPencil->setVisible(false);
  ghostWanted = !ghostShownThisLaunch();
  scheduleUpdate();
}

void TattooPlayArea::update(float dt) {
  waitedSeconds += dt;
  // The first stroke's demonstration.
  if (ghostWanted && stage == 0 && traceStep == 0 && waitedSeconds >= kGhostAfterSeconds &&
      !ghostPencil->isVisible()) {
    ghostShownThisLaunch() = true;
    showGhostHand();
  }
  // The towel and the pen: progress is the fill bar moving.
  const bool rubbing =
      stage == TappingTowel || stage == RubbingWithTowel || stage == RevealingWithPen;
  const float fill = fillBar ? fillBar->getPercentage() : 0;
  if (!rubbing || fill != lastFill || stage != lastHintStage) {
    lastFill = fill;
    lastHintStage = stage;
    idleSeconds = 0;
    if (hintHand && hintHand->isVisible()) {
      hintHand->stopAllActions();
      hintHand->setVisible(false);
      hintHand->setPosition(kParked);
    }
    return;
  }
  idleSeconds += dt;
  if (idleSeconds >= kRubHintAfterSeconds && !(hintHand && hintHand->isVisible()))
    showRubbingHand();
}

void TattooPlayArea::showGhostHand() {
  const float side = LittleHands::leftHand() ? 1 : -1;
  // The finger's place for the tip on a dot: the tip is 100 units beside the finger, 12 below.
  auto fingerFor = [&](const Sprite* dot) {
    const Vec2 p = dot->getPosition();
    return Vec2(p.x - side * 100 * winSize.width / 1024, p.y + 12 * winSize.height / 768);
  };
  const Vec2 from = fingerFor(dots[0]);
  const Vec2 to = from + (fingerFor(dots[1]) - from) * 0.8f;
  if (!ghostHand) ghostHand = hintHandPicture("ghostHand", kGhostOpacity);
  for (Sprite* s : {ghostHand, ghostPencil}) {
    s->setPosition(from);
    s->setVisible(true);
    s->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(0.4), MoveTo::create(1.2, to), DelayTime::create(0.4),
                          Hide::create(), MoveTo::create(0.01, from), Show::create()})));
  }
}

void TattooPlayArea::showRubbingHand() {
  // Back and forth over the sheet, where the towel or the pen should go.
  const Vec2 c = outlineSheet->getPosition();
  const Vec2 a = c + Vec2(-60 * scaleX, -20 * scaleY), b = c + Vec2(60 * scaleX, 20 * scaleY);
  if (!hintHand) hintHand = hintHandPicture("hintHand", 255);
  hintHand->setPosition(a);
  hintHand->setVisible(true);
  hintHand->runAction(
      RepeatForever::create(Sequence::create({MoveTo::create(0.5, b), MoveTo::create(0.5, a)})));
}

void TattooPlayArea::hintsHeardTouch() {
  // The first touch ends the demonstration for good: the child has found the screen.
  if (!ghostWanted) return;
  ghostWanted = false;
  ghostShownThisLaunch() = true;
  for (Sprite* s : {ghostHand, ghostPencil}) {
    if (!s) continue;
    s->stopAllActions();
    s->setVisible(false);
    s->setPosition(kParked);
  }
}

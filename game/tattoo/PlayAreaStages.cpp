// The play area's taps and lifts: what a touch down does at each stage, the towel's return on a
// lift, the back key, and the end of the pen's fly-in.
#include "engine/actions/Actions.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Ease.h"
#include "engine/audio/AudioEngine.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "game/screens/Exit_PopUp_Ad_View.h"
#include "game/tattoo/TattooPlayArea.h"

using namespace eng;

bool TattooPlayArea::onTouchDown(Touch* touch) {
  hintsHeardTouch();
  const Vec2 p = touchPoint(touch);
  const int s = stage;
  if (s == TappingGlueSheet && glueSheet->getBoundingBox().containsPoint(p))
    tapGlueSheet();
  else if (s == TappingTowel && towel->getBoundingBox().containsPoint(p))
    tapTowel();
  else if (s == TappingOutlineSheet && outlineSheet->getBoundingBox().containsPoint(p))
    tapOutlineSheet();

  if (paintPart(p)) return true;
  if (doneButton->getBoundingBox().containsPoint(p)) done();
  if (stage == Colouring) pickColour(touch);
  if (homeButton->getBoundingBox().containsPoint(p)) {
    playEffectOnce(kClickSound);
    Exit_PopUp_Ad_View::openOver(this);
  }
  // Every touch that paints nothing readies a new pen sound, paused until the pen moves.
  AudioEngine& audio = AudioEngine::shared();
  // The id is kept for revealWithPen, which resumes the sound once the pen meets the sheet, and
  // for onTouchUp, which pauses it.
  pencilSoundId = audio.playEffect("pen_final_plindo.mp3", true, 1.0f, 0.0f, 1.0f);
  audio.pauseEffect(pencilSoundId);
  return true;
}

void TattooPlayArea::onTouchUp(Touch*) {
  AudioEngine::shared().pauseEffect(pencilSoundId);
  // Lifting mid-rub goes back to TappingTowel, so the towel must be tapped again, but the bar and
  // the opacities stay and the rubbing adds up over several lifts.
  if (stage == RubbingWithTowel) returnTowel();
  resetTracing();
}

void TattooPlayArea::onKeyRelease() {
  Exit_PopUp_Ad_View::openOver(this);
}

void TattooPlayArea::putHintArrowAway() {
  // The arrow bobs in an endless MoveTo loop, which would pull it back from where it is parked
  // unless stopped first.
  hintArrow->stopAllActions();
  hintArrow->runAction(Sequence::create({Hide::create(), MoveTo::create(0.1, {2000, 2000})}));
}

void TattooPlayArea::tapGlueSheet() {
  playEffectOnce("panel_come.mp3");
  putHintArrowAway();
  // The stage stays TappingGlueSheet while the sheet slides off for 1 s and the pen then flies in
  // for 0.5 s; change_Var moves it on at 1.5 s, so finger moves before then reveal nothing.
  glueSheet->runAction(EaseBackIn(MoveTo::create(1, glueSheet->getPosition() - Vec2(0, 1000))));
  pencil->setLocalZOrder(pencil->getLocalZOrder() + 1);
  // The pencil becomes the dark-outline pen and flies to the sheet.
  pencil->setTexture("Coloring_Dark_Outline.png");
  pencil->runAction(Sequence::create({DelayTime::create(1),
                                      EaseBackOut(MoveTo::create(0.5, design(350.27f, 367.03f))),
                                      CallFunc::create([this] { change_Var(); })}));
  fillBar->setPercentage(0);
  fillBarFrame->runAction(Sequence::create(
      {DelayTime::create(1.5), EaseBackOut(MoveTo::create(0.5, design(74.72f, 366.03f)))}));
}

void TattooPlayArea::tapTowel() {
  playEffectOnce("sfx_heart.mp3");
  AudioEngine& audio = AudioEngine::shared();
  // Started and paused at once to have an id that rubWithTowel can resume when the towel meets the
  // sheet; returnTowel stops all effects, so each tap needs a new one.
  towelSoundId = audio.playEffect("towel.mp3", true, 1.0f, 0.0f, 1.0f);
  audio.pauseEffect(towelSoundId);
  putHintArrowAway();
  towelAnimation = Animation::create({"towel_1.png", "towel_2.png", "towel_3.png"}, 0.5);
  auto* animate = Animate::create(towelAnimation);
  towelAnimate = animate;
  towel->runAction(RepeatForever::create(animate));
  // onTouchMove goes by the stage, so the same finger can rub on from the tap without lifting.
  stage = RubbingWithTowel;
}

void TattooPlayArea::tapOutlineSheet() {
  playEffectOnce("fill_up_bar.mp3");
  putHintArrowAway();
  stage = DraggingSheets;
  keepProgress();
}

void TattooPlayArea::returnTowel() {
  // Must come before the fly-in sound, which it would otherwise cut off too.
  AudioEngine::shared().stopAllEffects();
  playEffectOnce("tool_fly_in.mp3");
  towel->stopAllActions();
  towel->runAction(EaseBackOut(MoveTo::create(0.5, design(349.27f, 307.13f))));
  stage = TappingTowel;
}

void TattooPlayArea::change_Var() {
  sound_method(0);
  stage = RevealingWithPen;
  keepProgress();
}

// The transfer: drag the sheets onto the drop marker (stage 12), rub them with the towel until
// the glue sheet shows (stage 14), and reveal the outline and the parts with the dark-outline pen
// (stage 16), after which the palette unrolls.
#include <algorithm>

#include "engine/actions/Actions.h"
#include "engine/actions/Ease.h"
#include "engine/audio/AudioEngine.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "game/tattoo/TattooPlayArea.h"

using namespace eng;

namespace {

// Opacity moves by steps of one and stays within 0..255.
void addOpacity(Sprite* s, int delta) {
  // The sum is an int, so 0 - 1 gives -1 and clamps to 0; cast straight to uint8_t it would wrap
  // round to 255.
  s->setOpacity(static_cast<uint8_t>(std::clamp(s->getOpacity() + delta, 0, 255)));
}

}  // namespace

Vec2 TattooPlayArea::sheetsOnTheBody() const {
  return design(design_.sheetsAt.x, design_.sheetsAt.y) +
         Vec2(design_.sheetsOffset.x, design_.sheetsOffset.y);
}

Vec2 TattooPlayArea::outlineSheetOnTheBody() const {
  return design(design_.outlineSheetAt.x, design_.outlineSheetAt.y) +
         Vec2(design_.outlineSheetOffset.x, design_.outlineSheetOffset.y);
}

void TattooPlayArea::placeSheets(Vec2 p) {
  transferPaper->setPosition(p);
  outlineSheet->setPosition(p);
  glueSheet->setPosition(p);
  // The drop happens mid-drag, on the first move where the boxes meet, with no lift needed; the
  // new stage then keeps later moves of the same finger from shifting the sheets again.
  if (!boxesMeet(outlineSheet, indicator)) return;
  playEffectOnce("present_from_clicking_box.mp3");
  stage = TappingTowel;
  indicator->stopAllActions();
  indicator->runAction(
      Sequence::create({ScaleTo::create(0.2, 0), MoveTo::create(0.1, {2000, 2000})}));
  transferPaper->setPosition(sheetsOnTheBody());
  glueSheet->setPosition(sheetsOnTheBody());
  outlineSheet->setPosition(outlineSheetOnTheBody());
  fillBarFrame->runAction(EaseBackOut(MoveTo::create(0.5, design(74.72f, 366.03f))));
  towel->runAction(EaseBackOut(MoveTo::create(0.5, design(349.27f, 307.13f))));
  keepProgress();
}

void TattooPlayArea::rubWithTowel(Vec2 p) {
  towel->setPosition(p);
  if (!boxesMeet(towel, outlineSheet)) return;
  // Moves count, not distance: 255 rubs in all, across lifts.
  fillBar->setPercentage(fillBar->getPercentage() + 0.39f);
  AudioEngine::shared().resumeEffect(towelSoundId);
  addOpacity(transferPaper, -1);
  addOpacity(glueSheet, 1);
  addOpacity(outlineSheet, -1);
  // The glue sheet gains 1 per counted move from 0, so the 255th move gets past this line, with
  // the bar at 255 x 0.39 = 99.45.
  if (glueSheet->getOpacity() != 255) return;

  fillBarFrame->runAction(Sequence::create(
      {DelayTime::create(0.2), EaseBackIn(MoveTo::create(1, design(-200, 366.03f)))}));
  AudioEngine::shared().stopAllEffects();
  sound_method(0);
  // Leaving RubbingWithTowel here keeps the coming lift from calling returnTowel, which would fly
  // the departing towel back.
  stage = TappingGlueSheet;
  transferPaper->setOpacity(0);
  glueSheet->setOpacity(255);
  // The outline sheet and the parts start the revealing at 40, which sets its length: 255 - 40 =
  // 215 counted moves in revealWithPen.
  outlineSheet->setOpacity(40);
  outlineSheet->setTexture(design_.outlineSheetRubbed);
  for (int k = 0; k < design_.partCount(); ++k) parts[static_cast<size_t>(k)]->setOpacity(40);
  towel->stopAllActions();
  towel->runAction(
      EaseBackOut(MoveTo::create(1, towel->getPosition() - Vec2(design_.towelLeaves, 0))));
  // The arrow turns to point right, at the glue sheet.
  hintArrow->setRotation(-90);
  // This action and the next run side by side: the arrow flies from its parking place to the sheet
  // in 0.5 s and bobs there, but is shown only after 1.1 s, so the flight isn't seen.
  hintArrow->runAction(Sequence::create({DelayTime::create(1.1), Show::create()}));
  hintArrow->runAction(
      RepeatForever::create(Sequence::create({MoveTo::create(0.5, design(614.83f, 303.13f)),
                                              MoveTo::create(1, design(614.83f, 298.14f))})));
  keepProgress();
}

void TattooPlayArea::revealWithPen(Vec2 p) {
  // Here the pen itself is put at the finger and its whole box is tested, without the offset tip
  // marker used in tracing.
  pencil->setPosition(p);
  if (!boxesMeet(pencil, outlineSheet)) return;
  AudioEngine::shared().resumeEffect(pencilSoundId);
  fillBar->setPercentage(fillBar->getPercentage() + 0.46f);
  addOpacity(outlineSheet, 1);
  // The parts run one step ahead of the outline.
  const int partsOpacity = std::min(255, outlineSheet->getOpacity() + 1);
  // At the last step the outline sheet is at 255 and the sum is 256; without the cap the cast
  // would turn it into 0 and hide the parts.
  for (int k = 0; k < design_.partCount(); ++k)
    parts[static_cast<size_t>(k)]->setOpacity(static_cast<uint8_t>(partsOpacity));
  // From 40 this takes 215 moves, which bring the bar to 215 x 0.46 = 98.9.
  if (outlineSheet->getOpacity() != 255) return;

  AudioEngine::shared().stopAllEffects();
  fillBarFrame->runAction(Sequence::create(
      {DelayTime::create(0.2), EaseBackOut(MoveTo::create(0.5, design(-200, 366.03f)))}));
  sound_method(0);
  stage = Colouring;
  const float m = meanScale();
  colourPanel->runAction(Sequence::create(
      {MoveTo::create(0.2, design(306.34f, 487.83f)), EaseBounceOut(ScaleTo::create(1, m, m))}));
  pencil->runAction(EaseBackIn(MoveTo::create(1, design(791.54f, -200))));
  outlineSheet->setOpacity(255);
  for (int k = 0; k < design_.partCount(); ++k) parts[static_cast<size_t>(k)]->setOpacity(255);
  // The arrow now points at the palette.
  hintArrow->setRotation(0);
  hintArrow->stopAllActions();
  hintArrow->runAction(Sequence::create({DelayTime::create(1.1), Show::create()}));
  hintArrow->runAction(
      RepeatForever::create(Sequence::create({MoveTo::create(0.5, design(328.30f, 536.75f)),
                                              MoveTo::create(1, design(328.30f, 520.77f))})));
  keepProgress();
}

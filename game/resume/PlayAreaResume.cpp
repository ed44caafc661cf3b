// The play area and its work in progress: what the child has done so far, as the snapshot keeps
// it, and a freshly set-up play area brought to such a point. Every value put here directly is
// where the routine that reaches that point in play leaves it (named beside each), so a resumed
// play area shows what an uninterrupted one shows once its moves have ended; the restore tests
// hold the two screens side by side.
#include "engine/actions/Actions.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "game/app/SharedGlobals.h"
#include "game/resume/Resume.h"
#include "game/tattoo/PlayAreaLayout.h"
#include "game/tattoo/TattooPlayArea.h"

using namespace eng;

namespace {

int paletteIndexOf(const Color3B& c) {
  for (size_t i = 0; i < kPaletteColours.size(); ++i) {
    const Color3B& p = kPaletteColours[i];
    if (p.r == c.r && p.g == c.g && p.b == c.b) return static_cast<int>(i) + 1;
  }
  return 0;  // white: not painted
}

}  // namespace

std::optional<WorkInProgress> TattooPlayArea::progress() const {
  if (stage >= Finished) return std::nullopt;  // done: nothing left to come back to
  WorkInProgress w;
  w.design = design_.number;
  w.area = back_view == 1 ? TattooArea::Back : leg_view == 1 ? TattooArea::Leg : TattooArea::Hand;
  if (stage <= TracingLastStrokes) {
    // A stroke under way counts from its dot 1 again.
    w.strokesDone = currentStrokeIndex();
    std::tie(w.stage, w.strokePass) = stageWaitingFor(design_, w.strokesDone);
    if (pencil->getNumberOfRunningActions() == 0) w.pencil = pencil->getPosition();
  } else {
    w.strokesDone = design_.strokeCount();
    // Rubbing counts from the towel's tap again.
    w.stage = stage == RubbingWithTowel ? TappingTowel : stage;
    w.strokePass = strokePass;
  }
  w.transferStepsDone = transferStepsAt(w.stage);
  for (int k = 0; k < design_.partCount(); ++k)
    w.partColours.push_back(
        w.stage == Colouring ? paletteIndexOf(parts[static_cast<size_t>(k)]->getColor()) : 0);
  if (w.stage == Colouring) w.colourIndex = colourIndex;
  return w;
}

void TattooPlayArea::keepProgress() {
  if (auto w = progress()) resume::keep(*w, this);
}

void TattooPlayArea::onEnter() {
  GameScreen::onEnter();
  // Opening the play area is the first step: from here on a new start comes back to it. (At
  // onEnter rather than in the set-up: a resumed play area is brought to its point in between.)
  keepProgress();
}

void TattooPlayArea::resumeAt(const WorkInProgress& w) {
  if (w.activity != Activity::Tattoo || w.design != design_.number) return;
  const int strokes = std::min(w.strokesDone, design_.strokeCount());

  // The strokes traced (last_tatoo_creator, each): the piece shown, the bar moved on.
  for (int j = 0; j < strokes; ++j) {
    strokeBar->setPercentage(strokeBar->getPercentage() + design_.barIncrement);
    outlineParts[static_cast<size_t>(j)]->setOpacity(255);
  }
  if (w.stage <= TracingLastStrokes) {
    stage = w.stage;
    strokePass = w.strokePass;
    traceStep = 0;
    if (strokes > 0) {
      parkDots();
      placeDotsOf(strokes);
      circle_texture(0);
    }
    if (w.pencil) {
      pencil->stopAllActions();
      followWithPencil(*w.pencil);
    }
    return;
  }

  // The traced outline (last_tatoo_creator, the last stroke): the pieces cross-faded into the
  // complete outline, the guide faded, the pencil gone below.
  traceStep = 0;
  strokePass = design_.hasStrokePass ? design_.lastStrokePass() + 1 : 0;
  parkDots();
  for (int j = 0; j < design_.strokeCount(); ++j)
    outlineParts[static_cast<size_t>(j)]->setOpacity(0);
  greenStroke->setOpacity(0);
  outline->setOpacity(255);
  pencil->stopAllActions();
  pencil->setPosition(design(576.89f, 92.48f) - Vec2(0, 500));
  if (w.stage == WatchingOutlineAppear) {
    stage = WatchingOutlineAppear;
    scheduleOnce([this](float t) { tatooo_completed(t); }, 1.5f, "tatooo_completed");
    return;
  }

  // The board gone and the sheets in (tatooo_completed).
  drawingBoard->setPosition(design(-1200, 322.10f));
  strokeBarFrame->setPosition(design(-1200, 570.69f));
  outline->setPosition(design(-1200, 570.69f));
  if (bodyView && bodyCloseUp) {
    bodyView->setPosition(design(1200, 365.03f));
    bodyCloseUp->setPosition(back_view == 1  ? design(773.57f, 384.00f)
                             : leg_view == 1 ? design(design_.legCloseUpX, 385.00f)
                                             : design(773.57f, 383.00f));
  }
  indicator->setOpacity(255);
  transferPaper->setPosition(design(337.29f, 323.10f));
  outlineSheet->setPosition(design(339.29f, 310.12f));
  glueSheet->setPosition(design(337.29f, 323.10f));
  hintArrow->setOpacity(255);
  if (w.stage == TappingOutlineSheet) {
    stage = TappingOutlineSheet;
    hintArrow->runAction(RepeatForever::create(
        Sequence::create({Hide::create(), MoveTo::create(0.5, design(359.25f, 487.83f)),
                          Show::create(), MoveTo::create(1, design(776.57f, 412.95f)),
                          MoveTo::create(1, design(776.57f, 390.99f))})));
    return;
  }

  // The outline sheet tapped (tapOutlineSheet).
  putHintArrowAway();
  if (w.stage == DraggingSheets) {
    stage = DraggingSheets;
    return;
  }

  // The sheets on the marker (placeSheets).
  indicator->stopAllActions();
  indicator->setScale(0);
  indicator->setPosition(2000, 2000);
  transferPaper->setPosition(sheetsOnTheBody());
  glueSheet->setPosition(sheetsOnTheBody());
  outlineSheet->setPosition(outlineSheetOnTheBody());
  fillBarFrame->setPosition(design(74.72f, 366.03f));
  towel->setPosition(design(349.27f, 307.13f));
  if (w.stage == TappingTowel) {
    stage = TappingTowel;
    return;
  }

  // Rubbed through (rubWithTowel, the 255th rub).
  for (int i = 0; i < 255; ++i) fillBar->setPercentage(fillBar->getPercentage() + 0.39f);
  fillBarFrame->setPosition(design(-200, 366.03f));
  transferPaper->setOpacity(0);
  glueSheet->setOpacity(255);
  outlineSheet->setOpacity(40);
  outlineSheet->setTexture(design_.outlineSheetRubbed);
  for (int k = 0; k < design_.partCount(); ++k) parts[static_cast<size_t>(k)]->setOpacity(40);
  towel->setPosition(design(349.27f, 307.13f) - Vec2(design_.towelLeaves, 0));
  // Put away at the towel's tap (tapTowel).
  hintArrow->stopAllActions();
  hintArrow->setVisible(false);
  hintArrow->setPosition(2000, 2000);
  if (w.stage == TappingGlueSheet) {
    stage = TappingGlueSheet;
    hintArrow->setRotation(-90);
    hintArrow->runAction(Sequence::create({DelayTime::create(1.1), Show::create()}));
    hintArrow->runAction(
        RepeatForever::create(Sequence::create({MoveTo::create(0.5, design(614.83f, 303.13f)),
                                                MoveTo::create(1, design(614.83f, 298.14f))})));
    return;
  }

  // The glue sheet lifted and the pen in (tapGlueSheet, then change_Var).
  glueSheet->setPosition(glueSheet->getPosition() - Vec2(0, 1000));
  pencil->setLocalZOrder(pencil->getLocalZOrder() + 1);
  pencil->setTexture("Coloring_Dark_Outline.png");
  pencil->setPosition(design(350.27f, 367.03f));
  fillBar->setPercentage(0);
  fillBarFrame->setPosition(design(74.72f, 366.03f));
  hintArrow->setRotation(-90);
  hintArrow->stopAllActions();
  hintArrow->setVisible(false);
  hintArrow->setPosition(2000, 2000);
  if (w.stage == RevealingWithPen) {
    stage = RevealingWithPen;
    return;
  }

  // The outline revealed and the palette out (revealWithPen, the last step).
  for (int i = 40; i < 255; ++i) fillBar->setPercentage(fillBar->getPercentage() + 0.46f);
  fillBarFrame->setPosition(design(-200, 366.03f));
  const float m = meanScale();
  colourPanel->setPosition(design(306.34f, 487.83f));
  colourPanel->setScale(m, m);
  pencil->setPosition(design(791.54f, -200));
  outlineSheet->setOpacity(255);
  for (int k = 0; k < design_.partCount(); ++k) parts[static_cast<size_t>(k)]->setOpacity(255);
  hintArrow->setRotation(0);
  stage = Colouring;

  // The colours: the parts painted (paintPart), the colour picked (pickColour).
  bool painted = false;
  for (size_t k = 0; k < w.partColours.size() && k < parts.size(); ++k) {
    const int c = w.partColours[k];
    if (c < 1 || c > 10) continue;
    parts[k]->setColor(kPaletteColours[static_cast<size_t>(c - 1)]);
    painted = true;
  }
  colourIndex = w.colourIndex >= 0 && w.colourIndex <= 10 ? w.colourIndex : 0;
  if (painted) {
    // The arrow has done its work; Done has come in.
    hintArrow->setScale(0.9f * m);
    doneButton->setPosition(design(56.75f, 624.60f));
    getTheFilmReady();
    return;
  }
  const Vec2 high = colourIndex > 0 ? design(830.48f, 435.90f) : design(328.30f, 536.75f);
  const Vec2 low = colourIndex > 0 ? design(830.48f, 425.90f) : design(328.30f, 520.77f);
  if (colourIndex > 0) {
    hintArrow->setVisible(true);
  } else {
    hintArrow->runAction(Sequence::create({DelayTime::create(1.1), Show::create()}));
  }
  hintArrow->runAction(
      RepeatForever::create(Sequence::create({MoveTo::create(0.5, high), MoveTo::create(1, low)})));
}

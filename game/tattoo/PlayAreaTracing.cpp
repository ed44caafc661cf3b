// Tracing the outline: the pencil follows the finger with its tip a little to the left and below;
// bringing the tip onto each dot of a stroke in turn draws it; lifting the finger mid-stroke
// throws that stroke away. With "little hands" chosen (LittleHands.h) each dot to reach is as
// large as a fingertip and a lift keeps the stroke: the next touch near the last dot reached goes
// on from there. "Left hand" puts the tip to the right of the finger.
#include "engine/actions/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "game/littlehands/LittleHands.h"
#include "game/tattoo/PlayAreaLayout.h"
#include "game/tattoo/TattooPlayArea.h"

using namespace eng;

namespace {

constexpr const char* kDropSound = "Button_Drop_Sound.wav";
constexpr Color4F kSegmentRed{1, 0, 0, 1};

// The box grown about its centre to at least the size.
Rect atLeast(const Rect& box, Size size) {
  const float w = std::max(box.size.width, size.width), h = std::max(box.size.height, size.height);
  return {box.minX() + (box.size.width - w) / 2, box.minY() + (box.size.height - h) / 2, w, h};
}

// With little hands a stroke held over a lift goes on when the tip comes back within this many
// fingertips of the last dot reached: a small child's finger lands near where it left, not on it.
constexpr float kResumeFingertips = 2;

}  // namespace

bool TattooPlayArea::boxesMeet(const Sprite* a, const Sprite* b) {
  return a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

// Whether the tip reaches the dot: its box meets the dot's, or with little hands a fingertip
// around the dot, however small the dot is drawn.
bool TattooPlayArea::tipReaches(const Sprite* dot, float fingertips) const {
  if (!LittleHands::on()) return boxesMeet(tipMarker, dot);
  const Size finger = LittleHands::fingerSize();
  return tipMarker->getBoundingBox().intersectsRect(
      atLeast(dot->getBoundingBox(), {finger.width * fingertips, finger.height * fingertips}));
}

// Stages 1, 3, 5, 7 trace strokes 1 to 4 (and 0, 2, 4, 6, 8 wait for strokes 1 to 5); at stage 9
// strokePass counts the extra strokes: even values trace, odd ones wait.
int TattooPlayArea::currentStrokeIndex() const {
  // Waiting and tracing share an index: stages 2 and 3 both give 1, and stage 8 gives 4.
  if (stage < TracingLastStrokes) return stage / 2;
  // Stroke 5 is pass 0: 4 + 1 / 2 = 4. Passes 1 (waiting) and 2 (tracing) both give 5, so the
  // index holds still when a stroke starts.
  return 4 + (strokePass + 1) / 2;
}

bool TattooPlayArea::isWaitingForStroke() const {
  if (stage == 0 || stage == 2 || stage == 4 || stage == 6 || stage == 8) return true;
  return stage == TracingLastStrokes && strokePass % 2 == 1;
}

bool TattooPlayArea::isTracingStroke() const {
  if (stage == 1 || stage == 3 || stage == 5 || stage == 7) return true;
  return stage == TracingLastStrokes && strokePass % 2 == 0;
}

bool TattooPlayArea::pencilFollows() const {
  if (stage > TracingLastStrokes) return false;
  return !design_.hasStrokePass || strokePass <= design_.lastStrokePass();
}

void TattooPlayArea::onTouchMove(Touch* touch) {
  const Vec2 p = touchPoint(touch);
  // The pencil moves first, because the stroke tests below read the tip marker it carries.
  if (pencilFollows()) followWithPencil(p);
  if (stage <= TracingLastStrokes) {
    if (isWaitingForStroke())
      tryStartStroke();
    else if (isTracingStroke())
      traceStepTowards();
  } else if (stage == DraggingSheets) {
    placeSheets(p);
  } else if (stage == RubbingWithTowel) {
    rubWithTowel(p);
  } else if (stage == RevealingWithPen) {
    revealWithPen(p);
  }
}

void TattooPlayArea::followWithPencil(Vec2 p) {
  pencil->setPosition(p);
  // The tip's hit box: 100 design units left of the finger (right of it for a left hand) and 12
  // below it.
  const float side = LittleHands::leftHand() ? 1 : -1;
  tipMarker->setPosition(p.x + side * 100 * winSize.width / 1024, p.y - 12 * winSize.height / 768);
}

void TattooPlayArea::tryStartStroke() {
  if (!tipReaches(dots[0])) return;
  playEffectOnce(kDropSound);
  if (stage == TracingLastStrokes)
    ++strokePass;
  else
    ++stage;
  traceStep = 1;
  strokeHeld = false;
  circle_texture(0);
  traceStepTowards();
}

void TattooPlayArea::traceStepTowards() {
  const Stroke& stroke = design_.strokes[static_cast<size_t>(currentStrokeIndex())];
  const int k = traceStep;
  const int last = stroke.finalTraceStep();
  if (k < 1 || k > last - 1) return;
  Sprite* from = dots[static_cast<size_t>(k - 1)];
  // The closing step of a closed stroke goes back to dot 1.
  Sprite* target = k == stroke.dotCount() ? dots[0] : dots[static_cast<size_t>(k)];
  if (strokeHeld) {
    // After a lift the stroke waits for the tip near where it left off (or on its target).
    if (!tipReaches(from, kResumeFingertips) && !tipReaches(target)) return;
    strokeHeld = false;
  }
  liveSegment->clear();
  liveSegment->drawSegment(from->getPosition(), tipMarker->getPosition(), kSegmentRadius,
                           kSegmentRed);
  if (!tipReaches(target)) return;
  playEffectOnce(kDropSound);
  traceStep = k + 1;
  if (traceStep != last) {
    tracedSegments->drawSegment(from->getPosition(), target->getPosition(), kSegmentRadius,
                                kSegmentRed);
    circle_texture(0);
    return;
  }
  liveSegment->clear();
  tracedSegments->drawSegment(from->getPosition(), target->getPosition(), kSegmentRadius,
                              kSegmentRed);
  scheduleOnce([this](float t) { last_tatoo_creator(t); }, 0.3f, "last_tatoo_creator");
  if (stroke.refreshesHighlight) circle_texture(0);
}

// Restarts the pulse from scratch: all dots stop first, so the one just reached no longer beats.
// Past lastHighlightIndex none is lit.
void TattooPlayArea::circle_texture(float) {
  for (Sprite* dot : dots) dot->stopAllActions();
  const int k = traceStep;
  if (k > design_.lastHighlightIndex || k >= kDotCount) return;
  const float m = meanScale();
  const Pulse& pulse = design_.pulse;
  Sprite* target = dots[static_cast<size_t>(k)];
  target->runAction(RepeatForever::create(
      Sequence::create({ScaleTo::create(pulse.firstSeconds, pulse.firstFactor * m),
                        ScaleTo::create(pulse.secondSeconds, pulse.secondFactor * m)})));
  target->setTexture("green_dote.png");
}

void TattooPlayArea::resetTracing() {
  if (traceStep > design_.resetLimit) return;
  if (LittleHands::on() && isTracingStroke() && traceStep >= 1) {
    // The dots reached stay reached; the live line goes until the finger is back.
    liveSegment->clear();
    strokeHeld = true;
    return;
  }
  if (stage == 1 || stage == 3 || stage == 5 || stage == 7) {
    --stage;
  } else if (stage == TracingLastStrokes) {
    if (!design_.hasStrokePass || strokePass == 0)
      stage = 8;
    else if (strokePass % 2 == 0)
      --strokePass;
  }
  traceStep = 0;
  liveSegment->clear();
  tracedSegments->clear();
  for (Sprite* dot : dots) dot->setTexture("Yellow_dote.png");
  circle_texture(0);
}

// Clears the board between strokes; last_tatoo_creator calls it before placeDotsOf, so dots that a
// shorter stroke doesn't use can't linger.
void TattooPlayArea::parkDots() {
  for (Sprite* dot : dots) {
    dot->stopAllActions();
    dot->setPosition(2000, 2000);
    dot->setTexture("Yellow_dote.png");
  }
}

// Colouring: a tap on a palette box picks its colour, a tap on a part paints the part seen under
// the finger; the first painted part brings the Done button in.
#include "engine/actions/Actions.h"
#include "engine/actions/Ease.h"
#include "engine/events/Touch.h"
#include "engine/scene/Sprite.h"
#include "game/tattoo/PlayAreaLayout.h"
#include "game/tattoo/TattooPlayArea.h"

using namespace eng;

void TattooPlayArea::pickColour(Touch* touch) {
  // The boxes are children of the panel: test them in its space.
  const Vec2 p = colourPanel->convertToNodeSpace(touch->getLocation());
  const float m = meanScale();
  for (int j = 1; j <= 10; ++j) {
    Sprite* box = colourBoxes[static_cast<size_t>(j - 1)];
    if (!box->getBoundingBox().containsPoint(p)) continue;
    // Until a part has been painted (the arrow then stays smaller), the arrow moves on to point
    // at the tattoo.
    if (hintArrow->getScaleX() >= m) {
      hintArrow->stopAllActions();
      hintArrow->setRotation(0);
      hintArrow->runAction(Sequence::create({Show::create()}));
      hintArrow->runAction(
          RepeatForever::create(Sequence::create({MoveTo::create(0.5, design(830.48f, 435.90f)),
                                                  MoveTo::create(1, design(830.48f, 425.90f))})));
    }
    playEffectOnce("selected.mp3");
    box->stopAllActions();
    box->setRotation(0);
    box->runAction(Sequence::create(
        {RotateTo::create(0.2, 5), RotateTo::create(0.2, -5), RotateTo::create(0.2, 0)}));
    colourIndex = j;
  }
}

int TattooPlayArea::partUnderFinger(Vec2 p) const {
  // The part pictures are padded around their shapes, so their boxes overlap far beyond what
  // they show: the part the child sees is the one drawn on top (the highest index) whose
  // picture shows at the point, a clearly opaque pixel before a faint edge pixel. Where no
  // picture shows, the first box holding the point, as before.
  int faint = -1;
  for (int k = design_.partCount() - 1; k >= 0; --k) {
    const Sprite* part = parts[static_cast<size_t>(k)];
    if (!part->getBoundingBox().containsPoint(p)) continue;
    const uint8_t alpha = part->alphaAtPoint(p);
    if (alpha >= 128) return k;
    if (alpha > 0 && faint < 0) faint = k;
  }
  if (faint >= 0) return faint;
  for (int k = 0; k < design_.partCount(); ++k)
    if (parts[static_cast<size_t>(k)]->getBoundingBox().containsPoint(p)) return k;
  return -1;
}

bool TattooPlayArea::paintPart(Vec2 p) {
  if (colourIndex <= 0) return false;
  const int k = partUnderFinger(p);
  if (k < 0) return false;
  playEffectOnce("add.mp3");
  hintArrow->setScale(0.9f * meanScale());
  putHintArrowAway();
  doneButton->runAction(EaseBackOut(MoveTo::create(0.5, design(56.75f, 624.60f))));
  getTheFilmReady();
  const Color3B colour = kPaletteColours[static_cast<size_t>(colourIndex - 1)];
  // Design 3's two ribbon tails are one part to a child.
  if (design_.pairsFirstTwoParts && k <= 1) {
    parts[0]->setColor(colour);
    parts[1]->setColor(colour);
  }
  parts[static_cast<size_t>(k)]->setColor(colour);
  keepProgress();
  return true;
}

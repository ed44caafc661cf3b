// The play area's set-up: every element of the screen, laid out for the chosen body area.
#include "engine/actions/Actions.h"
#include "engine/actions/Ease.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "game/app/ScreenPictures.h"
#include "game/app/SharedGlobals.h"
#include "game/littlehands/LittleHands.h"
#include "game/tattoo/PlayAreaLayout.h"
#include "game/tattoo/TattooPlayArea.h"

using namespace eng;

namespace {

// Where the loops first put what they make, in window points, before placing it.
constexpr Vec2 kMadeOffScreenAt{200000, 20000};

// The flag is held by address, so init() reads its value at the moment it walks the table, not
// when the table is built. The back's position is written again in done(), which slides the whole
// body back to 777.56, 365.03, so the two must change together.
struct BodyArea {
  const int* flag;
  const char* bodyPicture;
  DesignPoint bodyPosition;
  const char* closeUpPicture;
};

// Tested in this order; the first flag that is 1 decides.
const std::array<BodyArea, 3> kBodyAreas = {{
    {&back_view, "Back_View.png", {777.56f, 365.03f}, "Back_View_Ch.png"},
    {&leg_view, "Normal_View_Charecter.png", {880.40f, 319.11f}, "Leg_View_Charecter.png"},
    {&hand_view, "Normal_View_Charecter.png", {880.40f, 319.11f}, "Hand_View_Charecter.png"},
}};

// RotateTo names a final angle, so the first half second turns 10 degrees from rest and each later
// one swings through 20.
RepeatForever* rocking() {
  return RepeatForever::create(
      Sequence::create({RotateTo::create(0.5, 10), RotateTo::create(0.5, -10)}));
}

RepeatForever* shimmering() {
  return RepeatForever::create(
      Sequence::create({SkewTo::create(1, 10, -10), SkewTo::create(1, -10, 10)}));
}

// The change rate {0, 1} keeps the width whole and lets only the height follow the percentage,
// from the edge that midpoint y 0 names. A bar that has to fill sideways must therefore be turned
// by its caller.
ProgressTimer* fillingBar(const char* picture) {
  ProgressTimer* bar = ProgressTimer::create(Sprite::create(picture));
  bar->setType(ProgressTimer::Type::Bar);
  bar->setMidpoint({1, 0});
  bar->setBarChangeRate({0, 1});
  bar->setPercentage(0);
  return bar;
}

}  // namespace

std::vector<std::pair<std::string, int>> TattooPlayArea::debugState() const {
  return {{"stage", stage},
          {"traceStep", traceStep},
          {"strokePass", strokePass},
          {"colourIndex", colourIndex}};
}

// Builds the screen once, with nearly everything for the later stages already made but parked
// outside the window or fully transparent, so those stages only move and fade it. Pictures with
// the same z order are drawn in the order they are added, so moving a block here also changes what
// covers what.
bool TattooPlayArea::init() {
  if (!Layer::init()) return false;
  startBannerTick(design_.layerTag);
  readWindowMetrics();
  screen_pictures::prefetchForSetUp(screen_pictures::playArea(design_.number));
  const float m = meanScale();

  background = addBackground("Background_1.png");
  drawingBoard = addPicture("Drawing_Board.png", 342.28f, 322.10f, "drawingBoard");
  coverParticles = addCoverParticles(0);

  strokeBarFrame = addPicture("horigental_Bottom.png", 337.29f, 570.69f, "strokeBarFrame");
  strokeBarShine =
      addPicture("Animation.png", 54.75f, 50.55f, "strokeBarShine", 0, 1, strokeBarFrame);
  strokeBarShine->runAction(shimmering());
  strokeBar = fillingBar("horigental_top.png");
  strokeBar->setPosition(design(279.38f, 55.54f));
  strokeBar->setScale(scaleX, scaleY);
  // The bar fills along its height, and a quarter turn makes that run along the horizontal frame.
  strokeBar->setRotation(90);
  strokeBarFrame->addChild(strokeBar, 0, "strokeBar");

  // With no flag at 1, bodyView and bodyCloseUp get no picture here, which is why
  // tatooo_completed() and done() test them before use. The close-up waits at x 1300, past the
  // right edge of the 1024-wide design.
  for (const BodyArea& area : kBodyAreas) {
    if (*area.flag != 1) continue;
    bodyView = addPicture(area.bodyPicture, area.bodyPosition.x, area.bodyPosition.y, "bodyView");
    bodyCloseUp = addPicture(area.closeUpPicture, 1300, 384.00f, "bodyCloseUp");
    break;
  }

  greenStroke = addPicture(design_.greenGuide, 341.28f, 311.12f, "greenStroke");
  for (int j = 0; j < design_.strokeCount(); ++j) {
    Sprite* piece = addPicture(pictureName(design_.outlinePartPattern, j + 1), 0, 0,
                               memberName("outlineParts", j));
    piece->setPosition(kMadeOffScreenAt);
    const DesignPoint& at = design_.outlinePartPositions[static_cast<size_t>(j)];
    piece->setPosition(design(at.x, at.y));
    piece->setOpacity(0);
    outlineParts[static_cast<size_t>(j)] = piece;
  }
  outline = addPicture(design_.completeOutline, 341.28f, 311.12f, "outline");
  outline->setOpacity(0);

  // Both line layers go in before the dots and the pencil, so the drawn lines stay beneath them.
  tracedSegments = DrawNode::create(2);
  addChild(tracedSegments, 0, "tracedSegments");
  liveSegment = DrawNode::create(2);
  addChild(liveSegment, 0, "liveSegment");

  // One set of kDotCount dots is made here, and placeDotsOf() moves as many as a stroke needs.
  // Those the first stroke does not use stay far outside the window.
  for (int i = 0; i < kDotCount; ++i) {
    Sprite* dot = addPicture("Yellow_dote.png", 0, 0, memberName("dots", i), 0, design_.dotScale);
    dot->setPosition(kMadeOffScreenAt);
    dots[static_cast<size_t>(i)] = dot;
  }
  placeDotsOf(0);

  tipMarker = addPicture("Icon-29.png", 20000, 20000, "tipMarker", 0, 0.7f);
  tipMarker->setVisible(false);

  pencil = addPicture("Pencil_Draw.png", 576.89f, -500, "pencil", 0, 0.8f);
  // For a left hand the pencil is drawn mirrored, its tip where the tip marker goes.
  pencil->setFlippedX(LittleHands::leftHand());
  pencil->runAction(EaseBackOut(MoveTo::create(0.5, design(576.89f, 92.48f))));

  indicator = addPicture("Indicator.png", 770.58f, 306.13f, "indicator");
  indicator->setPositionY(indicator->getPositionY() - 25);
  indicator->setOpacity(0);
  // The pulse already runs while the indicator is transparent, so tatooo_completed() only has to
  // fade it in.
  indicator->runAction(RepeatForever::create(Sequence::create(
      {ScaleTo::create(1, m), ScaleTo::create(1, 0.8f * m), ScaleTo::create(1, 1.2f * m)})));

  transferPaper = addPicture("Transparent_Papper_1.png", -400, 323.10f, "transferPaper");
  // The order of this loop is the drawing order, and partUnderFinger() relies on it when it
  // searches from the highest index down for the part on top.
  for (int k = 0; k < design_.partCount(); ++k) {
    Sprite* part =
        addPicture(pictureName(design_.partPattern, k + 1), 0, 0, memberName("parts", k));
    part->setPosition(kMadeOffScreenAt);
    const DesignPoint& at = design_.partPositions[static_cast<size_t>(k)];
    part->setPosition(design(at.x, at.y));
    part->setOpacity(0);
    parts[static_cast<size_t>(k)] = part;
  }
  // Added after the parts, so that its lines lie over the painted colours.
  outlineSheet = addPicture(design_.outlineSheet, -400, 310.12f, "outlineSheet");
  glueSheet = addPicture("Transparent_Glue_Papper.png", -400, 323.10f, "glueSheet");
  glueSheet->setOpacity(0);
  towel = addPicture("towel_1.png", -400, 307.13f, "towel", 0, 0.7f);
  hintArrow = addPicture("arrow_use.png", 2000, 487.83f, "hintArrow");
  hintArrow->setOpacity(0);

  // The palette waits rolled up (no height) off the left edge.
  colourPanel = addPicture("Tattoo_Color_Box_ (13).png", -600, 487.83f, "colourPanel");
  colourPanel->setScale(scaleX, 0);
  // With the anchor on the top edge, 487.83 is the height of that edge, and a growing vertical
  // scale unrolls the panel downwards from it.
  colourPanel->setAnchorPoint({0.5f, 1});
  // Boxes, positions and colours share one order: a tap on colourBoxes[4] sets colourIndex to 5,
  // and paintPart() then takes kPaletteColours[4], which is {160, 165, 15}. Being children of the
  // panel, the boxes move and scale with it.
  for (int j = 0; j < 10; ++j) {
    Sprite* box = addPicture(pictureName("Tattoo_Color_Box_ (%d).png", j + 1), 0, 0,
                             memberName("colourBoxes", j), 0, 1, colourPanel);
    box->setPosition(kMadeOffScreenAt);
    const DesignPoint& at = kPaletteBoxes[static_cast<size_t>(j)];
    box->setPosition(design(at.x, at.y));
    colourBoxes[static_cast<size_t>(j)] = box;
  }

  // Stays off the left edge, already rocking, until paintPart() slides it in.
  doneButton = addPicture("Done.png", -400, 624, "doneButton", 0, 0.8f);
  doneButton->runAction(rocking());
  homeButton = addPicture("level-sc.png", -400, 624, "homeButton", 0, 0.8f);
  homeButton->runAction(EaseBackOut(MoveTo::create(0.5, design(43.77f, 39.57f))));
  homeButton->runAction(rocking());

  fillBarFrame = addPicture("Bottom.png", -200, 366.03f, "fillBarFrame");
  fillBarShine = addPicture("Animation.png", 52.76f, 418.94f, "fillBarShine", 0, 1, fillBarFrame);
  fillBarShine->runAction(shimmering());
  fillBar = fillingBar("Top.png");
  fillBar->setPosition(design(55.75f, 196.31f));
  fillBar->setScale(scaleX, scaleY);
  fillBarFrame->addChild(fillBar, 0, "fillBar");
  // This schedules update(), whose hints use the dots, the outline sheet and the fill bar, so it
  // follows their creation.
  setUpHints();

  listenForTouchesAndKeys();
  circle_texture(0);
  return true;
}

// Moves only the dots this stroke has and leaves the others where they were. The index counts from
// 0 and goes unchecked into the stroke table, and a stroke may have at most kDotCount dots.
void TattooPlayArea::placeDotsOf(int strokeIndex) {
  const Stroke& stroke = design_.strokes[static_cast<size_t>(strokeIndex)];
  for (int i = 0; i < stroke.dotCount(); ++i) {
    const DesignPoint& at = stroke.dots[static_cast<size_t>(i)];
    dots[static_cast<size_t>(i)]->setPosition(design(at.x, at.y));
  }
}

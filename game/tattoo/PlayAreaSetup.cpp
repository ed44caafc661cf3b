// The play area's set-up: every element of the screen, laid out for the chosen body area.
#include "engine/actions/Actions.h"
#include "engine/actions/Ease.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "game/app/ScreenPictures.h"
#include "game/app/SharedGlobals.h"
#include "game/tattoo/PlayAreaLayout.h"
#include "game/tattoo/TattooPlayArea.h"

using namespace eng;

namespace {

// Where the loops first put what they make, in window points, before placing it.
constexpr Vec2 kParked{200000, 20000};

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

RepeatForever* rocking() {
  return RepeatForever::create(
      Sequence::create({RotateTo::create(0.5, 10), RotateTo::create(0.5, -10)}));
}

RepeatForever* shimmering() {
  return RepeatForever::create(
      Sequence::create({SkewTo::create(1, 10, -10), SkewTo::create(1, -10, 10)}));
}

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

Sprite* TattooPlayArea::addSprite(const std::string& picture, float x, float y, float scale,
                                  const std::string& name, Node* parent) {
  Sprite* s = Sprite::create(picture);
  s->setPosition(design(x, y));
  s->setScale(scale * scaleX, scale * scaleY);
  (parent ? parent : this)->addChild(s, 0, name);
  return s;
}

bool TattooPlayArea::init() {
  if (!Layer::init()) return false;
  startBannerTick(design_.layerTag);
  readWindowMetrics();
  screen_pictures::prefetchForSetUp(screen_pictures::playArea(design_.number));
  const float m = meanScale();

  background = addBackground("Background_1.png");
  drawingBoard = addSprite("Drawing_Board.png", 342.28f, 322.10f, 1, "drawingBoard");
  coverParticles = addCoverParticles(0);

  strokeBarFrame = addSprite("horigental_Bottom.png", 337.29f, 570.69f, 1, "strokeBarFrame");
  strokeBarShine = addSprite("Animation.png", 54.75f, 50.55f, 1, "strokeBarShine", strokeBarFrame);
  strokeBarShine->runAction(shimmering());
  strokeBar = fillingBar("horigental_top.png");
  strokeBar->setPosition(design(279.38f, 55.54f));
  strokeBar->setScale(scaleX, scaleY);
  strokeBar->setRotation(90);
  strokeBarFrame->addChild(strokeBar, 0, "strokeBar");

  for (const BodyArea& area : kBodyAreas) {
    if (*area.flag != 1) continue;
    bodyView = addSprite(area.bodyPicture, area.bodyPosition.x, area.bodyPosition.y, 1, "bodyView");
    bodyCloseUp = addSprite(area.closeUpPicture, 1300, 384.00f, 1, "bodyCloseUp");
    break;
  }

  greenStroke = addSprite(design_.greenGuide, 341.28f, 311.12f, 1, "greenStroke");
  for (int j = 0; j < design_.strokeCount(); ++j) {
    Sprite* piece = addSprite(pictureName(design_.outlinePartPattern, j + 1), 0, 0, 1,
                              memberName("outlineParts", j));
    piece->setPosition(kParked);
    const DesignPoint& at = design_.outlinePartPositions[static_cast<size_t>(j)];
    piece->setPosition(design(at.x, at.y));
    piece->setOpacity(0);
    outlineParts[static_cast<size_t>(j)] = piece;
  }
  outline = addSprite(design_.completeOutline, 341.28f, 311.12f, 1, "outline");
  outline->setOpacity(0);

  tracedSegments = DrawNode::create(2);
  addChild(tracedSegments, 0, "tracedSegments");
  liveSegment = DrawNode::create(2);
  addChild(liveSegment, 0, "liveSegment");

  for (int i = 0; i < kDotCount; ++i) {
    Sprite* dot = addSprite("Yellow_dote.png", 0, 0, design_.dotScale, memberName("dots", i));
    dot->setPosition(kParked);
    dots[static_cast<size_t>(i)] = dot;
  }
  placeDotsOf(0);

  tipMarker = addSprite("Icon-29.png", 20000, 20000, 0.7f, "tipMarker");
  tipMarker->setVisible(false);

  pencil = addSprite("Pencil_Draw.png", 576.89f, -500, 0.8f, "pencil");
  pencil->runAction(EaseBackOut(MoveTo::create(0.5, design(576.89f, 92.48f))));

  indicator = addSprite("Indicator.png", 770.58f, 306.13f, 1, "indicator");
  indicator->setPositionY(indicator->getPositionY() - 25);
  indicator->setOpacity(0);
  indicator->runAction(RepeatForever::create(Sequence::create(
      {ScaleTo::create(1, m), ScaleTo::create(1, 0.8f * m), ScaleTo::create(1, 1.2f * m)})));

  transferPaper = addSprite("Transparent_Papper_1.png", -400, 323.10f, 1, "transferPaper");
  for (int k = 0; k < design_.partCount(); ++k) {
    Sprite* part =
        addSprite(pictureName(design_.partPattern, k + 1), 0, 0, 1, memberName("parts", k));
    part->setPosition(kParked);
    const DesignPoint& at = design_.partPositions[static_cast<size_t>(k)];
    part->setPosition(design(at.x, at.y));
    part->setOpacity(0);
    parts[static_cast<size_t>(k)] = part;
  }
  outlineSheet = addSprite(design_.outlineSheet, -400, 310.12f, 1, "outlineSheet");
  glueSheet = addSprite("Transparent_Glue_Papper.png", -400, 323.10f, 1, "glueSheet");
  glueSheet->setOpacity(0);
  towel = addSprite("towel_1.png", -400, 307.13f, 0.7f, "towel");
  hintArrow = addSprite("arrow_use.png", 2000, 487.83f, 1, "hintArrow");
  hintArrow->setOpacity(0);

  // The palette waits rolled up (no height) off the left edge.
  colourPanel = addSprite("Tattoo_Color_Box_ (13).png", -600, 487.83f, 1, "colourPanel");
  colourPanel->setScale(scaleX, 0);
  colourPanel->setAnchorPoint({0.5f, 1});
  for (int j = 0; j < 10; ++j) {
    Sprite* box = addSprite(pictureName("Tattoo_Color_Box_ (%d).png", j + 1), 0, 0, 1,
                            memberName("colourBoxes", j), colourPanel);
    box->setPosition(kParked);
    const DesignPoint& at = kPaletteBoxes[static_cast<size_t>(j)];
    box->setPosition(design(at.x, at.y));
    colourBoxes[static_cast<size_t>(j)] = box;
  }

  doneButton = addSprite("Done.png", -400, 624, 0.8f, "doneButton");
  doneButton->runAction(rocking());
  homeButton = addSprite("level-sc.png", -400, 624, 0.8f, "homeButton");
  homeButton->runAction(EaseBackOut(MoveTo::create(0.5, design(43.77f, 39.57f))));
  homeButton->runAction(rocking());

  fillBarFrame = addSprite("Bottom.png", -200, 366.03f, 1, "fillBarFrame");
  fillBarShine = addSprite("Animation.png", 52.76f, 418.94f, 1, "fillBarShine", fillBarFrame);
  fillBarShine->runAction(shimmering());
  fillBar = fillingBar("Top.png");
  fillBar->setPosition(design(55.75f, 196.31f));
  fillBar->setScale(scaleX, scaleY);
  fillBarFrame->addChild(fillBar, 0, "fillBar");

  listenForTouchesAndKeys();
  circle_texture(0);
  return true;
}

void TattooPlayArea::placeDotsOf(int strokeIndex) {
  const Stroke& stroke = design_.strokes[static_cast<size_t>(strokeIndex)];
  for (int i = 0; i < stroke.dotCount(); ++i) {
    const DesignPoint& at = stroke.dots[static_cast<size_t>(i)];
    dots[static_cast<size_t>(i)]->setPosition(design(at.x, at.y));
  }
}

/*
 * Checks the geometry, child order and lifetime of scene nodes, with hand-worked numbers. A table
 * of transforms runs through one parameterised test that compares bounding boxes in parent space;
 * separate tests then nest nodes to check world boxes and the conversion of points back into a
 * node. The rest cover drawing order among siblings, sprites without a picture, and the reference
 * counts held by the pool and the parent.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/EngineFixture.h"

using namespace eng;

namespace {

// Compares edges rather than sizes, so a box of the right size in the wrong place fails too. The
// tolerance absorbs float rounding from sines and cosines.
void expectRectNear(const Rect& r, float x0, float y0, float x1, float y1) {
  EXPECT_NEAR(r.minX(), x0, 1e-3);
  EXPECT_NEAR(r.minY(), y0, 1e-3);
  EXPECT_NEAR(r.maxX(), x1, 1e-3);
  EXPECT_NEAR(r.maxY(), y1, 1e-3);
}

// Cases fill this by position, so the field order must match the table below. Angles are in
// degrees.
struct BoxCase {
  const char* what;
  Vec2 anchor;
  float sx, sy, rotation, skewX, skewY;
  Vec3 rotation3D;
  float x0, y0, x1, y1;  // expected box of a 100 x 50 node at (200, 300)
};

// WithParamInterface adds GetParam() to a fixture that already derives from Test; TestWithParam
// would bring in a second Test base.
class BoundingBox : public EngineFixture, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoundingBox, FollowsTransform) {
  const BoxCase& c = GetParam();
  Node* n = Node::create();
  n->setContentSize({100, 50});
  n->setPosition(200, 300);
  n->setAnchorPoint(c.anchor);
  n->setScale(c.sx, c.sy);
  n->setRotation(c.rotation);
  // A case that sets only rotation3D.z would skip this call and test nothing of it.
  if (c.rotation3D.x != 0 || c.rotation3D.y != 0) n->setRotation3D(c.rotation3D);
  n->setSkewX(c.skewX);
  n->setSkewY(c.skewY);
  expectRectNear(n->getBoundingBox(), c.x0, c.y0, c.x1, c.y1);
}

// At 45 degrees the half extents are (50 + 25) * 0.7071, about 53.03, both ways, hence the 75 in
// that case.
const float kSqrtHalf = std::sqrt(0.5f);

// Boxes follow from the anchor's share of the size. Scaled by 2 and 0.5, the node is 200 x 25, so
// it spans 200 ± 100 and 300 ± 12.5. With anchor x 0.1 it reaches 10 left and 90 right; the half
// turn swaps these, giving 110 to 210.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundingBox,
    ::testing::Values(
        BoxCase{"anchor bottom left", {0, 0}, 1, 1, 0, 0, 0, {}, 200, 300, 300, 350},
        BoxCase{"anchor centre", {0.5f, 0.5f}, 1, 1, 0, 0, 0, {}, 150, 275, 250, 325},
        BoxCase{"anchor top centre", {0.5f, 1}, 1, 1, 0, 0, 0, {}, 150, 250, 250, 300},
        BoxCase{
            "scaled about centre", {0.5f, 0.5f}, 2, 0.5f, 0, 0, 0, {}, 100, 287.5f, 300, 312.5f},
        BoxCase{"zero scale is empty", {0.5f, 0.5f}, 0, 0, 0, 0, 0, {}, 200, 300, 200, 300},
        // Clockwise 90: the width now runs downwards.
        BoxCase{"rotated 90 about bottom left", {0, 0}, 1, 1, 90, 0, 0, {}, 200, 200, 250, 300},
        BoxCase{"rotated 45 about centre",
                {0.5f, 0.5f},
                1,
                1,
                45,
                0,
                0,
                {},
                200 - 75 * kSqrtHalf,
                300 - 75 * kSqrtHalf,
                200 + 75 * kSqrtHalf,
                300 + 75 * kSqrtHalf},
        // skewX 45 shears x by y: the top edge moves right by the height.
        BoxCase{"skewed in x", {0, 0}, 1, 1, 0, 45, 0, {}, 200, 300, 350, 350},
        BoxCase{"skewed in y", {0, 0}, 1, 1, 0, 0, 45, {}, 200, 300, 300, 450},
        // A half turn about y mirrors the node about its anchor.
        BoxCase{
            "turned 180 about y", {0.1f, 0.5f}, 1, 1, 0, 0, 0, {0, -180, 0}, 110, 275, 210, 325},
        BoxCase{"turned 90 about x is flat",
                {0.5f, 0.5f},
                1,
                1,
                0,
                0,
                0,
                {90, 0, 0},
                150,
                300,
                250,
                300}),
    [](const ::testing::TestParamInfo<BoxCase>& param) {
      // GoogleTest accepts only letters, digits and underscores here and needs unique names, so
      // two descriptions must not differ in punctuation alone.
      std::string name = param.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

class NodeTest : public EngineFixture {};

TEST_F(NodeTest, BoxOfChildIsInParentSpaceAndWorldBoxComposes) {
  Node* parent = Node::create();
  parent->setPosition(100, 100);
  parent->setScale(2);
  Node* child = Node::create();
  child->setContentSize({10, 10});
  child->setPosition(5, 5);
  parent->addChild(child);
  expectRectNear(child->getBoundingBox(), 5, 5, 15, 15);
  // The parent's scale applies before its position: 100 + 2 * 5 = 110 and 100 + 2 * 15 = 130.
  expectRectNear(child->getWorldBoundingBox(), 110, 110, 130, 130);
  Vec2 local = child->convertToNodeSpace({120, 120});
  EXPECT_NEAR(local.x, 5, 1e-4);
  EXPECT_NEAR(local.y, 5, 1e-4);
}

// The banner squeeze: a layer scaled to 0.93 in y about anchor (0.5, 0) shrinks towards its bottom
// edge, and touches converted into it land where its children are drawn.
TEST_F(NodeTest, TouchConversionIntoSqueezedLayer) {
  Layer* layer = Layer::create();
  scene->addChild(layer);
  layer->setAnchorPoint({0.5f, 0});
  layer->setScaleY(0.93f);
  EXPECT_EQ(layer->getPosition(), Vec2(0, 0));  // the anchor moved the pivot only

  Sprite* button = Sprite::create();
  button->setContentSize({100, 100});
  button->setPosition(512, 700);
  layer->addChild(button);
  expectRectNear(button->getWorldBoundingBox(), 462, 650 * 0.93f, 562, 750 * 0.93f);

  // 700 * 0.93 is 651 on screen, and dividing by the scale gives 700 again. Likewise 745 becomes
  // about 801, above the button's top at 750.
  Vec2 p = layer->convertToNodeSpace({512, 700 * 0.93f});
  EXPECT_NEAR(p.x, 512, 1e-3);
  EXPECT_NEAR(p.y, 700, 1e-3);
  // Both the box and p are in the layer's space; a world point would not match this box.
  EXPECT_TRUE(button->getBoundingBox().containsPoint(p));
  // The unsqueezed spot near the top is now outside the button.
  EXPECT_FALSE(button->getBoundingBox().containsPoint(layer->convertToNodeSpace({512, 745})));
}

TEST_F(NodeTest, ChildrenSortByZThenArrivalAndAReorderedNodeArrivesAnew) {
  Node* parent = Node::create();
  Node* a = Node::create();
  Node* b = Node::create();
  Node* c = Node::create();
  parent->addChild(a, 1);
  parent->addChild(b, 0);
  parent->addChild(c, 1);
  EXPECT_EQ(parent->getChildren(), (std::vector<Node*>{b, a, c}));
  b->setLocalZOrder(1);  // set last: on top of its equals
  EXPECT_EQ(parent->getChildren(), (std::vector<Node*>{a, c, b}));
  // Were this counted as a new arrival, a would move behind b, giving c, b, a.
  a->setLocalZOrder(1);  // unchanged: stays where it is
  EXPECT_EQ(parent->getChildren(), (std::vector<Node*>{a, c, b}));
  a->setLocalZOrder(-1);
  EXPECT_EQ(parent->getChildren(), (std::vector<Node*>{a, c, b}));
  // c joins a at -1 but arrived there later, so it still follows a.
  c->setLocalZOrder(-1);
  EXPECT_EQ(parent->getChildren(), (std::vector<Node*>{a, c, b}));
  a->setLocalZOrder(2);
  EXPECT_EQ(parent->getChildren(), (std::vector<Node*>{c, b, a}));
}

TEST_F(NodeTest, MissingPictureGivesEmptySprite) {
  for (const char* file : {"no such picture.png", ""}) {
    Sprite* s = Sprite::create(file);
    ASSERT_NE(s, nullptr);
    s->setPosition(100, 100);
    s->setScale(3);
    EXPECT_EQ(s->getContentSize(), Size(0, 0));
    EXPECT_TRUE(s->getBoundingBox().empty());
    // The sprite sits exactly at this point, yet an empty box contains nothing, not even its own
    // corner.
    EXPECT_FALSE(s->getBoundingBox().containsPoint({100, 100}));
    EXPECT_FALSE(s->getBoundingBox().intersectsRect(Rect(0, 0, 1000, 1000)));
    EXPECT_TRUE(s->textureName().empty());
    scene->addChild(s);
  }
  frames(2);  // and drawing, entering and leaving them is harmless
}

TEST_F(NodeTest, RefCountingThroughPoolAndParent) {
  Node* n = Node::create();
  // This one reference belongs to the autorelease pool, not to the test.
  EXPECT_EQ(n->referenceCount(), 1u);
  scene->addChild(n);
  EXPECT_EQ(n->referenceCount(), 2u);
  frames(1);  // the pool lets go
  EXPECT_EQ(n->referenceCount(), 1u);
  // Without this the parent's reference would be the last, and the checks after the removal would
  // read a destroyed node.
  n->retain();
  n->removeFromParent();
  EXPECT_EQ(n->referenceCount(), 1u);
  EXPECT_EQ(n->getParent(), nullptr);
  n->release();
}

}  // namespace

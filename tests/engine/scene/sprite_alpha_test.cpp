// A sprite answers what its picture holds under a point of its parent's space, through its
// transform and flips; the texture builds the alpha plane for it on demand, from the held pixels
// or from the file, and keeps it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Director.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestPictures.h"

namespace eng {
namespace {

// 4 x 2 pixels; the alpha of column x and row y (from the top) is 10 * (1 + x + 4 y), so every
// pixel tells where it lies: 10 20 30 40 above 50 60 70 80.
Image numberedAlpha() {
  Image image;
  image.width = 4;
  image.height = 2;
  for (int i = 0; i < 8; ++i)
    image.pixels.insert(image.pixels.end(), {200, 100, 50, static_cast<uint8_t>(10 * (1 + i))});
  return image;
}

struct AlphaCase {
  const char* what;
  Vec2 position, anchor;
  float scale, rotation;
  bool flipX, flipY;
  Size content;  // zero: the picture's own size
  Vec2 point;    // in the parent's space
  uint8_t alpha;
};

// The sprite at scale 10 about its centre at (100, 100) covers x 80-120, y 90-110; its pixel
// (column c, row r) has its centre at (85 + 10 c, 105 - 10 r).
const AlphaCase kCases[] = {
    {"top left", {100, 100}, {0.5f, 0.5f}, 10, 0, false, false, {}, {85, 105}, 10},
    {"bottom right", {100, 100}, {0.5f, 0.5f}, 10, 0, false, false, {}, {115, 95}, 80},
    {"second column, lower row", {100, 100}, {0.5f, 0.5f}, 10, 0, false, false, {}, {92, 91}, 60},
    {"at scale 1", {100, 100}, {0.5f, 0.5f}, 1, 0, false, false, {}, {100.5f, 100.5f}, 30},
    {"left edge belongs to the picture",
     {100, 100},
     {0.5f, 0.5f},
     10,
     0,
     false,
     false,
     {},
     {80, 95},
     50},
    {"right edge belongs to the picture",
     {100, 100},
     {0.5f, 0.5f},
     10,
     0,
     false,
     false,
     {},
     {120, 110},
     40},
    {"just left of the picture",
     {100, 100},
     {0.5f, 0.5f},
     10,
     0,
     false,
     false,
     {},
     {79.9f, 100},
     0},
    {"just above the picture", {100, 100}, {0.5f, 0.5f}, 10, 0, false, false, {}, {100, 110.1f}, 0},
    {"mirrored left to right", {100, 100}, {0.5f, 0.5f}, 10, 0, true, false, {}, {85, 105}, 40},
    {"mirrored top to bottom", {100, 100}, {0.5f, 0.5f}, 10, 0, false, true, {}, {85, 105}, 50},
    {"mirrored both ways", {100, 100}, {0.5f, 0.5f}, 10, 0, true, true, {}, {85, 105}, 80},
    // Anchor at the top right: the picture lies left of and below the position (x 10-50,
    // y 30-50).
    {"anchor top right", {50, 50}, {1, 1}, 10, 0, false, false, {}, {15, 45}, 10},
    {"anchor top right, below", {50, 50}, {1, 1}, 10, 0, false, false, {}, {15, 25}, 0},
    // Turned 90 degrees clockwise about its bottom-left corner at the origin: the top row now
    // runs down the right side (x 10-20, y 0 to -40).
    {"turned, top left pixel", {0, 0}, {0, 0}, 10, 90, false, false, {}, {15, -5}, 10},
    {"turned, bottom right pixel", {0, 0}, {0, 0}, 10, 90, false, false, {}, {5, -35}, 80},
    {"turned, where it lay before", {0, 0}, {0, 0}, 10, 90, false, false, {}, {5, 15}, 0},
    // Turned 45 degrees about its centre: pixel (2, 1) now lies straight below the centre, and
    // the corner of the box holds no picture.
    {"turned 45, below the centre",
     {100, 100},
     {0.5f, 0.5f},
     10,
     45,
     false,
     false,
     {},
     {100, 93},
     70},
    {"turned 45, corner of the box",
     {100, 100},
     {0.5f, 0.5f},
     10,
     45,
     false,
     false,
     {},
     {80, 120},
     0},
    // A content size of 8 x 4 stretches the picture over it: each pixel covers 2 x 2 units.
    {"stretched", {0, 0}, {0, 0}, 1, 0, false, false, {8, 4}, {7, 1}, 80},
    {"flattened to a line", {100, 100}, {0.5f, 0.5f}, 0, 0, false, false, {}, {100, 100}, 0},
};

class SpriteAlpha : public EngineFixture {};

TEST_F(SpriteAlpha, FollowsTheTransformAndTheFlipsAndIsZeroOutside) {
  Texture2D* texture = Texture2D::create(numberedAlpha(), "numbered");
  for (const AlphaCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Sprite* s = Sprite::createWithTexture(texture);
    if (c.content.width > 0) s->setContentSize(c.content);
    s->setAnchorPoint(c.anchor);
    s->setPosition(c.position);
    s->setScale(c.scale);
    s->setRotation(c.rotation);
    s->setFlippedX(c.flipX);
    s->setFlippedY(c.flipY);
    EXPECT_EQ(s->alphaAtPoint(c.point), c.alpha);
  }
  EXPECT_EQ(Sprite::create()->alphaAtPoint({0, 0}), 0) << "an empty sprite";
  EXPECT_EQ(Sprite::create("missing.png")->alphaAtPoint({0, 0}), 0) << "a missing picture";
}

TEST_F(SpriteAlpha, ThePlaneComesFromTheFileWhenThePixelsAreGoneAndStays) {
  TestPictures pictures;
  pictures.add("quarter.png", 3, 2, 0xff000040u);
  TextureCache& cache = Director::shared().getTextureCache();
  Texture2D* t = cache.addImage("quarter.png");
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->releasePixels());
  EXPECT_EQ(t->alphaAt(2, 1), 0x40);
  EXPECT_FALSE(t->hasPixels()) << "the decode for the plane is not kept as pixels";
  EXPECT_EQ(t->alphaAt(3, 0), 0) << "outside the picture";
  EXPECT_EQ(t->alphaAt(0, -1), 0) << "outside the picture";
  // Kept: the file may go.
  std::filesystem::remove(pictures.folder() + "/quarter.png");
  EXPECT_EQ(t->alphaAt(0, 0), 0x40);

  // A picture whose file has gone before it was ever asked has no alpha to give.
  pictures.add("gone.png", 2, 2);
  Texture2D* gone = cache.addImage("gone.png");
  ASSERT_TRUE(gone && gone->releasePixels());
  std::filesystem::remove(pictures.folder() + "/gone.png");
  EXPECT_EQ(gone->alphaAt(0, 0), 0);
}

}  // namespace
}  // namespace eng

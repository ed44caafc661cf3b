// Pictures go to the GPU ahead of their first draw, a bounded part per frame, and whole when a
// sprite draws them first; afterwards a picture read from a file keeps no pixels in memory.
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "tests/render/RenderFixture.h"

using namespace eng;
using rendertest::near;
using rendertest::Rgba;

namespace {

constexpr int kWide = 100, kHigh = 60, kRowsPerFrame = 10;
const Rgba kTopColour{255, 0, 0, 255}, kBottomColour{0, 0, 255, 255};

class TextureUpload : public rendertest::RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    if (IsSkipped()) return;
    eng::GlesRenderer::Config config;
    config.uploadAheadBytesPerFrame = kWide * 4 * kRowsPerFrame;
    Director::shared().setRenderContext(nullptr);
    renderer = GlesRenderer::create(config);
    ASSERT_TRUE(renderer);
    Director::shared().setRenderContext(renderer.get());
    // Red rows above, blue rows below: a half-sent picture would show its bottom black.
    rendertest::addPicture(pictures, "rows.png", kWide, kHigh, [](int, int row) {
      return row < kHigh / 2 ? 0xff0000ffu : 0x0000ffffu;
    });
  }
  Texture2D* decoded() { return Director::shared().getTextureCache().addImage("rows.png"); }
  // A sprite of the picture at 1:1 with its bottom left at (100, 100); checks the frame.
  void expectDrawnWhole() {
    Sprite* s = Sprite::create("rows.png");
    s->setAnchorPoint({0, 0});
    s->setPosition(100, 100);
    scene->addChild(s);
    Image frame = shot();
    EXPECT_TRUE(near(pixel(frame, 150, 100 + kHigh - 2), kTopColour, 2));
    EXPECT_TRUE(near(pixel(frame, 150, 101), kBottomColour, 2));
  }
};

TEST_F(TextureUpload, ADecodedPictureGoesUpInStripsOverTheNextFrames) {
  Texture2D* t = decoded();
  const int framesNeeded = kHigh / kRowsPerFrame;
  for (int i = 1; i < framesNeeded; ++i) {
    frames(1);
    EXPECT_EQ(t->gpuName(), 0u) << "frame " << i;
    EXPECT_EQ(renderer->uploadsLastFrame(), 0u);
  }
  frames(1);
  EXPECT_NE(t->gpuName(), 0u);
  EXPECT_EQ(renderer->uploadsLastFrame(), 1u);
  EXPECT_FALSE(t->hasPixels());
  EXPECT_TRUE(Director::shared().getTextureCache().texturesWithoutGpuCopy().empty());
  expectDrawnWhole();
  EXPECT_EQ(renderer->uploadsLastFrame(), 0u);
}

TEST_F(TextureUpload, APictureDrawnHalfwaySendsItsRemainingRowsThen) {
  Texture2D* t = decoded();
  frames(2);
  EXPECT_EQ(t->gpuName(), 0u);
  expectDrawnWhole();
  EXPECT_NE(t->gpuName(), 0u);
  EXPECT_EQ(renderer->uploadsLastFrame(), 1u);
}

TEST_F(TextureUpload, NothingGoesAheadWhileTheWindowIsNotDrawn) {
  renderer->setWindowDrawing(false);
  Texture2D* t = decoded();
  frames(kHigh / kRowsPerFrame * 2);
  EXPECT_EQ(t->gpuName(), 0u);
  EXPECT_TRUE(t->hasPixels());
}

TEST_F(TextureUpload, PixelsLetGoComeBackFromTheFileForAnotherRenderer) {
  decoded();
  expectDrawnWhole();
  EXPECT_FALSE(decoded()->hasPixels());
  makeRenderer(1024, 768);
  Image frame = shot();
  EXPECT_TRUE(near(pixel(frame, 150, 100 + kHigh - 2), kTopColour, 2));
  EXPECT_TRUE(near(pixel(frame, 150, 101), kBottomColour, 2));
}

TEST_F(TextureUpload, APictureMadeInMemoryKeepsItsPixels) {
  Image image;
  image.width = image.height = 4;
  image.pixels.assign(4 * 4 * 4, 255);
  Sprite* s = Sprite::createWithTexture(Texture2D::create(std::move(image), "memory"));
  s->setPosition(300, 300);
  scene->addChild(s);
  frames(1);
  EXPECT_NE(s->getTexture()->gpuName(), 0u);
  EXPECT_TRUE(s->getTexture()->hasPixels());
}

}  // namespace

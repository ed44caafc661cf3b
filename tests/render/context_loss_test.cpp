// A lost GL context: after Director::contextLost, a new EGL context and renderer, and
// Director::contextReady, every picture draws as before (textures of their own, atlas pages,
// pictures made in memory) and render textures hold what was drawn into them, byte for byte.
#include <memory>
#include <string>

#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "tests/render/RenderFixture.h"

using namespace eng;

namespace {

class ContextLoss : public rendertest::RenderFixture {
 protected:
  void TearDown() override {
    RenderFixture::TearDown();  // frees what the last renderer made, its context current
    fresh_.reset();
    if (headless::EglContext* shared = rendertest::sharedContext(nullptr)) shared->makeCurrent();
  }

  // The host's sequence on a loss, the old context destroyed (the fixture's shared one only made
  // not current) before a new one is made.
  void loseContext() {
    Director& d = Director::shared();
    d.contextLost();
    d.setRenderContext(nullptr);
    renderer.reset();
    fresh_.reset();
    std::string why;
    fresh_ = headless::EglContext::create(GLView::contextAttributes(), &why);
    ASSERT_TRUE(fresh_) << why;
    makeRenderer(1024, 768);
    d.contextReady();
  }
  // The renderer stops answering before the director hears of the loss, as a browser's context
  // does: nothing can be read back any more.
  void loseContextWithoutWarning() {
    renderer->forgetGpuObjects();
    loseContext();
  }

  static Sprite* placed(Sprite* s, float x, float y) {
    s->setAnchorPoint({0, 0});
    s->setPosition(x, y);
    return s;
  }

  std::unique_ptr<headless::EglContext> fresh_;
};

TEST_F(ContextLoss, EveryKindOfPictureAndTargetComesBackAsItWas) {
  rendertest::addPicture(pictures, "checks.png", 17, 9,
                         [](int x, int row) { return (x + row) % 2 ? 0xff0000ffu : 0x00ff00ffu; });
  rendertest::addPicture(pictures, "ring.png", 12, 12, [](int x, int row) {
    const int dx = 2 * x - 11, dy = 2 * row - 11;
    return dx * dx + dy * dy < 100 ? 0xffffff80u : 0x00000000u;
  });
  pictures.add("alone.png", 30, 20, 0x2040c0c0u);
  Director& d = Director::shared();
  // Asked for while the scene is made: they share an atlas page.
  Scene* next = Scene::create();
  Sprite* checks = placed(Sprite::create("checks.png"), 100, 100);
  checks->setScale(3);
  checks->setRotation(20);
  next->addChild(checks);
  next->addChild(placed(Sprite::create("ring.png"), 300, 100));
  Image memory;
  memory.width = 4;
  memory.height = 4;
  memory.pixels.assign(64, 0);
  for (size_t i = 0; i < 64; i += 4) memory.pixels[i] = memory.pixels[i + 3] = uint8_t(60 + i * 3);
  Sprite* fromMemory =
      placed(Sprite::createWithTexture(Texture2D::create(memory, "memory")), 500, 100);
  fromMemory->setScale(10);
  next->addChild(fromMemory);
  d.replaceScene(next);
  frames(1);
  ASSERT_TRUE(checks->getTexture()->atlasPage()) << "the test needs an atlas page";
  // Asked for and drawn in one frame of the running scene: a texture of its own.
  Sprite* alone = placed(Sprite::create("alone.png"), 700, 100);
  next->addChild(alone);
  frames(1);
  ASSERT_FALSE(alone->getTexture()->atlasPage());
  ASSERT_FALSE(alone->getTexture()->hasPixels()) << "let go after the upload: reloaded later";

  RenderTexture* canvas = RenderTexture::create(256, 128);
  canvas->retain();
  canvas->beginWithClear({0, 0, 0.5f, 0.5f});
  canvas->draw(checks);
  canvas->end();
  frames(1);
  const Image frame = shot();
  const std::optional<Image> drawn = canvas->readPixels();
  ASSERT_TRUE(drawn);

  // Twice: the second loss destroys a context made by the first.
  for (int loss = 1; loss <= 2; ++loss) {
    SCOPED_TRACE("loss " + std::to_string(loss));
    loseContext();
    const Image again = shot();
    EXPECT_TRUE(again.pixels == frame.pixels) << "the window differs after the loss";
    const std::optional<Image> kept = canvas->readPixels();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->pixels == drawn->pixels) << "the render texture differs after the loss";
  }

  // Drawing into the target goes on over what it held: as on a context never lost.
  canvas->begin();
  canvas->draw(fromMemory);
  canvas->end();
  const std::optional<Image> afterLoss = canvas->readPixels();
  RenderTexture* control = RenderTexture::create(256, 128);
  control->beginWithClear({0, 0, 0.5f, 0.5f});
  control->draw(checks);
  control->draw(fromMemory);
  control->end();
  const std::optional<Image> never = control->readPixels();
  ASSERT_TRUE(afterLoss && never);
  EXPECT_TRUE(afterLoss->pixels == never->pixels);
  canvas->release();
}

// What a render texture keeps depends on when it was drawn and whether the old context still
// answers when the director hears of the loss.
TEST_F(ContextLoss, ARenderTextureKeepsWhatWasDrawnUpToTheLastCopy) {
  pictures.add("red.png", 40, 40, 0xff0000ffu);
  pictures.add("green.png", 40, 40, 0x00ff00ffu);
  Sprite* red = placed(Sprite::create("red.png"), 0, 0);
  Sprite* green = placed(Sprite::create("green.png"), 20, 0);
  scene->addChild(red);
  scene->addChild(green);
  frames(1);

  struct Case {
    const char* name;
    bool frameAfterGreen;  // a frame ends between the green drawing and the loss
    bool warned;           // the context still answers at contextLost
    bool greenKept;
  };
  const Case cases[] = {
      {"green drawn, a frame, then the loss", true, true, true},
      {"green drawn, a frame, then a loss without warning", true, false, true},
      {"green drawn, the loss before any frame", false, true, true},
      // Nothing can be read: the copy of the frame before, without the green, is what is left.
      {"green drawn, a loss without warning before any frame", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderTexture* rt = RenderTexture::create(64, 40);
    rt->retain();
    rt->draw(red);
    frames(1);  // the red is copied
    rt->draw(green);
    if (c.frameAfterGreen) frames(1);
    if (c.warned)
      loseContext();
    else
      loseContextWithoutWarning();
    const std::optional<Image> image = rt->readPixels();
    ASSERT_TRUE(image);
    EXPECT_TRUE(rendertest::near(rendertest::at(*image, 10, 20), {255, 0, 0, 255}, 0));
    const rendertest::Rgba greenSpot = rendertest::at(*image, 50, 20);
    if (c.greenKept)
      EXPECT_TRUE(rendertest::near(greenSpot, {0, 255, 0, 255}, 0));
    else
      EXPECT_TRUE(rendertest::near(greenSpot, {0, 0, 0, 0}, 0));
    rt->release();
  }
}

TEST_F(ContextLoss, FramesRunUndrawnUntilTheContextIsReady) {
  pictures.add("red.png", 40, 40, 0xff0000ffu);
  Sprite* red = placed(Sprite::create("red.png"), 0, 0);
  scene->addChild(red);
  const Image before = shot();
  Director& d = Director::shared();
  d.contextLost();
  EXPECT_TRUE(d.isContextLost());
  // The renderer forgot its objects: it draws and reads nothing, and frames go on.
  red->setPosition(100, 0);
  frames(3);
  EXPECT_FALSE(renderer->readFrame());
  EXPECT_EQ(d.getFrameCount(), 5u);
  // A host that had no new context to give: the same renderer cannot come back.
  d.setRenderContext(nullptr);
  renderer.reset();
  makeRenderer(1024, 768);
  d.contextReady();
  EXPECT_FALSE(d.isContextLost());
  const Image after = shot();
  EXPECT_TRUE(rendertest::near(pixel(after, 120, 20), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(rendertest::near(pixel(after, 20, 20), {0, 0, 0, 255}, 0));
  EXPECT_FALSE(before.pixels == after.pixels);
}

}  // namespace

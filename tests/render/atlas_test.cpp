// Pictures a scene asks for while it is made and draws in its first frame share an atlas page: the
// scene's pictures drawn in turn take one draw call, and every pixel on screen is what each picture
// as a texture of its own gave, however it is drawn (scaled, turned, flipped, in part, as
// triangles).
#include "engine/render/TextureAtlas.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/Texture2D.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "tests/render/RenderFixture.h"

using namespace eng;
using rendertest::near;

namespace {

class AtlasRender : public rendertest::RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    if (IsSkipped()) return;
    // Hard edges of full colour up to the border (what bleeding from a neighbour would show)
    // and a transparent one.
    rendertest::addPicture(pictures, "checks.png", 17, 9, [](int x, int row) {
      return (x + row) % 2 ? 0xff0000ffu : 0x00ff00ffu;
    });
    rendertest::addPicture(pictures, "bars.png", 8, 16,
                           [](int x, int) { return x < 4 ? 0x0000ffffu : 0xffff00ffu; });
    rendertest::addPicture(pictures, "ring.png", 12, 12, [](int x, int row) {
      const int dx = 2 * x - 11, dy = 2 * row - 11;
      return dx * dx + dy * dy < 100 ? 0xffffff80u : 0x00000000u;
    });
  }
  void TearDown() override {
    Director::shared().getTextureCache().atlas().setEnabled(true);
    RenderFixture::TearDown();
  }

  // A new scene of the pictures in turn, each sprite drawn differently, made before it enters
  // (as a screen is); the window after its first frame.
  Image drawScene(bool atlas) {
    Director& d = Director::shared();
    d.getTextureCache().removeAllTextures();
    d.getTextureCache().atlas().setEnabled(atlas);
    Scene* next = Scene::create();
    const char* names[] = {"checks.png", "bars.png", "ring.png"};
    for (int i = 0; i < 9; ++i) {
      Sprite* s = Sprite::create(names[i % 3]);
      s->setPosition(80.0f + 110.0f * static_cast<float>(i), 300);
      s->setScale(1 + 0.7f * static_cast<float>(i));
      s->setRotation(13.0f * static_cast<float>(i));
      s->setFlippedX(i % 2 == 1);
      s->setFlippedY(i % 4 == 3);
      next->addChild(s);
    }
    for (ProgressTimer::Type type : {ProgressTimer::Type::Bar, ProgressTimer::Type::Radial}) {
      ProgressTimer* p = ProgressTimer::create(Sprite::create("checks.png"));
      p->setType(type);
      p->setMidpoint({0, 0});
      p->setBarChangeRate({1, 0});
      p->setPercentage(60);
      p->setScale(9);
      p->setPosition(type == ProgressTimer::Type::Bar ? 200 : 600, 600);
      next->addChild(p);
    }
    d.replaceScene(next);
    Image frame = shot();
    calls = renderer->drawCallsLastFrame();
    return frame;
  }
  size_t calls = 0;
};

TEST_F(AtlasRender, AScenesPicturesInTurnTakeOneDrawCallAndLookTheSame) {
  const Image own = drawScene(false);
  // A draw call per sprite as their pictures alternate; the two timers share one.
  EXPECT_EQ(calls, 10u);
  const Image paged = drawScene(true);
  EXPECT_EQ(calls, 1u);
  const Texture2D* page = Director::shared().getTextureCache().addImage("bars.png")->atlasPage();
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->gpuName(), 0u);
  ASSERT_EQ(own.pixels.size(), paged.pixels.size());
  // Turned and scaled, a sample point in the page's coordinates may round the last bit of the
  // 8-bit filter weight the other way (17 channels of the whole window here); nothing more.
  int largest = 0;
  for (size_t i = 0; i < own.pixels.size(); ++i)
    largest = std::max(largest, std::abs(own.pixels[i] - paged.pixels[i]));
  EXPECT_LE(largest, 1);

  // Another renderer sends the page again from the pictures' files.
  EXPECT_FALSE(Director::shared().getTextureCache().addImage("bars.png")->hasPixels());
  makeRenderer(1024, 768);
  const Image again = shot();
  EXPECT_TRUE(again.pixels == paged.pixels);
}

TEST_F(AtlasRender, PicturesNoFrameDrawsGoAheadInStripsAndThoseAFrameDrawsSharePages) {
  // Asked for and not drawn: the small ones share a page of their own, the large one stays alone;
  // three frames' worth of 100 bytes each do not send the page whole, the rest goes with its
  // first draw. The hit test reads each picture as it was, before and after.
  GlesRenderer::Config config;
  config.uploadAheadBytesPerFrame = 100;
  Director::shared().setRenderContext(nullptr);
  renderer = GlesRenderer::create(config);
  ASSERT_TRUE(renderer);
  Director::shared().setRenderContext(renderer.get());
  TextureCache& cache = Director::shared().getTextureCache();
  const int side = 257;  // past TextureAtlas::kLargestUnseen
  rendertest::addPicture(pictures, "large.png", side, side, [](int, int) { return 0xffffffffu; });
  RefPtr<Texture2D> ring = cache.addImage("ring.png"), checks = cache.addImage("checks.png");
  RefPtr<Texture2D> large = cache.addImage("large.png");
  EXPECT_EQ(ring->alphaAt(0, 0), 0);
  EXPECT_EQ(ring->alphaAt(6, 6), 0x80);
  frames(3);
  ASSERT_NE(ring->atlasPage(), nullptr);
  EXPECT_EQ(ring->atlasPage(), checks->atlasPage());
  EXPECT_EQ(large->atlasPage(), nullptr);
  EXPECT_FALSE(large->awaitsAtlas());
  EXPECT_EQ(ring->gpuName(), 0u);
  EXPECT_FALSE(cache.texturesWithoutGpuCopy().empty());
  for (const auto& [name, x] :
       std::vector<std::pair<std::string, float>>{{"checks.png", 300}, {"ring.png", 500}}) {
    Sprite* s = Sprite::create(name);
    s->setScale(10);
    s->setPosition(x, 300);
    scene->addChild(s);
  }
  large = nullptr;
  cache.removeTexture("large.png");
  const Image frame = shot();
  EXPECT_NE(ring->gpuName(), 0u);
  EXPECT_EQ(renderer->drawCallsLastFrame(), 1u);
  EXPECT_TRUE(cache.texturesWithoutGpuCopy().empty());
  // Checks of 10 pixels: the top-left one green, its right neighbour red (filtered from pixel
  // centres half a pixel off the texels'); the ring's middle.
  EXPECT_TRUE(near(pixel(frame, 300 - 85 + 5, 300 + 45 - 5), {0, 255, 0, 255}, 13));
  EXPECT_TRUE(near(pixel(frame, 300 - 85 + 15, 300 + 45 - 5), {255, 0, 0, 255}, 13));
  EXPECT_TRUE(near(pixel(frame, 500, 300), {128, 128, 128, 255}, 1));
  EXPECT_FALSE(ring->hasPixels());
  EXPECT_EQ(ring->alphaAt(0, 0), 0);
  EXPECT_EQ(ring->alphaAt(6, 6), 0x80);

  // Two pictures asked for in the middle of a screen and shown by the next frame share a page.
  rendertest::addPicture(pictures, "dot.png", 3, 3, [](int, int) { return 0xff00ffffu; });
  for (const auto& [name, x] :
       std::vector<std::pair<std::string, float>>{{"bars.png", 700}, {"dot.png", 800}}) {
    Sprite* s = Sprite::create(name);
    s->setPosition(x, 300);
    scene->addChild(s);
  }
  frames(1);
  const Texture2D* page = cache.addImage("bars.png")->atlasPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(cache.addImage("dot.png")->atlasPage(), page);
  EXPECT_NE(page->gpuName(), 0u);
}

// A scene whose first frame would make megabytes of textures (here an atlas page of two large
// pictures) enters only once they are on the GPU, the leaving scene showing meanwhile. Whatever
// happens while it waits, it enters within a bounded number of frames and draws exactly what it
// would have drawn had its first frame made them.
class EnteringScene : public rendertest::RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    if (IsSkipped()) return;
    // 1.5 MB each, together past Director::kFirstFrameMakesAtMost.
    rendertest::addPicture(pictures, "left.png", 500, 740, [](int x, int row) {
      return static_cast<uint32_t>((x % 256) << 24 | (row % 256) << 16 | 0x40ff);
    });
    rendertest::addPicture(pictures, "right.png", 500, 740, [](int x, int row) {
      return static_cast<uint32_t>((row % 256) << 24 | 0x80 << 16 | (x % 256) << 8 | 0xff);
    });
  }
  static Scene* twoPictures() {
    Scene* s = Scene::create();
    for (const auto& [name, x] :
         std::vector<std::pair<std::string, float>>{{"left.png", 256}, {"right.png", 768}}) {
      Sprite* sprite = Sprite::create(name);
      sprite->setPosition(x, 384);
      s->addChild(sprite);
    }
    return s;
  }
  // Frames until `next` runs; the frame after which it first did.
  int framesUntilRunning(const Scene* next) {
    int n = 0;
    while (Director::shared().getRunningScene() != next &&
           n <= 2 * Director::kMostFramesBeforeEntering) {
      frames(1);
      ++n;
    }
    return n;
  }
};

TEST_F(EnteringScene, WaitsForItsPagesAndEntersCompleteWhateverHappensMeanwhile) {
  Director& d = Director::shared();
  TextureCache& cache = d.getTextureCache();
  // What the scene looks like made of pictures of their own (which enter at once).
  cache.atlas().setEnabled(false);
  Scene* plain = twoPictures();
  d.replaceScene(plain);
  framesUntilRunning(plain);
  const Image expected = shot();
  cache.atlas().setEnabled(true);

  struct Case {
    const char* what;
    std::function<void()> meanwhile;  // after the first frame of waiting
    int mostFrames;                   // until the scene runs
  };
  const Case cases[] = {
      {"nothing", [] {}, Director::kMostFramesBeforeEntering},
      {"the context is lost", [] { Director::shared().contextLost(); }, 2},
      {"the cache is emptied", [] { Director::shared().getTextureCache().removeAllTextures(); },
       Director::kMostFramesBeforeEntering},
      {"a frame nobody looks at", [this] { renderer->setWindowDrawing(false); }, 2},
      {"another scene is asked for", [] { Director::shared().replaceScene(twoPictures()); },
       Director::kMostFramesBeforeEntering},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d.replaceScene(Scene::create());
    frames(1);
    cache.removeAllTextures();
    Scene* next = twoPictures();
    d.replaceScene(next);
    frames(1);
    // The frame that asked for it: the leaving scene still shows, no page is made yet.
    EXPECT_NE(d.getRunningScene(), next);
    const Texture2D* page = cache.addImage("left.png")->atlasPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->gpuName(), 0u);
    c.meanwhile();
    if (d.getPendingScene() != next) next = d.getPendingScene();
    const int waited = framesUntilRunning(next);
    EXPECT_LE(waited, c.mostFrames);
    if (std::string(c.what) == "nothing") {
      // Its storage made in a frame of its own, then its rows: more than one frame.
      EXPECT_GE(waited, 2);
      EXPECT_NE(page->gpuName(), 0u);
    }
    renderer->setWindowDrawing(true);
    if (d.isContextLost()) {
      makeRenderer(1024, 768);
      d.contextReady();
    }
    const Image frame = shot();
    EXPECT_TRUE(frame.pixels == expected.pixels);
    // A scene that waited made nothing in its first frames.
    if (std::string(c.what) == "nothing") {
      EXPECT_EQ(renderer->uploadsLastFrame(), 0u);
    }
  }
}

}  // namespace

// Textures keep premultiplied pixels, and only a texture read from a file may let them go (the
// renderer does after uploading): they come back from the file, or not at all when it changed.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Director.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestPictures.h"

namespace eng {
namespace {

Image onePixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Image image;
  image.width = image.height = 1;
  image.pixels = {r, g, b, a};
  return image;
}

// Two rows, one pixel each: (200, 100, 50, 128) above (90, 80, 70, 0).
Image twoRows() {
  Image image;
  image.width = 1;
  image.height = 2;
  image.pixels = {200, 100, 50, 128, 90, 80, 70, 0};
  return image;
}

TEST(Texture, KeepsItsPixelsPremultiplied) {
  const std::vector<uint8_t> top{100, 50, 25, 128}, bottom{0, 0, 0, 0};
  auto rows = [](const uint8_t* p, int n) { return std::vector<uint8_t>(p, p + 4 * n); };
  Texture2D* t = Texture2D::create(twoRows(), "rows");
  EXPECT_EQ(rows(t->premultipliedRows(0, 1), 1), top);
  // Asked again and with the next row: nothing is premultiplied a second time.
  std::vector<uint8_t> both = top;
  both.insert(both.end(), bottom.begin(), bottom.end());
  EXPECT_EQ(rows(t->premultipliedRows(0, 2), 2), both);
  EXPECT_EQ(rows(t->premultipliedRows(1, 2), 1), bottom);
  EXPECT_EQ(t->premultipliedRows(1, 3), nullptr);
  EXPECT_EQ(t->premultipliedRows(-1, 1), nullptr);

  Image mismatched = twoRows();
  mismatched.width = 2;  // the buffer holds two pixels, not four
  Texture2D* bad = Texture2D::create(std::move(mismatched), "bad");
  EXPECT_FALSE(bad->hasPixels());
  EXPECT_EQ(bad->getPixelsWide(), 0);
  EXPECT_EQ(bad->premultipliedRows(0, 1), nullptr);
  AutoreleasePool::instance().drain();
}

TEST(Texture, OnlyAPictureFromAFileLetsItsPixelsGoAndTheyComeBackFromIt) {
  Director::shared().reset();
  TestPictures pictures;
  pictures.add("half.png", 4, 2, 0xff000080u);
  Texture2D* fromFile = Director::shared().getTextureCache().addImage("half.png");
  ASSERT_TRUE(fromFile);
  const uint8_t* p = fromFile->premultipliedRows(0, 2);
  const std::vector<uint8_t> pixels(p, p + 4 * 2 * 4);
  EXPECT_EQ(pixels[0], 128);

  EXPECT_TRUE(fromFile->releasePixels());
  EXPECT_FALSE(fromFile->hasPixels());
  EXPECT_EQ(fromFile->byteSize(), 4u * 2 * 4);  // still what the picture costs on the GPU
  EXPECT_EQ(fromFile->getContentSize().width, 4);
  EXPECT_TRUE(fromFile->reloadPixels());
  p = fromFile->premultipliedRows(0, 2);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 4 * 2 * 4), pixels);

  Texture2D* inMemory = Texture2D::create(onePixel(1, 2, 3, 255), "memory");
  EXPECT_FALSE(inMemory->releasePixels());
  EXPECT_TRUE(inMemory->hasPixels());

  // The file replaced by a picture of another size, or gone: the pixels stay away.
  ASSERT_TRUE(fromFile->releasePixels());
  pictures.add("half.png", 3, 3);
  EXPECT_FALSE(fromFile->reloadPixels());
  std::filesystem::remove(pictures.folder() + "/half.png");
  EXPECT_FALSE(fromFile->reloadPixels());
  EXPECT_FALSE(fromFile->hasPixels());
  Director::shared().reset();
}

TEST(TextureCache, ListsThePicturesWithoutAGpuCopyOldestFirst) {
  Director::shared().reset();
  TestPictures pictures;
  TextureCache& cache = Director::shared().getTextureCache();
  for (const char* name : {"a.png", "b.png", "c.png"}) pictures.add(name, 2, 2);
  Texture2D* a = cache.addImage("a.png");
  Texture2D* b = cache.addImage("b.png");
  Texture2D* c = cache.addImage("c.png");
  cache.addImage("a.png");  // cached: not listed twice
  auto listed = [&] {
    auto s = cache.texturesWithoutGpuCopy();
    return std::vector<Texture2D*>(s.begin(), s.end());
  };
  EXPECT_EQ(listed(), (std::vector<Texture2D*>{a, b, c}));
  b->setGpuName(7, nullptr);
  EXPECT_EQ(listed(), (std::vector<Texture2D*>{a, c}));
  cache.removeAllTextures();
  EXPECT_TRUE(listed().empty());
  Director::shared().reset();
}

// A scene change lets go of the pictures of the screens left beyond a budget, and keeps those in
// use, those the new screen preloaded while it was made, and those the last screen asked for.
class TextureCacheAcrossScenes : public EngineFixture {
 protected:
  // Pictures of distinct sizes, so the cache's byte total tells which it holds.
  void SetUp() override {
    EngineFixture::SetUp();
    for (int i = 0; i < 6; ++i) pictures.add(name(i), 1 << i, 1);
    Director::shared().getTextureCache().setUnusedBudget(0);
  }
  void TearDown() override {
    Director::shared().getTextureCache().setUnusedBudget(kDefaultBudget);
    EngineFixture::TearDown();
  }
  const size_t kDefaultBudget = Director::shared().getTextureCache().unusedBudget();
  static std::string name(int i) { return "p" + std::to_string(i) + ".png"; }
  static size_t bytes(std::initializer_list<int> held) {
    size_t sum = 0;
    for (int i : held) sum += 4u << i;
    return sum;
  }
  static Scene* showing(int picture) {
    Scene* s = Scene::create();
    s->addChild(Sprite::create(name(picture)));
    return s;
  }
  static void replace(Scene* s) {
    Director::shared().replaceScene(s);
    frames(1);
  }
  static size_t held() { return Director::shared().getTextureCache().totalBytes(); }
  TestPictures pictures;
};

TEST_F(TextureCacheAcrossScenes, ASceneChangeLetsGoOfThePicturesOfScreensLeft) {
  TextureCache& cache = Director::shared().getTextureCache();
  replace(showing(0));
  EXPECT_EQ(held(), bytes({0}));

  // Screen 1 preloads picture 2 while it is made and shows picture 1.
  Scene* next = showing(1);
  cache.addImage(name(2));
  replace(next);
  EXPECT_EQ(held(), bytes({1, 2}));

  // Screen 1 asks for picture 3 while it runs (a picture it shows for a moment).
  cache.addImage(name(3));
  replace(showing(4));
  EXPECT_EQ(held(), bytes({3, 4})) << "the preload and screen 1's picture go, the latest stays";

  replace(showing(5));
  EXPECT_EQ(held(), bytes({5}));

  // A picture held elsewhere (here by a sprite outside the scene) stays however old it is.
  RefPtr<Sprite> kept = Sprite::create(name(0));
  replace(showing(4));
  replace(showing(5));
  EXPECT_EQ(held(), bytes({0, 5}));
}

TEST_F(TextureCacheAcrossScenes, TheScreensJustLeftStayWhileTheyFitTheBudget) {
  Director::shared().getTextureCache().setUnusedBudget(bytes({1, 2}));
  replace(showing(0));
  replace(showing(1));
  replace(showing(2));
  EXPECT_EQ(held(), bytes({0, 1, 2}));
  replace(showing(3));
  EXPECT_EQ(held(), bytes({1, 2, 3})) << "the oldest goes first";
  replace(showing(4));
  EXPECT_EQ(held(), bytes({4})) << "3 does not fit: it and everything older go";
}

}  // namespace
}  // namespace eng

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

TEST(Texture, KeepsItsPixelsPremultiplied) {
  struct Case {
    Image image;
    std::vector<uint8_t> expected;
  };
  Case cases[] = {
      {onePixel(200, 100, 50, 128), {100, 50, 25, 128}},
      {onePixel(255, 255, 255, 255), {255, 255, 255, 255}},
      {onePixel(90, 80, 70, 0), {0, 0, 0, 0}},
  };
  for (Case& c : cases) {
    Texture2D* t = Texture2D::create(std::move(c.image), "pixel");
    EXPECT_EQ(t->premultipliedPixels(), c.expected);
  }
  Image mismatched = onePixel(1, 2, 3, 4);
  mismatched.width = 2;  // the buffer holds one pixel
  Texture2D* t = Texture2D::create(std::move(mismatched), "bad");
  EXPECT_FALSE(t->hasPixels());
  EXPECT_EQ(t->getPixelsWide(), 0);
  AutoreleasePool::instance().drain();
}

TEST(Texture, OnlyAPictureFromAFileLetsItsPixelsGoAndTheyComeBackFromIt) {
  Director::shared().reset();
  TestPictures pictures;
  pictures.add("half.png", 4, 2, 0xff000080u);
  Texture2D* fromFile = Director::shared().getTextureCache().addImage("half.png");
  ASSERT_TRUE(fromFile);
  const std::vector<uint8_t> pixels = fromFile->premultipliedPixels();
  EXPECT_EQ(pixels[0], 128);

  EXPECT_TRUE(fromFile->releasePixels());
  EXPECT_FALSE(fromFile->hasPixels());
  EXPECT_EQ(fromFile->byteSize(), 4u * 2 * 4);  // still what the picture costs on the GPU
  EXPECT_EQ(fromFile->getContentSize().width, 4);
  EXPECT_TRUE(fromFile->reloadPixels());
  EXPECT_EQ(fromFile->premultipliedPixels(), pixels);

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

// A scene change lets go of the pictures of the screens left, and keeps those in use, those the
// new screen preloaded while it was made, and those the last screen asked for.
class TextureCacheAcrossScenes : public EngineFixture {
 protected:
  // Pictures of distinct sizes, so the cache's byte total tells which it holds.
  void SetUp() override {
    EngineFixture::SetUp();
    for (int i = 0; i < 6; ++i) pictures.add(name(i), 1 << i, 1);
  }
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

}  // namespace
}  // namespace eng

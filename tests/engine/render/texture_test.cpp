// Textures keep premultiplied pixels, and only a texture read from a file may let them go (the
// renderer does after uploading): they come back from the file, or not at all when it changed.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Director.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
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

}  // namespace
}  // namespace eng

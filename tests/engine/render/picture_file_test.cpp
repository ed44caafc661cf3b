// The pictures a host decoded ahead of the engine (the browser's, from the web packages' WebP):
// the texture cache reads them as it reads a PNG, and refuses a damaged one from its header.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/image/HostDecodedPictures.h"
#include "engine/image/PictureFile.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "tests/engine/TestPictures.h"

namespace eng {
namespace {

using Bytes = std::vector<uint8_t>;

// 2 x 2: opaque, half-covered, clear with colour under it, a faint one.
Image smallPicture() {
  Image image;
  image.width = 2;
  image.height = 2;
  image.pixels = {255, 0, 0, 255, 200, 100, 50, 128, 90, 80, 70, 0, 1, 254, 3, 1};
  return image;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(PictureFile, ADecodedPictureReadsBackAndADamagedOneIsRefusedFromItsHeader) {
  const Image picture = smallPicture();
  const Bytes good = encodeDecodedPicture(picture);
  ASSERT_EQ(good.size(), kDecodedPictureHeader + 16);
  auto withSize = [&](uint32_t w, uint32_t h) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) {
      b[8 + i] = static_cast<uint8_t>(w >> (8 * i));
      b[12 + i] = static_cast<uint8_t>(h >> (8 * i));
    }
    return b;
  };
  Bytes cut(good.begin(), good.end() - 1), padded = good, foreign = good;
  padded.push_back(0);
  foreign[0] = 'X';  // no magic: read as a PNG, which it is not
  const struct {
    const char* what;
    Bytes bytes;
  } refused[] = {
      {"cut short", cut},
      {"padded", padded},
      {"no width", withSize(0, 8)},
      {"a side above the cap", withSize(kMaxPngDimension + 1, 1)},
      {"no magic", foreign},
      {"the header alone", Bytes(good.begin(), good.begin() + kDecodedPictureHeader)},
  };
  for (const auto& c : refused) {
    int w = -1, h = -1;
    EXPECT_FALSE(readPictureSize(c.bytes, w, h)) << c.what;
    EXPECT_EQ(w, -1) << c.what;
    EXPECT_FALSE(decodePicture(c.bytes)) << c.what;
  }

  int w = 0, h = 0;
  ASSERT_TRUE(readPictureSize(good, w, h));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  auto back = decodePicture(good);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 2);
  EXPECT_EQ(back->pixels, picture.pixels);

  // A PNG goes on through the PNG decoder.
  auto png = encodePng(picture);
  ASSERT_TRUE(png);
  ASSERT_TRUE(readPictureSize(*png, w, h));
  auto fromPng = decodePicture(*png);
  ASSERT_TRUE(fromPng);
  EXPECT_EQ(fromPng->pixels, picture.pixels);
}

// The page writes a decoded picture under the picture's own name: sprites, reloads after the GPU
// copy went and decodes ahead all see the PNG's premultiplied pixels.
TEST(PictureFile, TheTextureCacheTakesADecodedPictureAsItTakesThePng) {
  Director::shared().reset();
  TestPictures pictures;
  const Image picture = smallPicture();
  writeFile(pictures.folder() + "/png.png", *encodePng(picture));
  writeFile(pictures.folder() + "/decoded.png", encodeDecodedPicture(picture));
  writeFile(pictures.folder() + "/ahead.png", encodeDecodedPicture(picture));
  TextureCache& cache = Director::shared().getTextureCache();
  const std::string ahead[] = {"ahead.png"};
  cache.prefetch(ahead);
  auto pixelsOf = [](Texture2D* t) {
    const uint8_t* p = t ? t->premultipliedRows(0, 2) : nullptr;
    return p ? Bytes(p, p + 16) : Bytes{};
  };
  Texture2D* fromPng = cache.addImage("png.png");
  Texture2D* decoded = cache.addImage("decoded.png");
  const Bytes expected = pixelsOf(fromPng);
  ASSERT_EQ(expected.size(), 16u);
  EXPECT_EQ(pixelsOf(decoded), expected);
  EXPECT_EQ(pixelsOf(cache.addImage("ahead.png")), expected);
  ASSERT_TRUE(decoded->releasePixels());
  ASSERT_TRUE(decoded->reloadPixels());
  EXPECT_EQ(pixelsOf(decoded), expected);
  EXPECT_EQ(decoded->alphaAt(1, 0), 128);
  Director::shared().reset();
}

// A host that decodes a file itself (the browser, a photo's PNG) holds the pixels under the file's
// path: the cache uploads them in place of the file's bytes, within the same bounds, and keeps
// them through a lost GPU copy, since it could not decode the file again. Once dropped, the file
// is read as before.
TEST(PictureFile, APictureTheHostDecodedStandsInForItsFileWhileHeld) {
  Director::shared().reset();
  TestPictures pictures;
  const std::string path = pictures.folder() + "/photo.png";
  writeFile(path, Bytes{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'});
  const Image picture = smallPicture();
  host_decoded::hold(path, std::make_shared<const Image>(picture));
  TextureCache& cache = Director::shared().getTextureCache();
  Texture2D* held = cache.addImage(path);
  ASSERT_TRUE(held);
  Image premultiplied = picture;
  premultiplyAlpha(premultiplied.pixels);
  EXPECT_EQ(Bytes(held->premultipliedRows(0, 2), held->premultipliedRows(0, 2) + 16),
            premultiplied.pixels);
  EXPECT_FALSE(held->releasePixels());
  EXPECT_EQ(cache.cached(path), held);
  ASSERT_TRUE(host_decoded::readPicture(path));
  EXPECT_EQ(host_decoded::readPicture(path)->pixels, picture.pixels);

  // Past the cache's ceiling it is refused as the file would be.
  cache.removeAllTextures();
  cache.setDecodedCeiling(8);
  EXPECT_FALSE(cache.addImage(path));
  cache.setDecodedCeiling(kDefaultDecodedCeiling);

  host_decoded::drop(path);
  EXPECT_FALSE(host_decoded::readPicture(path));
  EXPECT_FALSE(cache.addImage(path));  // the file's own bytes: no picture
  Director::shared().reset();
}

}  // namespace
}  // namespace eng

// Textures keep premultiplied pixels, and only a texture read from a file may let them go (the
// renderer does after uploading): they come back from the file, or not at all when it changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/image/PngCodecs.h"
#include "engine/render/RenderContext.h"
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

// ---- Bounds on what the cache takes ------------------------------------------------------------

// A render context that only says how large a texture it takes.
class SizedContext : public RenderContext {
 public:
  explicit SizedContext(int max) : max_(max) {}
  int maxTextureSize() const override { return max_; }
  void beginFrame(Size) override {}
  void endFrame() override {}
  void drawQuad(const TexturedQuad&) override {}
  void drawTriangles(const Texture2D*, BlendFunc, const Vertex*, size_t, const uint16_t*,
                     size_t) override {}
  size_t drawCallsLastFrame() const override { return 0; }

 private:
  int max_;
};

// Bounds and their refusals: each refusal is one warning naming the file.
class TextureCacheBounds : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    setLogSink([this](LogPriority p, std::string_view, std::string_view text) {
      if (p == LogPriority::Warn) warnings.emplace_back(text);
    });
  }
  void TearDown() override {
    setLogSink({});
    Director::shared().setRenderContext(nullptr);
    cache().setDecodedCeiling(kDefaultDecodedCeiling);
    EngineFixture::TearDown();
  }
  static TextureCache& cache() { return Director::shared().getTextureCache(); }
  // A PNG of which only the signature and header are sound: its size reads, but it decodes to
  // nothing, so a refusal that names it was made from the header alone.
  void addHeaderOnly(const std::string& name, uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    const size_t type = png.size();
    for (char c : std::string("IHDR")) png.push_back(static_cast<uint8_t>(c));
    for (uint32_t v : {width, height})
      for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(v >> shift));
    for (uint8_t b : {8, 6, 0, 0, 0}) png.push_back(b);
    const uint32_t crc = png_detail::crc32(&png[type], 17);
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(crc >> shift));
    std::ofstream(pictures.folder() + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // The only warning since the last call, which must name the file and the reason.
  void expectOneWarning(const std::string& file, const std::string& reason) {
    ASSERT_EQ(warnings.size(), 1u) << file;
    EXPECT_NE(warnings[0].find(file), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(reason), std::string::npos) << warnings[0];
    warnings.clear();
  }

  TestPictures pictures;
  std::vector<std::string> warnings;
};

TEST_F(TextureCacheBounds, APictureLargerThanTheRendererTakesIsRefusedFromItsHeader) {
  struct Case {
    int rendererMax;  // -1: no render context at all
    int side;         // the picture's width and, turned, its height
    bool taken;
    const char* reason;
  };
  const Case cases[] = {
      {-1, 4096, true, ""},
      {-1, 4097, false, "more than 4096 on a side"},
      {0, 4097, false, "more than 4096 on a side"},  // a context that does not say
      {2048, 2048, true, ""},
      {2048, 2049, false, "more than 2048 on a side"},
      {16384, 8192, true, ""},
      {16384, 8193, false, "more than 8192 on a side"},  // the decoder's own cap still holds
  };
  for (const Case& c : cases) {
    SizedContext context(c.rendererMax);
    Director::shared().setRenderContext(c.rendererMax < 0 ? nullptr : &context);
    for (bool turned : {false, true}) {
      const std::string name = "side" + std::to_string(c.side) + (turned ? "t.png" : ".png");
      const int w = turned ? 1 : c.side, h = turned ? c.side : 1;
      if (c.taken) {
        pictures.add(name, w, h);
        Texture2D* t = cache().addImage(name);
        ASSERT_TRUE(t) << name << " with " << c.rendererMax;
        EXPECT_EQ(t->getPixelsWide(), w);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
      } else {
        addHeaderOnly(name, w, h);
        EXPECT_EQ(cache().addImage(name), nullptr);
        expectOneWarning(name, c.reason);
      }
    }
    cache().removeAllTextures();
  }
}

TEST_F(TextureCacheBounds, AFileLargerThanAnAssetMayBeIsNotRead) {
  // Sparse: no disk, and reading it whole would take seconds.
  const std::string path = pictures.folder() + "/huge.png";
  pictures.add("huge.png", 2, 2);
  std::filesystem::resize_file(path, kMaxAssetFileBytes + 1);
  EXPECT_EQ(cache().addImage("huge.png"), nullptr);
  expectOneWarning("huge.png", "larger than 33554432 bytes");

  FileReadFailure failure = FileReadFailure::None;
  EXPECT_FALSE(FileUtils::shared().getDataFromFile("huge.png", kMaxAssetFileBytes, &failure));
  EXPECT_EQ(failure, FileReadFailure::TooLarge);
  std::filesystem::resize_file(path, 10);
  EXPECT_FALSE(FileUtils::shared().getDataFromFile("huge.png", 9, &failure));
  EXPECT_EQ(failure, FileReadFailure::TooLarge);
  auto data = FileUtils::shared().getDataFromFile("huge.png", 10, &failure);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 10u);
  EXPECT_EQ(failure, FileReadFailure::None);
  EXPECT_FALSE(FileUtils::shared().getDataFromFile("none.png", 10, &failure));
  EXPECT_EQ(failure, FileReadFailure::Missing);
}

TEST_F(TextureCacheBounds, OverTheCeilingUnusedPicturesGoOldestAskedFirstThenNewOnesAreRefused) {
  constexpr size_t kPicture = 16 * 16 * 4;
  for (int i = 0; i < 6; ++i) pictures.add("p" + std::to_string(i) + ".png", 16, 16);
  auto add = [](int i) { return cache().addImage("p" + std::to_string(i) + ".png"); };
  auto holds = [](int i) {
    for (Texture2D* t : cache().texturesWithoutGpuCopy())
      if (t->getName() == "p" + std::to_string(i) + ".png") return true;
    return false;
  };
  cache().setDecodedCeiling(3 * kPicture);
  add(0);
  add(1);
  add(2);
  add(0);  // asked again: now 1 is the one asked for longest ago
  // Nothing but the cache holds them now.
  AutoreleasePool::instance().drain();
  ASSERT_TRUE(add(3));
  EXPECT_EQ(cache().totalBytes(), 3 * kPicture);
  EXPECT_TRUE(holds(0) && holds(2) && holds(3));
  EXPECT_FALSE(holds(1)) << "gone from the list the renderer sends ahead, too";

  // All in use: nothing can go, so the new picture is refused and the others stay.
  std::vector<RefPtr<Texture2D>> inUse = {add(0), add(2), add(3)};
  EXPECT_EQ(add(4), nullptr);
  expectOneWarning("p4.png", "ceiling of 3072 bytes");
  EXPECT_EQ(cache().textureCount(), 3u);

  inUse.erase(inUse.begin() + 1);  // picture 2 is let go of
  ASSERT_TRUE(add(4));
  EXPECT_FALSE(holds(2));
  EXPECT_TRUE(holds(0) && holds(3) && holds(4));

  // Larger than the ceiling on its own: refused, and nothing is let go for it.
  AutoreleasePool::instance().drain();
  pictures.add("big.png", 32, 32);
  EXPECT_EQ(cache().addImage("big.png"), nullptr);
  expectOneWarning("big.png", "ceiling");
  EXPECT_EQ(cache().textureCount(), 3u);
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace eng

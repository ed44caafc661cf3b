// Pictures decoded ahead on the worker pool: addImage takes them instead of decoding again, with
// the same result and the same refusals, and what was decoded ahead never costs a picture in use
// nor outlives the cache's forgetting it.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/base/Log.h"
#include "engine/base/WorkerPool.h"
#include "engine/core/Director.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestPictures.h"

namespace eng {
namespace {

class TextureCachePrefetch : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_GT(WorkerPool::shared().threadCount(), 0);
    setLogSink([this](LogPriority p, std::string_view, std::string_view text) {
      if (p == LogPriority::Warn) warnings.emplace_back(text);
    });
  }
  void TearDown() override {
    setLogSink({});
    cache().setUnusedBudget(kDefaultBudget);
    EngineFixture::TearDown();
  }
  static TextureCache& cache() { return Director::shared().getTextureCache(); }
  static std::vector<std::string> names(std::initializer_list<const char*> list) {
    return {list.begin(), list.end()};
  }
  static std::vector<uint8_t> pixelsOf(const Texture2D* t) {
    const uint8_t* p = t->premultipliedRows(0, t->getPixelsHigh());
    return p ? std::vector<uint8_t>(p, p + t->byteSize()) : std::vector<uint8_t>{};
  }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(pictures.folder() + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // A scene showing the picture, entered at the next frame.
  static Sprite* show(const std::string& name) {
    Scene* s = Scene::create();
    Sprite* sprite = Sprite::create(name);
    s->addChild(sprite);
    Director::shared().replaceScene(s);
    frames(1);
    return sprite;
  }

  const size_t kDefaultBudget = cache().unusedBudget();
  TestPictures pictures;
  std::vector<std::string> warnings;
};

TEST_F(TextureCachePrefetch, AddImageTakesTheDecodeAheadWithTheSamePixels) {
  // Half-transparent, so premultiplying twice (or not at all) would show.
  pictures.add("plain.png", 40, 30, 0xc8643280u);
  pictures.add("ahead.png", 40, 30, 0xc8643280u);
  Texture2D* plain = cache().addImage("plain.png");
  ASSERT_NE(plain, nullptr);
  for (bool waitFirst : {true, false}) {
    SCOPED_TRACE(waitFirst ? "decoded before it is asked for" : "asked for at once");
    cache().removeTexture("ahead.png");
    const size_t decodes = cache().gameThreadDecodes();
    cache().prefetch(names({"ahead.png"}));
    if (waitFirst) {
      cache().waitForPrefetches();
      EXPECT_EQ(cache().prefetchedBytes(), 40u * 30 * 4);
    }
    Texture2D* ahead = cache().addImage("ahead.png");
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(ahead->getPixelsWide(), 40);
    EXPECT_EQ(ahead->getPixelsHigh(), 30);
    EXPECT_EQ(ahead->getName(), "ahead.png");
    EXPECT_EQ(ahead->sourcePath(), pictures.folder() + "/ahead.png");
    EXPECT_EQ(pixelsOf(ahead), pixelsOf(plain));
    EXPECT_EQ(cache().addImage("ahead.png"), ahead) << "cached like any other";
    EXPECT_EQ(cache().prefetchedBytes(), 0u);
    if (waitFirst) {
      EXPECT_EQ(cache().gameThreadDecodes(), decodes);
    }
  }
}

TEST_F(TextureCachePrefetch, AFileThatIsMissingDamagedOrRefusedGivesNullAndIsSaidOnce) {
  pictures.add("good.png", 4, 4);
  std::ifstream in(pictures.folder() + "/good.png", std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {});
  write("truncated.png", std::vector<uint8_t>(png.begin(), png.begin() + 40));
  std::vector<uint8_t> huge = png;  // the header claims 9000 x 9000: refused by its header alone
  huge[16] = 0, huge[17] = 0, huge[18] = 0x23, huge[19] = 0x28;
  write("huge.png", huge);
  struct Case {
    const char* name;
    size_t warnings;
  };
  for (const Case& c : {Case{"missing.png", 1}, Case{"truncated.png", 1}, Case{"huge.png", 1}}) {
    SCOPED_TRACE(c.name);
    warnings.clear();
    cache().prefetch(names({c.name}));
    cache().waitForPrefetches();
    EXPECT_EQ(cache().prefetchedBytes(), 0u);
    EXPECT_EQ(cache().addImage(c.name), nullptr);
    EXPECT_EQ(cache().addImage(c.name), nullptr);
    EXPECT_EQ(warnings.size(), c.warnings);
  }
  // Nothing was remembered of the missing file: once written, it is read.
  pictures.add("missing.png", 2, 2);
  EXPECT_NE(cache().addImage("missing.png"), nullptr);
}

TEST_F(TextureCachePrefetch, ForgettingPicturesDiscardsTheirDecodesUnderWay) {
  std::vector<std::string> many;
  for (int i = 0; i < 24; ++i) {
    many.push_back("p" + std::to_string(i) + ".png");
    pictures.add(many.back(), 256, 256);
  }
  cache().prefetchForSetUp(many);
  cache().removeAllTextures();
  EXPECT_EQ(cache().prefetchedBytes(), 0u);
  WorkerPool::shared().waitIdle();
  cache().texturesWithoutGpuCopy();  // where finished decodes would come in
  EXPECT_EQ(cache().textureCount(), 0u);

  // One picture forgotten while its decode is under way, then replaced: the new file is read.
  pictures.add("swap.png", 64, 64, 0xff0000ffu);
  cache().prefetch(names({"swap.png"}));
  cache().removeTexture("swap.png");
  pictures.add("swap.png", 64, 64, 0x0000ffffu);
  cache().waitForPrefetches();
  Texture2D* t = cache().addImage("swap.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(pixelsOf(t)[2], 0xff) << "blue, as the file is now";
}

TEST_F(TextureCachePrefetch, APrefetchStaysWithinTheBudgetAndNeverCostsAPictureInUse) {
  pictures.add("inUse.png", 100, 100);  // 40 000 bytes
  pictures.add("old.png", 100, 50);     // 20 000
  for (const char* n : {"a.png", "b.png", "c.png"}) pictures.add(n, 100, 50);
  cache().addImage("old.png");
  show("inUse.png");
  // Shown again: old.png is now from before the showing screen was made.
  Sprite* inUse = show("inUse.png");
  ASSERT_EQ(cache().textureCount(), 2u);
  cache().setUnusedBudget(50000);

  cache().prefetch(names({"a.png", "b.png", "c.png"}));
  cache().waitForPrefetches();
  EXPECT_EQ(cache().prefetchedBytes(), 40000u) << "a and b fit; c would not";
  EXPECT_EQ(cache().textureCount(), 3u) << "old.png went to make room, inUse.png stayed";
  EXPECT_EQ(cache().addImage("inUse.png"), inUse->getTexture());

  // The next prefetch replaces what was not asked for: b stays, a goes, c fits now.
  cache().prefetch(names({"b.png", "c.png"}));
  cache().waitForPrefetches();
  EXPECT_EQ(cache().prefetchedBytes(), 40000u);
  const size_t decodes = cache().gameThreadDecodes();
  cache().addImage("b.png");
  cache().addImage("c.png");
  EXPECT_EQ(cache().gameThreadDecodes(), decodes);

  // A scene change lets go of what nobody asked for.
  cache().setUnusedBudget(kDefaultBudget);
  cache().prefetch(names({"a.png"}));
  cache().waitForPrefetches();
  EXPECT_EQ(cache().prefetchedBytes(), 20000u);
  show("inUse.png");
  EXPECT_EQ(cache().prefetchedBytes(), 0u);
}

TEST_F(TextureCachePrefetch, TheSetUpsDecodesCountUnderTheCeilingOnly) {
  for (const char* n : {"a.png", "b.png", "c.png"}) pictures.add(n, 100, 50);
  cache().setUnusedBudget(0);
  cache().setDecodedCeiling(45000);
  cache().prefetchForSetUp(names({"a.png", "b.png", "c.png"}));
  EXPECT_EQ(cache().prefetchedBytes(), 40000u) << "beyond the unused budget, within the ceiling";
  EXPECT_NE(cache().addImage("a.png"), nullptr);
  EXPECT_NE(cache().addImage("b.png"), nullptr);
  cache().setDecodedCeiling(kDefaultDecodedCeiling);
}

}  // namespace
}  // namespace eng

// Which pictures share an atlas page and where each lies in it, without GL: the texture cache
// told a renderer's largest texture, the groups closed by hand as the director closes them.
#include "engine/render/TextureAtlas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "tests/engine/TestPictures.h"

using namespace eng;

namespace {

class TextureAtlasTest : public ::testing::Test {
 protected:
  void SetUp() override { cache.setRendererMaxTextureSize(kSide); }
  // No director runs here to drain what the factories made.
  void TearDown() override {
    cache.removeAllTextures();
    AutoreleasePool::instance().drain();
  }
  Texture2D* add(const std::string& name, int w, int h) {
    pictures.add(name, w, h, 0x20406080u);
    return cache.addImage(name);
  }
  TextureAtlas& atlas() { return cache.atlas(); }

  static constexpr int kSide = 64;  // pages of at most 64 x 64
  TestPictures pictures;
  TextureCache cache;
};

TEST_F(TextureAtlasTest, PicturesOfAGroupLieApartInPagesWithRoomForTheirEdges) {
  const std::vector<std::pair<int, int>> sizes = {{10, 7}, {20, 20}, {5, 30},  {62, 3},
                                                  {1, 1},  {40, 12}, {30, 30}, {30, 30}};
  std::vector<RefPtr<Texture2D>> all;
  for (size_t i = 0; i < sizes.size(); ++i)
    all.emplace_back(add("p" + std::to_string(i) + ".png", sizes[i].first, sizes[i].second));
  RefPtr<Texture2D> tooWide = add("wide.png", kSide - 1, 4);  // its padding would not fit
  // Fills a page of its own, which would only copy it.
  RefPtr<Texture2D> alone = add("alone.png", kSide - 2, kSide - 2);
  EXPECT_EQ(atlas().waiting(), sizes.size() + 1);
  atlas().closeGroup();
  EXPECT_EQ(atlas().waiting(), 0u);
  EXPECT_EQ(tooWide->atlasPage(), nullptr);
  EXPECT_EQ(alone->atlasPage(), nullptr);

  struct Cell {
    const Texture2D* page;
    int x0, y0, x1, y1;  // with the padding, exclusive ends
  };
  std::vector<Cell> cells;
  size_t pictureBytes = 0;
  for (const RefPtr<Texture2D>& t : all) {
    const Texture2D* page = t->atlasPage();
    ASSERT_NE(page, nullptr) << t->getName();
    EXPECT_TRUE(page->isAtlasPage());
    EXPECT_LE(page->getPixelsWide(), kSide);
    EXPECT_LE(page->getPixelsHigh(), kSide);
    const int x = t->atlasX(), y = t->atlasY(), w = t->getPixelsWide(), h = t->getPixelsHigh();
    EXPECT_GE(x, 1);
    EXPECT_GE(y, 1);
    EXPECT_LE(x + w + 1, page->getPixelsWide());
    EXPECT_LE(y + h + 1, page->getPixelsHigh());
    // The renderer's coordinates address exactly the picture's pixels.
    const Rect& uv = t->pageUv();
    EXPECT_FLOAT_EQ(uv.minX() * static_cast<float>(page->getPixelsWide()), static_cast<float>(x));
    EXPECT_FLOAT_EQ(uv.maxY() * static_cast<float>(page->getPixelsHigh()),
                    static_cast<float>(y + h));
    // Still a picture of its own to the game, its pixels held until the page is uploaded.
    EXPECT_EQ(t->getContentSize().width, static_cast<float>(w));
    EXPECT_EQ(t->byteSize(), static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    EXPECT_TRUE(t->hasPixels());
    EXPECT_EQ(t->alphaAt(0, 0), 0x80);
    pictureBytes += t->byteSize();
    for (const Cell& c : cells)
      EXPECT_FALSE(c.page == page && x - 1 < c.x1 && c.x0 < x + w + 1 && y - 1 < c.y1 &&
                   c.y0 < y + h + 1)
          << t->getName() << " overlaps another picture's cell";
    cells.push_back({page, x - 1, y - 1, x + w + 1, y + h + 1});
  }
  const TextureAtlas::Usage u = atlas().usage();
  EXPECT_EQ(u.pictures, sizes.size());
  EXPECT_EQ(u.pictureBytes, pictureBytes);
  EXPECT_GE(u.pageBytes, pictureBytes);

  // A page lives as long as one of its pictures.
  all.clear();
  cache.removeAllTextures();
  AutoreleasePool::instance().drain();
  EXPECT_EQ(atlas().usage().pages, 0u);
}

TEST_F(TextureAtlasTest, WhichPicturesJoinAPage) {
  struct Case {
    const char* what;
    std::function<void()> before;  // between the pictures and the close
    bool paged;
  };
  const Case cases[] = {
      {"a group of two", [] {}, true},
      {"without a renderer", [this] { cache.setRendererMaxTextureSize(0); }, false},
      {"with the atlas off", [this] { atlas().setEnabled(false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cache.removeAllTextures();
    cache.setRendererMaxTextureSize(kSide);
    atlas().setEnabled(true);
    c.before();
    RefPtr<Texture2D> a = add("a.png", 4, 4), b = add("b.png", 4, 4);
    atlas().closeGroup();
    EXPECT_EQ(a->atlasPage() != nullptr, c.paged);
    EXPECT_EQ(b->atlasPage() != nullptr, c.paged);
    EXPECT_EQ(a->atlasPage(), b->atlasPage());
  }
  atlas().setEnabled(true);

  // Drawn before the group closed, a picture stays a texture of its own; with it the group is
  // one picture, which makes no page.
  cache.removeAllTextures();
  RefPtr<Texture2D> drawn = add("c.png", 4, 4), other = add("d.png", 4, 4);
  drawn->leaveAtlas();
  EXPECT_FALSE(drawn->awaitsAtlas());
  atlas().closeGroup();
  EXPECT_EQ(drawn->atlasPage(), nullptr);
  EXPECT_EQ(other->atlasPage(), nullptr);

  // A picture that goes while it waits leaves nothing behind.
  add("e.png", 4, 4);
  add("f.png", 4, 4);
  cache.removeAllTextures();
  AutoreleasePool::instance().drain();
  EXPECT_EQ(atlas().waiting(), 0u);

  // Decoded ahead: it waits (kept off the GPU) but joins only the group that asks for it.
  Image image;
  image.width = image.height = 2;
  image.pixels.assign(16, 255);
  RefPtr<Texture2D> ahead = Texture2D::create(image, "ahead");
  ahead->setSourcePath(pictures.folder() + "/a.png");
  atlas().expect(ahead.get());
  EXPECT_TRUE(ahead->awaitsAtlas());
  RefPtr<Texture2D> g = add("g.png", 4, 4);
  atlas().closeGroup();
  EXPECT_EQ(g->atlasPage(), nullptr) << "alone in its group";
  EXPECT_EQ(ahead->atlasPage(), nullptr);
  EXPECT_TRUE(ahead->awaitsAtlas());
  atlas().add(ahead.get());
  RefPtr<Texture2D> h = add("h.png", 4, 4);
  atlas().closeGroup();
  EXPECT_NE(ahead->atlasPage(), nullptr);
  EXPECT_EQ(ahead->atlasPage(), h->atlasPage());
}

TEST(CopyWithEdges, RepeatsThePicturesEdgePixelsAroundIt) {
  // A 3 x 2 picture whose pixel (x, row) holds x + 10 * row in every channel, into a 6 x 5 page
  // at (2, 1).
  std::vector<uint8_t> picture;
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 3; ++x)
      picture.insert(picture.end(), 4, static_cast<uint8_t>(x + 10 * row));
  std::vector<uint8_t> page(6 * 5 * 4, 99);
  copyWithEdges(picture.data(), 3, 2, page.data(), 6, 2, 1);
  const int expected[5][6] = {
      {99, 0, 0, 1, 2, 2},      {99, 0, 0, 1, 2, 2},      {99, 10, 10, 11, 12, 12},
      {99, 10, 10, 11, 12, 12}, {99, 99, 99, 99, 99, 99},
  };
  for (int row = 0; row < 5; ++row)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(page[static_cast<size_t>(row * 6 + x) * 4], expected[row][x]) << x << ", " << row;
}

}  // namespace

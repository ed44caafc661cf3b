#include "engine/render/TextureAtlas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "engine/base/Ref.h"
#include "engine/render/Texture2D.h"

namespace eng {

void copyWithEdges(const uint8_t* picture, int width, int height, uint8_t* page, int pageWidth,
                   int x, int y) {
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  const size_t pageStride = static_cast<size_t>(pageWidth) * 4;
  for (int row = -1; row <= height; ++row) {
    const uint8_t* from = picture + rowBytes * static_cast<size_t>(std::clamp(row, 0, height - 1));
    uint8_t* to = page + pageStride * static_cast<size_t>(y + row) + static_cast<size_t>(x) * 4;
    std::memcpy(to, from, rowBytes);
    std::memcpy(to - 4, from, 4);
    std::memcpy(to + rowBytes, from + rowBytes - 4, 4);
  }
}

namespace {

// One picture's place: its cell is the picture and its padding.
struct Placed {
  Texture2D* texture;
  int x, y;  // the cell's top left
};

struct Page {
  int width = 0, height = 0;
  std::vector<Placed> placed;
};

int cellWidth(const Texture2D* t) {
  return t->getPixelsWide() + 2 * TextureAtlas::kPadding;
}
int cellHeight(const Texture2D* t) {
  return t->getPixelsHigh() + 2 * TextureAtlas::kPadding;
}

// Shelves of the pictures in the given order (tallest first), each on the first shelf with room
// left in its row of at most `width` pixels, a new shelf where none has, pages of at most `side`
// pixels high; each page trimmed to what it uses.
std::vector<Page> shelves(const std::vector<Texture2D*>& pictures, int width, int side) {
  struct Shelf {
    int page, y, height, x;
  };
  std::vector<Page> pages(1);
  std::vector<Shelf> open;
  int top = 0;  // the next shelf's top on the last page
  for (Texture2D* t : pictures) {
    const int w = cellWidth(t), h = cellHeight(t);
    auto shelf = std::find_if(open.begin(), open.end(),
                              [&](const Shelf& s) { return s.x + w <= width && h <= s.height; });
    if (shelf == open.end()) {
      if (top + h > side) {
        pages.emplace_back();
        top = 0;
      }
      open.push_back({static_cast<int>(pages.size()) - 1, top, h, 0});
      top += h;
      shelf = open.end() - 1;
    }
    Page& page = pages[static_cast<size_t>(shelf->page)];
    page.placed.push_back({t, shelf->x, shelf->y});
    shelf->x += w;
    page.width = std::max(page.width, shelf->x);
    page.height = std::max(page.height, shelf->y + shelf->height);
  }
  return pages;
}

size_t area(const std::vector<Page>& pages) {
  size_t sum = 0;
  for (const Page& p : pages) sum += static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
  return sum;
}

}  // namespace

TextureAtlas::TextureAtlas() : enabled_(std::getenv("TATTOO_STUDIO_NO_ATLAS") == nullptr) {}

TextureAtlas::~TextureAtlas() {
  for (Texture2D* t : open_) t->atlas_ = nullptr;
  for (Texture2D* t : expected_) t->atlas_ = nullptr;
  for (Texture2D* t : pages_) t->atlas_ = nullptr;
}

int TextureAtlas::pageSide() const {
  return std::min(maxTextureSize_, kMaxPageSide);
}

bool TextureAtlas::takes(const Texture2D* texture) const {
  const int side = pageSide();
  return enabled_ && side > 0 && texture && !texture->page_ && !texture->sourcePath().empty() &&
         texture->hasPixels() && texture->gpuName() == 0 && cellWidth(texture) <= side &&
         cellHeight(texture) <= side;
}

void TextureAtlas::expect(Texture2D* texture) {
  if (!takes(texture) || texture->atlas_) return;
  texture->atlas_ = this;
  expected_.push_back(texture);
}

void TextureAtlas::add(Texture2D* texture) {
  if (texture && texture->atlas_ == this && std::erase(expected_, texture))
    texture->atlas_ = nullptr;
  if (!takes(texture) || texture->atlas_) return;
  texture->atlas_ = this;
  open_.push_back(texture);
}

void TextureAtlas::forget(Texture2D* texture) {
  texture->atlas_ = nullptr;
  if (texture->isPage_) {
    std::erase(pages_, texture);
    return;
  }
  std::erase(open_, texture);
  std::erase(expected_, texture);
}

void TextureAtlas::sceneEntered() {
  // A page outlives most of its pictures when the cache lets go of them and a few stay (a
  // button used on later screens, say). Less than half of it still pictures, the page goes: its
  // pictures still in use go into the new scene's pages (decoded again, in the scene's set-up
  // rather than in a frame of play), and those held by nothing but the cache come back from
  // their files if ever drawn again. Only here: letting pages go in the middle of a screen (when
  // a prefetch lets go of pictures) freed GPU memory but raised the peak resident memory of a
  // whole game by 13 MB, the pictures coming back one by one.
  std::vector<RefPtr<Texture2D>> thin;
  for (Texture2D* page : pages_) {
    size_t live = 0;
    for (const Texture2D* m : page->members_) live += m->byteSize();
    if (live * 2 < page->byteSize()) thin.emplace_back(page);
  }
  for (const RefPtr<Texture2D>& page : thin) {
    for (Texture2D* m : std::vector<Texture2D*>(page->members_)) {
      m->page_ = nullptr;
      m->pageUv_ = {0, 0, 1, 1};
      std::erase(page->members_, m);
      if (m->referenceCount() > 1 && m->reloadPixels() && !m->atlas_) {
        m->atlas_ = this;
        open_.push_back(m);
      }
    }
  }
}

void TextureAtlas::closeDrawn(std::span<const Texture2D* const> drawn) {
  // The large pictures not drawn go to the GPU alone, a bounded part a frame; the small ones share
  // pages of their own, sent the same way, small enough that making one costs a frame little.
  std::vector<Texture2D*> unseen;
  std::erase_if(open_, [&](Texture2D* t) {
    if (std::find(drawn.begin(), drawn.end(), t) != drawn.end()) return false;
    t->atlas_ = nullptr;
    if (t->byteSize() <= kLargestUnseen) unseen.push_back(t);
    return true;
  });
  closeGroup();
  for (Texture2D* t : unseen) t->atlas_ = this;
  open_ = std::move(unseen);
  closeGroup();
}

void TextureAtlas::closeGroup() {
  std::vector<Texture2D*> group;
  group.swap(open_);
  for (Texture2D* t : group) t->atlas_ = nullptr;
  // Sent to the GPU meanwhile (ahead of a draw) or let go of its pixels: it stays as it is.
  std::erase_if(group, [](const Texture2D* t) { return t->gpuName() != 0 || !t->hasPixels(); });
  const int side = pageSide();
  if (group.size() < 2 || side <= 0) return;
  // Tallest first, so that a shelf wastes little above its shorter pictures; by name among
  // equals, so the same screen makes the same pages in every run.
  std::sort(group.begin(), group.end(), [](const Texture2D* a, const Texture2D* b) {
    return std::make_tuple(-a->getPixelsHigh(), -a->getPixelsWide(), a->sourcePath()) <
           std::make_tuple(-b->getPixelsHigh(), -b->getPixelsWide(), b->sourcePath());
  });
  int widest = 0;
  for (const Texture2D* t : group) widest = std::max(widest, cellWidth(t));
  // The row width that needs the fewest pages (each one a texture to bind), then the least area.
  std::vector<Page> best;
  constexpr int kWidthStep = 16;
  for (int width = side; width >= widest; width -= kWidthStep) {
    std::vector<Page> pages = shelves(group, width, side);
    if (best.empty() || pages.size() < best.size() ||
        (pages.size() == best.size() && area(pages) < area(best)))
      best = std::move(pages);
  }

  for (const Page& layout : best) {
    // A page of one picture would only copy it.
    if (layout.placed.size() < 2) continue;
    Texture2D* page =
        makeAutoreleased<Texture2D>(Image{}, "atlas page " + std::to_string(++pagesMade_));
    page->width_ = layout.width;
    page->height_ = layout.height;
    page->isPage_ = true;
    page->atlas_ = this;
    pages_.push_back(page);
    const float pw = static_cast<float>(layout.width), ph = static_cast<float>(layout.height);
    for (const Placed& p : layout.placed) {
      Texture2D* t = p.texture;
      t->page_ = page;
      t->pageX_ = p.x + kPadding;
      t->pageY_ = p.y + kPadding;
      t->pageUv_ = {static_cast<float>(t->pageX_) / pw, static_cast<float>(t->pageY_) / ph,
                    static_cast<float>(t->width_) / pw, static_cast<float>(t->height_) / ph};
      page->members_.push_back(t);
    }
  }
}

TextureAtlas::Usage TextureAtlas::usage() const {
  Usage u;
  for (const Texture2D* page : pages_) {
    ++u.pages;
    u.pageBytes += page->byteSize();
    for (const Texture2D* m : page->members_) {
      ++u.pictures;
      u.pictureBytes += m->byteSize();
    }
  }
  return u;
}

}  // namespace eng

// A decoded picture, shared by every sprite that shows it. The renderer sends the pixels to the
// GPU premultiplied; they are premultiplied in place when the texture is made (with the decode,
// not in the frame that first shows the picture), so an upload copies nothing. Once the GPU has
// them, a texture read from a file lets them go: the GPU copy is the one drawn, and keeping a
// second one in memory would double what every picture costs. Should another GL context need
// them later, they are decoded from the file again (and premultiplied again).
//
// Pictures that a screen draws together may share one GPU texture, an atlas page (see
// TextureAtlas): to the game such a picture is still itself (its name, size, alpha and bytes),
// while the renderer binds its page and maps its texture coordinates into it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/image/Image.h"

namespace eng {

class TextureAtlas;

class Texture2D : public Ref {
 public:
  // image: straight alpha, as decoded. name: the file name the game asked for (kept for the dump
  // and for debugging).
  static Texture2D* create(Image image, std::string name);
  // The same from pixels already premultiplied (decoded and premultiplied off the game thread).
  static Texture2D* createPremultiplied(Image image, std::string name);

  const std::string& getName() const { return name_; }
  int getPixelsWide() const { return width_; }
  int getPixelsHigh() const { return height_; }
  Size getContentSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
  // The picture's size in memory or on the GPU (RGBA8): what the texture costs wherever it is.
  size_t byteSize() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4; }

  // Rows [from, to) of the picture, RGBA8 premultiplied by alpha, top row first. Null without
  // pixels or for rows outside the picture.
  const uint8_t* premultipliedRows(int from, int to) const;
  bool hasPixels() const { return !pixels_.empty(); }
  // The file the pixels were decoded from (set by the texture cache); empty for a texture made
  // from pixels in memory, which therefore always keeps them.
  const std::string& sourcePath() const { return sourcePath_; }
  void setSourcePath(std::string path) { sourcePath_ = std::move(path); }
  // Frees the pixels when they can be decoded again from sourcePath (the renderer calls it after
  // uploading them): not for a PNG in a build without a PNG decoder. Returns whether they were
  // freed.
  bool releasePixels();
  // Decodes the released pixels again from sourcePath; false (and still no pixels) when the
  // file has gone or no longer decodes to the same size. A page holds no pixels of its own: it
  // reloads its pictures' (true even where one no longer decodes).
  bool reloadPixels();

  // The picture's alpha (0 to 255, straight) at pixel column x from the left and row y from the
  // top; 0 outside the picture or where the pixels can no longer be had. The first call builds
  // an alpha plane of one byte a pixel (from the pixels while they are held, else by decoding
  // the file again, without keeping the decode) and the texture keeps it for its lifetime: only
  // pictures that are hit-tested this way pay for it. byteSize() does not count it.
  uint8_t alphaAt(int x, int y) const;

  // GPU side, owned by the renderer: its object name and how to free it with the texture. A
  // picture that lives in an atlas page has the page's name (0 until the page is uploaded).
  uint32_t gpuName() const { return page_ ? page_->gpuName_ : gpuName_; }
  void setGpuName(uint32_t name, std::function<void(uint32_t)> release);
  // The GL context that held the GPU copy is lost (the renderer calls it): the name is forgotten
  // without a GL call, and the next renderer uploads the picture again, its pixels reloaded from
  // the file if they were let go.
  void forgetGpuName();

  // ---- Sharing a GPU texture with other pictures (TextureAtlas) -------------------------------
  // The page this picture was copied into, which the renderer uploads and binds in its place;
  // null for a picture that is a texture of its own. The picture keeps its page alive.
  const Texture2D* atlasPage() const { return page_.get(); }
  // Where the picture lies in its page, in fractions of the page's width and height (v from the
  // page's top row); {0, 0, 1, 1} without a page. Maps the picture's own texture coordinates.
  const Rect& pageUv() const { return pageUv_; }
  // True for a page made by the atlas (not a picture of the game). A page has a size but no
  // pixels: the renderer sends each of its pictures' pixels into its place (atlasX, atlasY),
  // with the edges repeated around it (TextureAtlas).
  bool isAtlasPage() const { return isPage_; }
  std::span<Texture2D* const> atlasMembers() const { return members_; }
  // The picture's top left column and row in its page, in pixels.
  int atlasX() const { return pageX_; }
  int atlasY() const { return pageY_; }
  // Waiting in an atlas's open group for its page (TextureAtlas::closeGroup).
  bool awaitsAtlas() const { return atlas_ != nullptr && !isPage_; }
  // Takes the picture out of its open group: a draw needs it before its page could be made, so
  // it becomes a texture of its own. Nothing for a picture that awaits no atlas.
  void leaveAtlas();

 private:
  ENG_FACTORY_ACCESS;
  friend class TextureAtlas;
  Texture2D(Image image, std::string name, bool premultiplied = false);
  ~Texture2D() override;

  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;  // premultiplied
  std::string name_;
  std::string sourcePath_;
  uint32_t gpuName_ = 0;
  std::function<void(uint32_t)> releaseGpu_;
  // Built by the first alphaAt; empty (and tried) when the pixels could not be had.
  mutable std::vector<uint8_t> alpha_;
  mutable bool alphaTried_ = false;

  // Atlas: a picture's page and place in it (pixels, the padding around it excluded), or a
  // page's members (not retained: each leaves the list when it goes). atlas_ is the atlas whose
  // open group holds the picture, or that counts the page; it clears it when it goes first.
  RefPtr<Texture2D> page_;
  Rect pageUv_{0, 0, 1, 1};
  int pageX_ = 0, pageY_ = 0;
  bool isPage_ = false;
  std::vector<Texture2D*> members_;
  TextureAtlas* atlas_ = nullptr;
};

// Straight alpha to premultiplied, in place (RGBA8).
void premultiplyAlpha(std::span<uint8_t> pixels);
// Premultiplied to straight alpha, in place (RGBA8): colour rounded to the nearest value, black
// where alpha is 0.
void unpremultiplyAlpha(std::span<uint8_t> pixels);

}  // namespace eng

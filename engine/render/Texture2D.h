// A decoded picture, shared by every sprite that shows it. The renderer sends the pixels to the
// GPU premultiplied; they are premultiplied in place when the texture is made (with the decode,
// not in the frame that first shows the picture), so an upload copies nothing. Once the GPU has
// them, a texture read from a file lets them go: the GPU copy is the one drawn, and keeping a
// second one in memory would double what every picture costs. Should another GL context need
// them later, they are decoded from the file again (and premultiplied again).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"

namespace eng {

class Texture2D : public Ref {
 public:
  // image: straight alpha, as decoded. name: the file name the game asked for (kept for the dump
  // and for debugging).
  static Texture2D* create(Image image, std::string name);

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
  // uploading them). Returns whether they were freed.
  bool releasePixels();
  // Decodes the released pixels again from sourcePath; false (and still no pixels) when the
  // file has gone or no longer decodes to the same size.
  bool reloadPixels();

  // The picture's alpha (0 to 255, straight) at pixel column x from the left and row y from the
  // top; 0 outside the picture or where the pixels can no longer be had. The first call builds
  // an alpha plane of one byte a pixel (from the pixels while they are held, else by decoding
  // the file again, without keeping the decode) and the texture keeps it for its lifetime: only
  // pictures that are hit-tested this way pay for it. byteSize() does not count it.
  uint8_t alphaAt(int x, int y) const;

  // GPU side, owned by the renderer: its object name and how to free it with the texture.
  uint32_t gpuName() const { return gpuName_; }
  void setGpuName(uint32_t name, std::function<void(uint32_t)> release);

 private:
  ENG_FACTORY_ACCESS;
  Texture2D(Image image, std::string name);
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
};

// Straight alpha to premultiplied, in place (RGBA8).
void premultiplyAlpha(std::span<uint8_t> pixels);

}  // namespace eng

// A decoded picture, shared by every sprite that shows it. The pixels stay in memory as RGBA8
// (the renderer uploads them to the GPU once and keeps the GPU name here; render targets hand
// their pixels over the same way).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"

namespace eng {

class Texture2D : public Ref {
 public:
  // name: the file name the game asked for (kept for the dump and for debugging).
  static Texture2D* create(Image image, std::string name);

  const std::string& getName() const { return name_; }
  int getPixelsWide() const { return image_.width; }
  int getPixelsHigh() const { return image_.height; }
  Size getContentSize() const {
    return {static_cast<float>(image_.width), static_cast<float>(image_.height)};
  }
  const Image& getImage() const { return image_; }
  size_t byteSize() const { return image_.pixels.size(); }

  // GPU side, owned by the renderer: its object name and how to free it with the texture.
  uint32_t gpuName() const { return gpuName_; }
  void setGpuName(uint32_t name, std::function<void(uint32_t)> release);

 private:
  ENG_FACTORY_ACCESS;
  Texture2D(Image image, std::string name) : image_(std::move(image)), name_(std::move(name)) {}
  ~Texture2D() override;
  Image image_;
  std::string name_;
  uint32_t gpuName_ = 0;
  std::function<void(uint32_t)> releaseGpu_;
};

}  // namespace eng

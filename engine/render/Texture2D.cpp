#include "engine/render/Texture2D.h"

#include <span>

#include "engine/core/FileUtils.h"
#include "engine/render/TextureCache.h"

namespace eng {

Texture2D* Texture2D::create(Image image, std::string name) {
  return makeAutoreleased<Texture2D>(std::move(image), std::move(name));
}

Texture2D::~Texture2D() {
  if (gpuName_ && releaseGpu_) releaseGpu_(gpuName_);
}

void Texture2D::setGpuName(uint32_t name, std::function<void(uint32_t)> release) {
  if (gpuName_ && releaseGpu_) releaseGpu_(gpuName_);
  gpuName_ = name;
  releaseGpu_ = std::move(release);
}

TextureCache::~TextureCache() {
  removeAllTextures();
}

Texture2D* TextureCache::addImage(const std::string& name) {
  std::string path = FileUtils::shared().fullPathForFilename(name);
  if (path.empty()) return nullptr;
  if (auto it = textures_.find(path); it != textures_.end()) return it->second;
  auto data = FileUtils::shared().getDataFromFile(path);
  if (!data) return nullptr;
  auto image = decodePng(std::span<const uint8_t>(data->data(), data->size()));
  if (!image || image->empty()) return nullptr;
  Texture2D* texture = Texture2D::create(std::move(*image), name);
  texture->retain();
  textures_[path] = texture;
  return texture;
}

void TextureCache::removeAllTextures() {
  for (auto& [path, texture] : textures_) texture->release();
  textures_.clear();
}

size_t TextureCache::totalBytes() const {
  size_t sum = 0;
  for (const auto& [path, texture] : textures_) sum += texture->byteSize();
  return sum;
}

}  // namespace eng

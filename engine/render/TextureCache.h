// Pictures by file name, decoded once and shared. A missing or undecodable file gives null (and
// is not remembered, so a file written later, such as the saved picture, can be read then).
#pragma once

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class Texture2D;

class TextureCache {
 public:
  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();

  // The texture of an asset or absolute path; the cache keeps it until removeAllTextures.
  Texture2D* addImage(const std::string& name);
  // Forgets every texture; sprites that show one keep it alive until they change picture.
  void removeAllTextures();
  size_t textureCount() const { return textures_.size(); }
  // The cached textures that have no GPU copy yet, oldest first (for a renderer to send ahead).
  std::span<Texture2D* const> texturesWithoutGpuCopy();
  size_t totalBytes() const;

 private:
  std::unordered_map<std::string, Texture2D*> textures_;  // by full path, retained
  std::vector<Texture2D*> withoutGpuCopy_;                // a subset of textures_, by age
};

}  // namespace eng

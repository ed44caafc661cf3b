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

  // The texture of an asset or absolute path; the cache keeps it until removeAllTextures, or
  // until a scene change finds it unused (sceneChanged).
  Texture2D* addImage(const std::string& name);
  // Forgets every texture; sprites that show one keep it alive until they change picture.
  void removeAllTextures();
  // The director calls it when a new scene has replaced the old one. Pictures nothing but the
  // cache holds are kept up to unusedBudget() bytes, those asked for most recently first, so the
  // screens just left come back warm while a session holds the pictures of the screens in use
  // and a bounded few more, not of every screen visited. Kept whatever the budget: the pictures
  // asked for since the scene change before (a preload the new scene made while it was made).
  void sceneChanged();
  // Bytes of unused pictures a scene change keeps (width x height x 4 each).
  void setUnusedBudget(size_t bytes) { unusedBudget_ = bytes; }
  size_t unusedBudget() const { return unusedBudget_; }
  size_t textureCount() const { return textures_.size(); }
  // The cached textures that have no GPU copy yet, oldest first (for a renderer to send ahead).
  std::span<Texture2D* const> texturesWithoutGpuCopy();
  size_t totalBytes() const;

 private:
  struct Entry {
    Texture2D* texture;  // retained
    unsigned askedInScene;
  };
  std::unordered_map<std::string, Entry> textures_;  // by full path
  unsigned scene_ = 0;                               // scene changes so far
  size_t unusedBudget_ = 16u << 20;
  std::vector<Texture2D*> withoutGpuCopy_;  // a subset of textures_, by age
};

}  // namespace eng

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
  // The director calls it when a new scene has replaced the old one: forgets the textures that
  // nothing but the cache holds and that nobody asked for since the scene change before, so a
  // session holds the pictures of the screens in use rather than of every screen visited. The
  // pictures asked for meanwhile stay: those a new scene preloads while it is made (before it
  // replaces the old one), and those the last screen asked for while it ran.
  void sceneChanged();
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
  std::vector<Texture2D*> withoutGpuCopy_;           // a subset of textures_, by age
};

}  // namespace eng

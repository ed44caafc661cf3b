// Pictures by file name, decoded once and shared. A missing or undecodable file gives null (and
// is not remembered, so a file written later, such as the saved picture, can be read then).
//
// Bounds, so that no set of pictures on storage can take the machine's memory: a picture file
// above kMaxAssetFileBytes is not read, a picture whose header (read before anything is decoded)
// claims more than maxPictureSide() pixels on a side is not decoded, and the cache holds at most
// decodedCeiling() bytes of pictures. Each refusal gives null, like a missing file, and says once
// in the log (a warning, the first time for that file and bound) which file it was and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/Image.h"

namespace eng {

class Texture2D;

// The largest side, in pixels, of a picture the cache takes while no renderer has said what it
// can hold (no GL): what every GLES 2 device of the last decade takes, four times the game's
// largest picture, 64 MiB decoded.
inline constexpr int kMaxPictureSideWithoutRenderer = 4096;
// The decoded bytes the cache holds by default: the whole game needs some 33 MB at its peak.
inline constexpr size_t kDefaultDecodedCeiling = size_t{128} << 20;

class TextureCache {
 public:
  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();

  // The texture of an asset or absolute path; the cache keeps it until removeAllTextures, or
  // until a scene change finds it unused (sceneChanged).
  Texture2D* addImage(const std::string& name);
  // Forgets every texture, and which refusals were said; sprites that show one keep it alive
  // until they change picture.
  void removeAllTextures();
  // Forgets the texture of one asset or absolute path (a file that has been removed or
  // replaced), if it is cached; sprites that show it keep it alive until they change picture.
  void removeTexture(const std::string& name);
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

  // The renderer's largest texture side in pixels (GL_MAX_TEXTURE_SIZE), or 0 without a
  // renderer; the director passes it on with the render context.
  void setRendererMaxTextureSize(int pixels) { rendererMaxTextureSize_ = pixels; }
  // The largest side of a picture the cache decodes: the smaller of the renderer's largest
  // texture and kMaxPngDimension, or kMaxPictureSideWithoutRenderer without a renderer. Applies
  // to pictures asked for from now on.
  int maxPictureSide() const;
  // Bytes of pictures (width x height x 4 each) the cache holds at most. A picture that would go
  // over first makes the cache let go of unused ones (held by nothing but the cache), those
  // asked for longest ago first; it is refused only when it still does not fit.
  void setDecodedCeiling(size_t bytes) { decodedCeiling_ = bytes; }
  size_t decodedCeiling() const { return decodedCeiling_; }

 private:
  struct Entry {
    Texture2D* texture;  // retained
    unsigned askedInScene;
    uint64_t lastAsked = 0;  // when it was last asked for, in asks so far
  };
  // The picture at path decoded, or nothing when it is missing, undecodable or refused by a bound
  // (which it logs). name is what the game asked for, for the log.
  std::optional<Image> decodeWithinBounds(const std::string& path, const std::string& name);
  // Lets go of unused pictures, those asked for longest ago first, until `bytes` more fit under
  // the ceiling; lets go of none, and gives false, when that would not be enough.
  bool makeRoomFor(size_t bytes);

  std::unordered_map<std::string, Entry> textures_;  // by full path
  unsigned scene_ = 0;                               // scene changes so far
  uint64_t asks_ = 0;                                // addImage calls so far
  size_t unusedBudget_ = 16u << 20;
  int rendererMaxTextureSize_ = 0;
  size_t decodedCeiling_ = kDefaultDecodedCeiling;
  // The path and bound of each refusal said in the log.
  std::unordered_set<std::string> refusalsSaid_;
  std::vector<Texture2D*> withoutGpuCopy_;  // a subset of textures_, by age
};

}  // namespace eng

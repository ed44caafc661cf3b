// Pictures by file name, decoded once and shared. A missing or undecodable file gives null (and
// is not remembered, so a file written later, such as the saved picture, can be read then) and
// says so in the log once per name (eng::warnOnce).
//
// Bounds, so that no set of pictures on storage can take the machine's memory: a picture file
// above kMaxAssetFileBytes is not read, a picture whose header (read before anything is decoded)
// claims more than maxPictureSide() pixels on a side is not decoded, and the cache holds at most
// decodedCeiling() bytes of pictures. Each refusal gives null, like a missing file, and says once
// in the log (a warning, the first time for that file and bound) which file it was and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/image/Image.h"
#include "engine/render/TextureAtlas.h"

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
  // The texture the cache holds for an asset or absolute path, or null; asks for nothing (for
  // tests that look at what a screen shows).
  Texture2D* cached(const std::string& name) const;
  // The cached textures that have no GPU copy yet, oldest first (for a renderer to send ahead).
  std::span<Texture2D* const> texturesWithoutGpuCopy();
  size_t totalBytes() const;

  // The renderer's largest texture side in pixels (GL_MAX_TEXTURE_SIZE), or 0 without a
  // renderer; the director passes it on with the render context.
  void setRendererMaxTextureSize(int pixels) {
    rendererMaxTextureSize_ = pixels;
    atlas_.setMaxTextureSize(pixels);
  }
  // The largest side of a picture the cache decodes: the smaller of the renderer's largest
  // texture and kMaxPngDimension, or kMaxPictureSideWithoutRenderer without a renderer. Applies
  // to pictures asked for from now on.
  int maxPictureSide() const;
  // Bytes of pictures (width x height x 4 each) the cache holds at most. A picture that would go
  // over first makes the cache let go of unused ones (held by nothing but the cache), those
  // asked for longest ago first; it is refused only when it still does not fit.
  void setDecodedCeiling(size_t bytes) { decodedCeiling_ = bytes; }
  size_t decodedCeiling() const { return decodedCeiling_; }
  // Every picture the cache decodes is offered to the atlas, which the director closes groups of.
  TextureAtlas& atlas() { return atlas_; }

  // ---- Decoding ahead, on the worker pool (TextureCachePrefetch.cpp) ---------------------------
  // A picture decoded ahead is taken by the addImage that asks for it (which waits for a decode
  // still under way, or makes it itself if no worker has started it) instead of decoded again.
  // Its file is read and its bounds checked when it is named (a refusal is said then, once, as
  // addImage would); a missing or undecodable file leaves nothing behind, so a later addImage
  // reads the file again. Those decoded and not yet asked for count as held pictures under the
  // ceiling and are let go of at the next scene change, by removeTexture or removeAllTextures
  // (a decode still under way is then discarded when it ends). Without worker threads (a
  // browser page without shared memory) nothing is decoded ahead and both calls do nothing.
  //
  // The pictures of the screens a child can reach from the one showing (call it once the screen
  // shows, not while it is made: the scene change that brings it in lets go of what is not yet
  // asked for). Replaces what was decoded ahead and not yet asked for; pictures named again stay.
  // Those not yet asked for count as unused pictures: together with them they stay within
  // unusedBudget(), for which a prefetch lets go of unused pictures asked for before the
  // showing screen was made, longest ago first, never one in use; a picture that does not fit
  // is left out. First things first: names are taken in order.
  void prefetch(std::span<const std::string> names);
  // The pictures of the screen being made, which it is about to ask for: they decode side by
  // side on the pool while it asks for them in turn. They count as addImage's do (the ceiling
  // alone). Replaces what was decoded ahead and not named here, like prefetch.
  void prefetchForSetUp(std::span<const std::string> names);
  // Bytes (width x height x 4) of pictures decoded or being decoded ahead and not yet asked for.
  size_t prefetchedBytes() const;
  // Pictures decoded on the game thread so far: asked for without a decode ahead, or before a
  // worker started theirs.
  size_t gameThreadDecodes() const { return gameThreadDecodes_; }
  // Blocks until every decode ahead has ended and is in the cache (tests, benchmarks).
  void waitForPrefetches();

 private:
  struct Entry {
    Texture2D* texture;  // retained
    unsigned askedInScene;
    uint64_t lastAsked = 0;   // when it was last asked for, in asks so far
    bool prefetched = false;  // decoded ahead, not asked for yet
  };
  // A decode ahead under way or done, shared with the worker that makes it.
  struct Decode;
  struct PendingDecode {
    std::shared_ptr<Decode> decode;
    std::string name;  // as the game named it
    size_t bytes;      // width x height x 4, from the file's header
  };
  // The picture at path decoded, or nothing when it is missing, undecodable or refused by a bound
  // (which it logs). name is what the game asked for, for the log.
  std::optional<Image> decodeWithinBounds(const std::string& path, const std::string& name);
  // The file at path, read and checked against the file and side bounds (a refusal said), with
  // the bytes its pixels will take; nothing when it is missing, damaged or refused.
  std::optional<std::vector<uint8_t>> readWithinBounds(const std::string& path,
                                                       const std::string& name, size_t& bytes);
  // Says a refusal in the log unless it was said for this file and bound; whether it was said.
  bool sayRefusal(const std::string& path, const std::string& name, char bound,
                  const std::string& why);
  // A file found that does not decode, said once per name (eng::warnOnce).
  void sayUnreadable(const std::string& name);
  void refuseForCeiling(const std::string& path, const std::string& name, int width, int height,
                        size_t bytes);
  // Lets go of unused pictures, those asked for longest ago first, until `bytes` more fit under
  // the ceiling; lets go of none, and gives false, when that would not be enough.
  bool makeRoomFor(size_t bytes);
  // Releases the candidates (unused pictures: when each was last asked for, and its path), those
  // asked for longest ago first, until at least `atLeast` bytes have gone.
  void releaseAskedLongestAgo(std::vector<std::pair<uint64_t, const std::string*>> candidates,
                              size_t atLeast);
  // Decoding ahead (TextureCachePrefetch.cpp).
  void startDecodesAhead(std::span<const std::string> names, bool forSetUp);
  // The decode ahead of path, taken out of the pending ones: the texture, null when it did not
  // decode, nothing when there was none.
  std::optional<Texture2D*> takeDecodeAhead(const std::string& path);
  // Finished decodes ahead become cached textures (so the renderer can send them ahead).
  void adoptFinishedDecodes();
  // Lets go of the decode ahead of path, if there is one.
  void forgetDecodeAhead(const std::string& path);
  // Lets go of what was decoded ahead and not asked for, but for the paths in keep (if given).
  void dropDecodesAhead(const std::unordered_set<std::string>* keep = nullptr);
  // Lets go of unused pictures asked for before the showing screen was made (not decoded ahead),
  // longest ago first, until `excess` bytes have gone; none, and false, if they are not enough.
  bool letGoOfOldUnused(size_t excess);
  // A decode ahead (premultiplied) as a cached texture, asked for now unless prefetched.
  Texture2D* cacheDecoded(const std::string& path, const std::string& name, Image image,
                          bool prefetched);

  std::unordered_map<std::string, Entry> textures_;  // by full path
  unsigned scene_ = 0;                               // scene changes so far
  uint64_t asks_ = 0;                                // addImage calls so far
  size_t unusedBudget_ = 16u << 20;
  int rendererMaxTextureSize_ = 0;
  size_t decodedCeiling_ = kDefaultDecodedCeiling;
  // The path and bound of each refusal said in the log.
  std::unordered_set<std::string> refusalsSaid_;
  std::vector<Texture2D*> withoutGpuCopy_;                  // a subset of textures_, by age
  std::unordered_map<std::string, PendingDecode> pending_;  // decodes ahead, by full path
  size_t pendingBytes_ = 0;
  size_t gameThreadDecodes_ = 0;
  TextureAtlas atlas_;
};

}  // namespace eng

#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/core/FileUtils.h"
#include "engine/image/HostDecodedPictures.h"
#include "engine/image/PictureFile.h"
#include "engine/render/TextureAtlas.h"
#include "engine/render/TextureCache.h"

namespace eng {
namespace {

constexpr const char* kCacheTag = "TextureCache";

// The width and height a PNG header claims, read without the header check (0 x 0 without an
// IHDR where it belongs): to tell a picture refused for its size apart from a damaged one.
std::pair<uint64_t, uint64_t> claimedSize(const std::vector<uint8_t>& png) {
  if (png.size() < 24 || !std::equal(png.begin() + 12, png.begin() + 16, "IHDR")) return {0, 0};
  auto field = [&](size_t at) {
    return uint64_t{png[at]} << 24 | uint64_t{png[at + 1]} << 16 | uint64_t{png[at + 2]} << 8 |
           uint64_t{png[at + 3]};
  };
  return {field(16), field(20)};
}

}  // namespace

void premultiplyAlpha(std::span<uint8_t> pixels) {
  // round(x * a / 255) as (t + (t >> 8)) >> 8 with t = x * a + 128: exact for every x and a,
  // and free of the division, so the loop stays cheap in every build.
  uint8_t* p = pixels.data();
  for (size_t i = 0; i + 3 < pixels.size(); i += 4, p += 4) {
    const unsigned a = p[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned t = p[c] * a + 128;
      p[c] = static_cast<uint8_t>((t + (t >> 8)) >> 8);
    }
  }
}

void unpremultiplyAlpha(std::span<uint8_t> pixels) {
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const unsigned a = pixels[i + 3];
    if (a == 255) continue;
    if (a == 0) {
      pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
      continue;
    }
    for (size_t c = 0; c < 3; ++c) {
      const unsigned v = (pixels[i + c] * 255u + a / 2) / a;
      pixels[i + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  }
}

namespace {

std::optional<Image> decodeFile(const std::string& path) {
  auto data = FileUtils::shared().getDataFromFile(path);
  if (!data) return std::nullopt;
  auto image = decodePicture(std::span<const uint8_t>(data->data(), data->size()));
  if (!image || image->empty()) return std::nullopt;
  return image;
}

}  // namespace

Texture2D* Texture2D::create(Image image, std::string name) {
  return makeAutoreleased<Texture2D>(std::move(image), std::move(name));
}

Texture2D* Texture2D::createPremultiplied(Image image, std::string name) {
  return makeAutoreleased<Texture2D>(std::move(image), std::move(name), true);
}

Texture2D::Texture2D(Image image, std::string name, bool premultiplied) : name_(std::move(name)) {
  // A picture whose buffer does not match its size is no picture (nothing to draw).
  if (image.empty() || image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
    return;
  width_ = image.width;
  height_ = image.height;
  pixels_ = std::move(image.pixels);
  if (!premultiplied) premultiplyAlpha(pixels_);  // now, with the decode: see the header
}

const uint8_t* Texture2D::premultipliedRows(int from, int to) const {
  if (pixels_.empty() || from < 0 || to > height_ || from >= to) return nullptr;
  return pixels_.data() + static_cast<size_t>(width_) * 4 * static_cast<size_t>(from);
}

Texture2D::~Texture2D() {
  if (atlas_) atlas_->forget(this);
  if (page_) std::erase(page_->members_, this);
  if (gpuName_ && releaseGpu_) releaseGpu_(gpuName_);
}

void Texture2D::leaveAtlas() {
  if (awaitsAtlas()) atlas_->forget(this);
}

namespace {

// Whether the file could be decoded again here: anything but a PNG in a build without a PNG
// decoder (the browser's, whose own pictures are the decoded form). Its first bytes are enough.
bool decodableAgain(const std::string& path) {
  if (pngDecoderBuiltIn()) return true;
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t head[8] = {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return true;  // gone: reloading fails as it would anyway
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return got < sizeof head || std::memcmp(head, kPngSignature, sizeof head) != 0;
}

}  // namespace

bool Texture2D::releasePixels() {
  if (sourcePath_.empty() || pixels_.empty() || !decodableAgain(sourcePath_)) return false;
  std::vector<uint8_t>().swap(pixels_);
  return true;
}

bool Texture2D::reloadPixels() {
  if (!pixels_.empty()) return true;
  if (isPage_) {
    // What the renderer sends of a page are its pictures' pixels.
    for (Texture2D* m : members_) m->reloadPixels();
    return true;
  }
  if (sourcePath_.empty()) return false;
  auto image = decodeFile(sourcePath_);
  if (!image || image->width != width_ || image->height != height_) return false;
  pixels_ = std::move(image->pixels);
  premultiplyAlpha(pixels_);
  return true;
}

uint8_t Texture2D::alphaAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  if (!alphaTried_) {
    alphaTried_ = true;
    const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    // Premultiplying leaves alpha as it was, so the held pixels and a new decode agree.
    std::optional<Image> decoded;
    const uint8_t* rgba = pixels_.empty() ? nullptr : pixels_.data();
    if (!rgba && !sourcePath_.empty()) {
      decoded = decodeFile(sourcePath_);
      if (decoded && decoded->width == width_ && decoded->height == height_)
        rgba = decoded->pixels.data();
    }
    if (rgba) {
      alpha_.resize(count);
      for (size_t i = 0; i < count; ++i) alpha_[i] = rgba[i * 4 + 3];
    }
  }
  if (alpha_.empty()) return 0;
  return alpha_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Texture2D::setGpuName(uint32_t name, std::function<void(uint32_t)> release) {
  if (gpuName_ && releaseGpu_) releaseGpu_(gpuName_);
  gpuName_ = name;
  releaseGpu_ = std::move(release);
}

void Texture2D::forgetGpuName() {
  gpuName_ = 0;
  releaseGpu_ = nullptr;
}

TextureCache::~TextureCache() {
  removeAllTextures();
}

void TextureCache::sayUnreadable(const std::string& name) {
  warnOnce(kCacheTag, "picture unreadable: " + name + ": not a PNG that decodes");
}

Texture2D* TextureCache::addImage(const std::string& name) {
  std::string path = FileUtils::shared().fullPathForFilename(name);
  if (path.empty()) {
    // Said once per name; asked again later (a file written since), it is looked for again.
    warnOnce(kCacheTag, "picture missing: " + name + ": in none of the asset folders");
    return nullptr;
  }
  if (auto it = textures_.find(path); it != textures_.end()) {
    it->second.askedInScene = scene_;
    it->second.lastAsked = ++asks_;
    // Decoded ahead: the atlas kept it off the GPU (TextureAtlas::expect), so it joins the
    // pictures asked for now, as a fresh decode would.
    if (std::exchange(it->second.prefetched, false)) atlas_.add(it->second.texture);
    return it->second.texture;
  }
  if (std::optional<Texture2D*> ahead = takeDecodeAhead(path)) {
    if (!*ahead) sayUnreadable(name);
    return *ahead;
  }
  auto image = decodeWithinBounds(path, name);
  if (!image) return nullptr;
  ++gameThreadDecodes_;
  Texture2D* texture = Texture2D::create(std::move(*image), name);
  // A picture the host decoded could not be decoded here again: it keeps its pixels.
  if (!host_decoded::find(path)) texture->setSourcePath(path);
  texture->retain();
  textures_[path] = {texture, scene_, ++asks_};
  withoutGpuCopy_.push_back(texture);
  atlas_.add(texture);
  return texture;
}

Texture2D* TextureCache::cached(const std::string& name) const {
  std::string path = FileUtils::shared().fullPathForFilename(name);
  auto it = textures_.find(path.empty() ? name : path);
  return it == textures_.end() ? nullptr : it->second.texture;
}

void TextureCache::removeAllTextures() {
  dropDecodesAhead();
  for (auto& [path, entry] : textures_) entry.texture->release();
  textures_.clear();
  refusalsSaid_.clear();
  withoutGpuCopy_.clear();
}

void TextureCache::removeTexture(const std::string& name) {
  std::string path = FileUtils::shared().fullPathForFilename(name);
  if (path.empty()) path = name;  // the file itself may have gone
  forgetDecodeAhead(path);
  auto it = textures_.find(path);
  if (it == textures_.end()) return;
  Texture2D* texture = it->second.texture;
  textures_.erase(it);
  std::erase(withoutGpuCopy_, texture);
  texture->release();
}

void TextureCache::sceneChanged() {
  // Decoded ahead for the screens reachable from the one that has gone: the new one took what
  // it needed while it was made.
  dropDecodesAhead();
  // The unused pictures that may go, most recently asked for first (by path among equals).
  std::vector<std::pair<unsigned, const std::string*>> candidates;
  for (const auto& [path, e] : textures_)
    if (e.texture->referenceCount() == 1 && e.askedInScene != scene_)
      candidates.emplace_back(e.askedInScene, &path);
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : *a.second < *b.second;
  });
  // The most recent while they fit; the first that does not, and all older, go.
  size_t kept = 0;
  bool full = false;
  std::vector<Texture2D*> unused;
  for (const auto& [asked, path] : candidates) {
    auto it = textures_.find(*path);
    Texture2D* t = it->second.texture;
    full = full || kept + t->byteSize() > unusedBudget_;
    if (!full) {
      kept += t->byteSize();
      continue;
    }
    unused.push_back(t);
    textures_.erase(it);
  }
  std::erase_if(withoutGpuCopy_, [&](Texture2D* t) {
    return std::find(unused.begin(), unused.end(), t) != unused.end();
  });
  for (Texture2D* t : unused) t->release();
  ++scene_;
}

std::span<Texture2D* const> TextureCache::texturesWithoutGpuCopy() {
  adoptFinishedDecodes();
  std::erase_if(withoutGpuCopy_, [](const Texture2D* t) { return t->gpuName() != 0; });
  return withoutGpuCopy_;
}

size_t TextureCache::totalBytes() const {
  size_t sum = 0;
  for (const auto& [path, entry] : textures_) sum += entry.texture->byteSize();
  return sum;
}

int TextureCache::maxPictureSide() const {
  if (rendererMaxTextureSize_ <= 0) return kMaxPictureSideWithoutRenderer;
  return std::min(rendererMaxTextureSize_, kMaxPngDimension);
}

std::optional<Image> TextureCache::decodeWithinBounds(const std::string& path,
                                                      const std::string& name) {
  if (std::shared_ptr<const Image> held = host_decoded::find(path)) {
    // The same bounds as for the file's bytes.
    const int side = maxPictureSide();
    if (held->width > side || held->height > side) {
      sayRefusal(path, name, 's',
                 std::to_string(held->width) + " x " + std::to_string(held->height) +
                     " pixels, more than " + std::to_string(side) + " on a side");
      return std::nullopt;
    }
    const size_t heldBytes = held->pixels.size();
    if (!makeRoomFor(heldBytes)) {
      refuseForCeiling(path, name, held->width, held->height, heldBytes);
      return std::nullopt;
    }
    return *held;
  }
  size_t bytes = 0;
  auto data = readWithinBounds(path, name, bytes);
  if (!data) return std::nullopt;
  if (!makeRoomFor(bytes)) {
    int width = 0, height = 0;
    readPictureSize(*data, width, height);
    refuseForCeiling(path, name, width, height, bytes);
    return std::nullopt;
  }
  auto image = decodePicture(*data);
  if (!image || image->empty()) {
    sayUnreadable(name);
    return std::nullopt;
  }
  return image;
}

bool TextureCache::sayRefusal(const std::string& path, const std::string& name, char bound,
                              const std::string& why) {
  // Said once per file and bound: a screen may ask for the same picture every second.
  if (!refusalsSaid_.insert(path + '\n' + bound).second) return false;
  log(LogPriority::Warn, kCacheTag, "picture refused: " + name + ": " + why);
  return true;
}

void TextureCache::refuseForCeiling(const std::string& path, const std::string& name, int width,
                                    int height, size_t bytes) {
  sayRefusal(path, name, 'c',
             std::to_string(width) + " x " + std::to_string(height) + " pixels (" +
                 std::to_string(bytes) + " bytes) do not fit the ceiling of " +
                 std::to_string(decodedCeiling_) + " bytes beside the " +
                 std::to_string(totalBytes() + pendingBytes_) + " held");
}

std::optional<std::vector<uint8_t>> TextureCache::readWithinBounds(const std::string& path,
                                                                   const std::string& name,
                                                                   size_t& bytes) {
  auto refuse = [&](char bound, const std::string& why) -> std::optional<std::vector<uint8_t>> {
    sayRefusal(path, name, bound, why);
    return std::nullopt;
  };
  FileReadFailure failure = FileReadFailure::None;
  auto data = FileUtils::shared().getDataFromFile(path, kMaxAssetFileBytes, &failure);
  if (failure == FileReadFailure::TooLarge)
    return refuse('f', "the file is larger than " + std::to_string(kMaxAssetFileBytes) + " bytes");
  if (!data) {
    warnOnce(kCacheTag, "picture unreadable: " + name + ": the file cannot be read");
    return std::nullopt;
  }
  // The size from the header alone, so a refused picture costs no decoding and no pixels.
  int width = 0, height = 0;
  const bool sized = readPictureSize(*data, width, height);
  const auto [w, h] = sized ? std::pair<uint64_t, uint64_t>(width, height) : claimedSize(*data);
  const uint64_t side = static_cast<uint64_t>(maxPictureSide());
  const std::string pixels = std::to_string(w) + " x " + std::to_string(h) + " pixels";
  if (w > side || h > side)
    return refuse('s', pixels + ", more than " + std::to_string(side) + " on a side");
  if (!sized) {
    sayUnreadable(name);
    return std::nullopt;
  }
  bytes = static_cast<size_t>(w * h * 4);
  return data;
}

bool TextureCache::makeRoomFor(size_t bytes) {
  if (bytes <= decodedCeiling_ && totalBytes() + pendingBytes_ <= decodedCeiling_ - bytes)
    return true;
  // A picture asked for comes before those decoded ahead and not asked for.
  dropDecodesAhead();
  const size_t held = totalBytes();
  if (bytes <= decodedCeiling_ && held <= decodedCeiling_ - bytes) return true;
  std::vector<std::pair<uint64_t, const std::string*>> unused;  // oldest asked for first
  size_t freeable = 0;
  for (const auto& [path, e] : textures_) {
    if (e.texture->referenceCount() != 1) continue;
    unused.emplace_back(e.lastAsked, &path);
    freeable += e.texture->byteSize();
  }
  if (bytes > decodedCeiling_ || held - freeable > decodedCeiling_ - bytes) return false;
  releaseAskedLongestAgo(std::move(unused), held - (decodedCeiling_ - bytes));
  return true;
}

void TextureCache::releaseAskedLongestAgo(
    std::vector<std::pair<uint64_t, const std::string*>> candidates, size_t atLeast) {
  std::sort(candidates.begin(), candidates.end());
  size_t freed = 0;
  std::vector<Texture2D*> gone;
  for (const auto& [asked, path] : candidates) {
    if (freed >= atLeast) break;
    auto it = textures_.find(*path);
    freed += it->second.texture->byteSize();
    gone.push_back(it->second.texture);
    textures_.erase(it);
  }
  std::erase_if(withoutGpuCopy_,
                [&](Texture2D* t) { return std::find(gone.begin(), gone.end(), t) != gone.end(); });
  for (Texture2D* t : gone) t->release();
}

}  // namespace eng

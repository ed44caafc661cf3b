// The texture cache's decodes ahead: files read and checked on the game thread (the bounds and
// their refusals are the cache's, as for addImage), decoded and premultiplied on the worker pool,
// and made into textures on the game thread again, where the cache's maps and GL live.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include "engine/base/WorkerPool.h"
#include "engine/core/FileUtils.h"
#include "engine/image/PictureFile.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

// Whoever claims it first decodes it: a worker, or the game thread when it asks for the picture
// before any worker has started it (it would otherwise wait behind the queue).
struct TextureCache::Decode {
  std::mutex mutex;
  std::condition_variable ended;
  enum class State { Queued, Decoding, Ended } state = State::Queued;
  std::vector<uint8_t> file;
  std::optional<Image> image;  // premultiplied; nothing when the file did not decode

  bool claim() {
    std::lock_guard<std::mutex> lock(mutex);
    if (state != State::Queued) return false;
    state = State::Decoding;
    return true;
  }
  // After a successful claim.
  void decode() {
    std::optional<Image> out;
    try {
      out = decodePicture(file);
      if (out && out->empty()) out.reset();
      if (out) premultiplyAlpha(out->pixels);
    } catch (const std::exception&) {
      out.reset();  // out of memory: this picture is not decoded ahead
    }
    std::vector<uint8_t>().swap(file);
    std::lock_guard<std::mutex> lock(mutex);
    image = std::move(out);
    state = State::Ended;
    ended.notify_all();
  }
  bool hasEnded() {
    std::lock_guard<std::mutex> lock(mutex);
    return state == State::Ended;
  }
  // The decode, made here if nobody has started it, else waited for.
  std::optional<Image> take() {
    if (claim()) decode();
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait(lock, [this] { return state == State::Ended; });
    return std::move(image);
  }
  // Nobody wants it any more: a worker that has not started it skips it.
  void abandon() {
    std::lock_guard<std::mutex> lock(mutex);
    if (state != State::Queued) return;
    state = State::Ended;
    std::vector<uint8_t>().swap(file);
  }
};

void TextureCache::prefetch(std::span<const std::string> names) {
  startDecodesAhead(names, false);
}

void TextureCache::prefetchForSetUp(std::span<const std::string> names) {
  startDecodesAhead(names, true);
}

size_t TextureCache::prefetchedBytes() const {
  size_t sum = pendingBytes_;
  for (const auto& [path, e] : textures_)
    if (e.prefetched) sum += e.texture->byteSize();
  return sum;
}

void TextureCache::startDecodesAhead(std::span<const std::string> names, bool forSetUp) {
  WorkerPool& pool = WorkerPool::shared();
  if (pool.threadCount() == 0) return;
  std::vector<std::string> paths;
  std::unordered_set<std::string> keep;
  for (const std::string& name : names) {
    paths.push_back(FileUtils::shared().fullPathForFilename(name));
    if (!paths.back().empty()) keep.insert(paths.back());
  }
  dropDecodesAhead(&keep);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& path = paths[i];
    if (path.empty() || textures_.count(path) || pending_.count(path)) continue;
    size_t bytes = 0;
    auto data = readWithinBounds(path, names[i], bytes);
    if (!data) continue;
    const size_t held = totalBytes() + pendingBytes_;
    size_t excess = held + bytes > decodedCeiling_ ? held + bytes - decodedCeiling_ : 0;
    if (!forSetUp) {
      size_t unused = prefetchedBytes();
      for (const auto& [p, e] : textures_)
        if (!e.prefetched && e.texture->referenceCount() == 1) unused += e.texture->byteSize();
      if (unused + bytes > unusedBudget_) excess = std::max(excess, unused + bytes - unusedBudget_);
    }
    // Left out; addImage makes room its own way, or says why not.
    if (excess > 0 && !letGoOfOldUnused(excess)) continue;
    auto decode = std::make_shared<Decode>();
    decode->file = std::move(*data);
    pending_[path] = {decode, names[i], bytes};
    pendingBytes_ += bytes;
    pool.submit([decode] {
      if (decode->claim()) decode->decode();
    });
  }
}

std::optional<Texture2D*> TextureCache::takeDecodeAhead(const std::string& path) {
  auto it = pending_.find(path);
  if (it == pending_.end()) return std::nullopt;
  PendingDecode p = std::move(it->second);
  pending_.erase(it);
  pendingBytes_ -= p.bytes;
  if (!p.decode->hasEnded() && p.decode->claim()) {
    ++gameThreadDecodes_;
    p.decode->decode();
  }
  std::optional<Image> image = p.decode->take();
  if (!image) return nullptr;
  Texture2D* texture = cacheDecoded(path, p.name, std::move(*image), false);
  atlas_.add(texture);
  return texture;
}

Texture2D* TextureCache::cacheDecoded(const std::string& path, const std::string& name, Image image,
                                      bool prefetched) {
  Texture2D* texture = Texture2D::createPremultiplied(std::move(image), name);
  texture->setSourcePath(path);
  texture->retain();
  Entry entry{texture, scene_, prefetched ? 0 : ++asks_};
  entry.prefetched = prefetched;
  textures_[path] = entry;
  withoutGpuCopy_.push_back(texture);
  // Kept off the GPU until asked for, so that it can join the asking screen's atlas pages.
  if (prefetched) atlas_.expect(texture);
  return texture;
}

void TextureCache::adoptFinishedDecodes() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (!it->second.decode->hasEnded()) {
      ++it;
      continue;
    }
    pendingBytes_ -= it->second.bytes;
    std::optional<Image> image = it->second.decode->take();
    // One that did not decode leaves nothing: addImage reads the file again.
    if (image) cacheDecoded(it->first, it->second.name, std::move(*image), true);
    it = pending_.erase(it);
  }
}

void TextureCache::waitForPrefetches() {
  for (auto& entry : pending_) {
    Decode& d = *entry.second.decode;
    std::unique_lock<std::mutex> lock(d.mutex);
    d.ended.wait(lock, [&d] { return d.state == Decode::State::Ended; });
  }
  adoptFinishedDecodes();
}

void TextureCache::forgetDecodeAhead(const std::string& path) {
  if (auto it = pending_.find(path); it != pending_.end()) {
    it->second.decode->abandon();
    pendingBytes_ -= it->second.bytes;
    pending_.erase(it);
  }
  if (auto it = textures_.find(path); it != textures_.end() && it->second.prefetched) {
    Texture2D* texture = it->second.texture;
    textures_.erase(it);
    std::erase(withoutGpuCopy_, texture);
    texture->release();
  }
}

void TextureCache::dropDecodesAhead(const std::unordered_set<std::string>* keep) {
  std::vector<std::string> gone;
  for (const auto& [path, p] : pending_)
    if (!keep || !keep->count(path)) gone.push_back(path);
  for (const auto& [path, e] : textures_)
    if (e.prefetched && (!keep || !keep->count(path))) gone.push_back(path);
  for (const std::string& path : gone) forgetDecodeAhead(path);
}

bool TextureCache::letGoOfOldUnused(size_t excess) {
  // The showing screen's own pictures were asked for while it was made, in the scene interval
  // before the current one (or in the current one, since it showed).
  std::vector<std::pair<uint64_t, const std::string*>> old;  // longest ago first
  size_t freeable = 0;
  for (const auto& [path, e] : textures_) {
    if (e.prefetched || e.texture->referenceCount() != 1 || e.askedInScene + 1 >= scene_) continue;
    old.emplace_back(e.lastAsked, &path);
    freeable += e.texture->byteSize();
  }
  if (freeable < excess) return false;
  releaseAskedLongestAgo(std::move(old), excess);
  return true;
}

}  // namespace eng

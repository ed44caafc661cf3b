#include "engine/render/ReadBackStorage.h"

#include <exception>
#include <mutex>
#include <utility>

#include "engine/base/WorkerPool.h"

namespace eng {

struct ReadBackStorage::Making {
  std::mutex mutex;
  bool wanted = true;
  bool ready = false;
  std::vector<uint8_t> memory;
};

void ReadBackStorage::prepare(size_t bytes) {
  if (bytes == 0 || (making_ && bytes_ == bytes)) return;
  release();
  WorkerPool& pool = WorkerPool::shared();
  if (pool.threadCount() == 0) return;
  auto making = std::make_shared<Making>();
  const bool queued = pool.submit([making, bytes] {
    std::vector<uint8_t> memory;
    try {
      memory.resize(bytes);  // every page touched here, not on the game thread
    } catch (const std::exception&) {
      return;  // out of memory: the read allocates its own, or fails, as without
    }
    std::lock_guard<std::mutex> lock(making->mutex);
    if (!making->wanted) return;  // let go here, on the worker
    making->memory = std::move(memory);
    making->ready = true;
  });
  if (!queued) return;
  making_ = std::move(making);
  bytes_ = bytes;
}

std::vector<uint8_t> ReadBackStorage::take(size_t bytes) {
  std::vector<uint8_t> memory;
  if (making_ && bytes_ == bytes) {
    std::lock_guard<std::mutex> lock(making_->mutex);
    if (making_->ready) memory = std::move(making_->memory);
  }
  release();
  return memory;
}

void ReadBackStorage::release() {
  if (!making_) return;
  std::vector<uint8_t> unused;
  {
    std::lock_guard<std::mutex> lock(making_->mutex);
    making_->wanted = false;
    unused = std::move(making_->memory);
  }
  making_.reset();
  bytes_ = 0;
}

}  // namespace eng

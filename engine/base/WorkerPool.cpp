#include "engine/base/WorkerPool.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace eng {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kHasThreads = false;
#else
constexpr bool kHasThreads = true;
#endif

WorkerPool::WorkerPool(int threads) : threadCount_(kHasThreads ? std::max(threads, 0) : 0) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

WorkerPool& WorkerPool::shared() {
  static WorkerPool pool([] {
#if defined(__GLIBC__)
    // The pool's tasks allocate picture-sized buffers that the game thread frees. glibc gives
    // each thread an arena of its own and, once a large buffer has been freed, serves ones of
    // that size from the arenas instead of mapping them: the arenas of the workers then keep
    // what the game let go of, and a long session's resident memory creeps up. A fixed threshold
    // (glibc's own starting value) keeps every large buffer mapped, so freeing it gives it back.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 3);
  }());
  return pool;
}

void WorkerPool::submit(std::function<void()> task) {
  if (threadCount_ == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return;
  // Threads start with the first work, so a process that never decodes ahead starts none.
  if (threads_.empty())
    for (int i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { run(); });
  tasks_.push_back(std::move(task));
  wake_.notify_one();
}

void WorkerPool::waitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return tasks_.empty() && busy_ == 0; });
}

void WorkerPool::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (stopping_) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    ++busy_;
    lock.unlock();
    task();
    task = nullptr;  // what it holds goes with it, outside the lock
    lock.lock();
    --busy_;
    idle_.notify_all();
  }
}

}  // namespace eng

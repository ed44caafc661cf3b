#include "engine/base/WorkerPool.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace eng {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kHasThreads = false;
#else
constexpr bool kHasThreads = true;
#endif

WorkerPool::WorkerPool(int threads) : threadCount_(kHasThreads ? std::max(threads, 0) : 0) {}

WorkerPool::~WorkerPool() {
  shutdown();
}

void WorkerPool::shutdown() {
  std::deque<std::function<void()>> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
    threads.swap(threads_);
  }
  wake_.notify_all();
  dropped.clear();  // what the tasks held goes with them, outside the lock
  for (std::thread& t : threads) t.join();
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = false;
  idle_.notify_all();
}

namespace {

// The CPUs this process may run on: its affinity mask where the system has one, else every core
// (0 when unknown).
int cpusOfTheProcess() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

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
    return std::clamp(cpusOfTheProcess() - 1, 1, 3);
  }());
  return pool;
}

bool WorkerPool::submit(std::function<void()> task) {
  if (threadCount_ == 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return false;
  // Threads start with the first work, so a process that never decodes ahead starts none.
  if (threads_.empty())
    for (int i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { run(); });
  tasks_.push_back(std::move(task));
  wake_.notify_one();
  return true;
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

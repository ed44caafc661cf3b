// A few threads for work that is a pure function of its inputs (decoding a picture read from a
// file), so that a screen's many pictures decode side by side instead of one after the other on
// the game thread. Tasks run in the order they were handed over, each on whichever thread is free;
// a task must not touch engine objects of the game thread (nodes, the texture cache, GL), only
// what it was given. A browser page without shared memory has no threads: there the pool has
// none and runs nothing (see threadCount).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class WorkerPool {
 public:
  // threads: how many to start (on first use, not here); 0 makes a pool that runs nothing.
  explicit WorkerPool(int threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Shuts the pool down (see shutdown), if the host has not already.
  ~WorkerPool();

  // The process's pool: one thread fewer than the process may run on CPUs (its affinity mask,
  // which a container or `taskset` narrows, not the machine's cores), at most three (the game
  // thread and the GL driver need theirs), at least one; none without threads.
  static WorkerPool& shared();

  int threadCount() const { return threadCount_; }
  // Queues the task and returns true; returns false and drops it when the pool has no threads,
  // or while shutdown runs (callers check threadCount first when they need it to run). Safe to
  // call from any thread.
  bool submit(std::function<void()> task);
  // Blocks until every task handed over so far has finished (for tests and benchmarks).
  void waitIdle();
  // Tasks that have not started are dropped (destroyed on the calling thread); the running ones
  // are finished and the threads joined. Hosts call it on their way out, while the engine is
  // still whole: a pool left to static destruction would still run tasks while the objects they
  // report to are destroyed. The pool stays usable: the next submit starts the threads again,
  // as the first one did (a test process runs many games, each ending with a shutdown).
  void shutdown();

 private:
  void run();

  const int threadCount_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> tasks_;
  int busy_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace eng

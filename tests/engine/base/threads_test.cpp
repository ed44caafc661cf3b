// The rules for work off the game thread: the worker pool's shutdown and restart, and the log's
// sink, which any thread may reach. The ThreadSanitizer build runs these with the rest of the
// engine's tests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/WorkerPool.h"

namespace eng {
namespace {

// A gate a task or a sink waits at until the test opens it.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void waitOpen() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Shutdown finishes the task that runs, drops the ones that wait (destroying what they hold),
// refuses nothing afterwards: the next submit starts the threads again.
TEST(WorkerPoolShutdown, FinishesTheRunningTaskDropsTheWaitingOnesAndStartsAgain) {
  WorkerPool pool(1);
  Gate started, submitted;
  std::atomic<int> ran{0};
  auto held = std::make_shared<int>(0);
  ASSERT_TRUE(pool.submit([&] {
    started.open();
    submitted.waitOpen();
    // Runs on until shutdown has dropped the waiting tasks, so none of them can start.
    while (held.use_count() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++ran;
  }));
  started.waitOpen();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.submit([&ran, held] { ran += 10; }));
  submitted.open();
  pool.shutdown();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(held.use_count(), 1) << "a dropped task still holds what it was given";

  ASSERT_TRUE(pool.submit([&] { ran += 100; }));
  pool.waitIdle();
  EXPECT_EQ(ran, 101);
  pool.shutdown();
  pool.shutdown();  // twice, as a host and then static destruction do
}

TEST(WorkerPoolShutdown, APoolWithoutThreadsRefusesEveryTask) {
  WorkerPool pool(0);
  bool ran = false;
  EXPECT_FALSE(pool.submit([&] { ran = true; }));
  pool.waitIdle();
  pool.shutdown();
  EXPECT_FALSE(ran);
}

// Entries from several threads reach the sink one at a time, each whole.
TEST(LogSinkThreads, CallsFromManyThreadsNeverOverlap) {
  constexpr int kThreads = 4, kEach = 500;
  int inside = 0, most = 0;  // touched only by the sink: its calls never overlap
  std::vector<std::string> texts;
  setLogSink([&](LogPriority, std::string_view, std::string_view text) {
    most = std::max(most, ++inside);
    texts.emplace_back(text);
    --inside;
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i)
        log(LogPriority::Info, "test",
            "thread " + std::to_string(t) + " entry " + std::to_string(i));
    });
  for (std::thread& t : threads) t.join();
  setLogSink({});
  EXPECT_EQ(most, 1);
  EXPECT_EQ(texts.size(), static_cast<size_t>(kThreads * kEach));
}

// Once setLogSink returns, the old sink is never called again: a host may destroy what it holds.
TEST(LogSinkThreads, ReplacingTheSinkWaitsForTheCallInProgress) {
  Gate entered, release;
  std::atomic<bool> replaced{false}, calledAfter{false};
  setLogSink([&](LogPriority, std::string_view, std::string_view text) {
    if (replaced) calledAfter = true;
    if (text == "first") {
      entered.open();
      release.waitOpen();
    }
  });
  std::thread logger([] { log(LogPriority::Info, "test", "first"); });
  entered.waitOpen();
  std::thread replacer([&] {
    setLogSink({});
    replaced = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(replaced) << "the sink was replaced while a call of it was running";
  release.open();
  logger.join();
  replacer.join();
  EXPECT_TRUE(replaced);
  log(LogPriority::Info, "test", "second");
  EXPECT_FALSE(calledAfter);
}

}  // namespace
}  // namespace eng

// Memory for a read-back made on a worker ahead: given only when it is ready and of the size
// asked for, never waited for, and let go when the request no longer stands.
#include "engine/render/ReadBackStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "engine/base/WorkerPool.h"

using eng::ReadBackStorage;
using eng::WorkerPool;

namespace {

TEST(ReadBackStorage, GivesReadyMemoryOfTheAskedSizeOnce) {
  if (WorkerPool::shared().threadCount() == 0) GTEST_SKIP() << "no worker threads";
  struct Case {
    const char* what;
    size_t prepared, taken;
    bool releasedFirst;
    size_t given;
  };
  const Case cases[] = {
      {"the size made", 1 << 20, 1 << 20, false, 1 << 20},
      {"another size", 1 << 20, 1 << 19, false, 0},
      {"let go before", 1 << 20, 1 << 20, true, 0},
      {"nothing asked", 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadBackStorage storage;
    storage.prepare(c.prepared);
    storage.prepare(c.prepared);  // again, as each step towards the read does
    if (c.releasedFirst) storage.release();
    WorkerPool::shared().waitIdle();
    std::vector<uint8_t> memory = storage.take(c.taken);
    EXPECT_EQ(memory.size(), c.given);
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 0), static_cast<long>(c.given));
    // Taken once: the request is over, whatever it gave.
    EXPECT_TRUE(storage.take(c.taken).empty());
  }
}

// A take while the worker is still at it does not wait, and what the worker then makes is let
// go there; the next request is made afresh.
TEST(ReadBackStorage, ATakeBeforeTheMemoryIsReadyGivesNothing) {
  WorkerPool& pool = WorkerPool::shared();
  if (pool.threadCount() == 0) GTEST_SKIP() << "no worker threads";
  std::mutex hold;
  std::unique_lock<std::mutex> holding(hold);
  // Every worker waits, so the memory is not made until the take is over.
  for (int i = 0; i < pool.threadCount(); ++i)
    pool.submit([&hold] { std::lock_guard<std::mutex> wait(hold); });
  ReadBackStorage storage;
  storage.prepare(1 << 20);
  EXPECT_TRUE(storage.take(1 << 20).empty());
  holding.unlock();
  pool.waitIdle();
  EXPECT_TRUE(storage.take(1 << 20).empty());
  storage.prepare(1 << 20);
  pool.waitIdle();
  EXPECT_EQ(storage.take(1 << 20).size(), size_t{1} << 20);
}

}  // namespace

#include "engine/core/FileWriter.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"

namespace eng {
namespace {

struct Job {
  std::string fullPath;
  std::string bytes;
  bool removal = false;
  // Held and destroyed on the game thread only: the worker hands it to the scheduler unopened.
  std::shared_ptr<FileWriter::Done> done;
};

bool carryOut(const Job& job) {
  if (job.removal) {
    FileUtils::removeFile(job.fullPath);
    return true;
  }
  try {
    const auto* data = reinterpret_cast<const uint8_t*>(job.bytes.data());
    return FileUtils::writeFileAtomically(job.fullPath, std::span(data, job.bytes.size()));
  } catch (const std::exception&) {
    return false;  // out of memory: this write fails, the game goes on
  }
}

void report(const Job& job, bool ok) {
  if (job.removal) return;
  FileUtils::shared().reportWrite(job.fullPath, ok);
  if (job.done && *job.done) (*job.done)(ok);
}

class Worker {
 public:
  static Worker& shared() {
    static Worker worker;
    return worker;
  }

  void enqueue(Job job) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    report(job, carryOut(job));
    return;
#endif
    std::lock_guard<std::mutex> lock(mutex_);
    // What waits for the worker and concerns the same path is out of date: the newest content
    // (or the removal) is all that has to reach the file.
    std::erase_if(jobs_, [&](Job& waiting) {
      if (waiting.fullPath != job.fullPath) return false;
      dropped_.push_back(std::move(waiting.done));
      return true;
    });
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    jobs_.push_back(std::move(job));
    wake_.notify_one();
  }

  void waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  }

  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  Worker() = default;

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and everything is written
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      // Call-backs of replaced writes are let go of on the game thread, with the next report.
      std::vector<std::shared_ptr<Done>> dropped = std::move(dropped_);
      dropped_.clear();
      busy_ = true;
      lock.unlock();
      const bool ok = carryOut(job);
      Director::shared().getScheduler().performInGameThread(
          [j = std::move(job), ok, d = std::move(dropped)] { report(j, ok); });
      lock.lock();
      busy_ = false;
      idle_.notify_all();
    }
  }

  using Done = FileWriter::Done;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> jobs_;
  std::vector<std::shared_ptr<Done>> dropped_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

void FileWriter::write(std::string fullPath, std::string bytes, Done done) {
  Worker::shared().enqueue(
      {std::move(fullPath), std::move(bytes), false, std::make_shared<Done>(std::move(done))});
}

void FileWriter::remove(std::string fullPath) {
  Worker::shared().enqueue({std::move(fullPath), {}, true, nullptr});
}

void FileWriter::waitUntilWritten() {
  Worker::shared().waitIdle();
}

}  // namespace eng

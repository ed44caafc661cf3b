#include "engine/core/FileWriter.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/base/WorkerPool.h"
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

// One thread carries the jobs out, so they reach the files in the order they were handed over;
// the hosts shut it down (FileWriter::shutdown) once everything handed over is written.
WorkerPool& fileWriterPool() {
  static WorkerPool pool(1);
  return pool;
}

// The jobs handed over that the thread has not taken yet, one per path: a newer job of the same
// path replaces the waiting one and is queued behind everything handed over before it, and the
// task queued for the replaced job finds that its turn has passed.
class Waiting {
 public:
  static Waiting& shared() {
    static Waiting* waiting = new Waiting;  // the pool's thread may still reach it at exit
    return *waiting;
  }

  // The ticket of the job's turn.
  uint64_t put(Job job) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto [it, fresh] = jobs_.try_emplace(job.fullPath);
    // The replaced job's call-back is let go of on the game thread, with the next report.
    if (!fresh) dropped_.push_back(std::move(it->second.job.done));
    it->second = {++tickets_, std::move(job)};
    return tickets_;
  }

  // Carries out the job of `fullPath` if `ticket` is still its turn, and hands the report over to
  // the game thread.
  void takeTurn(const std::string& fullPath, uint64_t ticket) {
    Job job;
    std::vector<std::shared_ptr<FileWriter::Done>> dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = jobs_.find(fullPath);
      if (it == jobs_.end() || it->second.ticket != ticket) return;  // a newer one waits
      job = std::move(it->second.job);
      jobs_.erase(it);
      dropped.swap(dropped_);
    }
    const bool ok = carryOut(job);
    Director::shared().getScheduler().performInGameThread(
        [j = std::move(job), ok, d = std::move(dropped)] { report(j, ok); });
  }

 private:
  Waiting() = default;
  struct Turn {
    uint64_t ticket = 0;
    Job job;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Turn> jobs_;
  std::vector<std::shared_ptr<FileWriter::Done>> dropped_;
  uint64_t tickets_ = 0;
};

void handOver(Job job) {
  // A browser page without threads writes at once and reports at once.
  if (fileWriterPool().threadCount() == 0) {
    report(job, carryOut(job));
    return;
  }
  std::string fullPath = job.fullPath;
  const uint64_t ticket = Waiting::shared().put(std::move(job));
  auto turn = [fullPath = std::move(fullPath), ticket] {
    Waiting::shared().takeTurn(fullPath, ticket);
  };
  // Refused only while a shutdown runs: the job is carried out here, its report still through
  // the scheduler, as from the thread.
  if (!fileWriterPool().submit(turn)) turn();
}

}  // namespace

void FileWriter::write(std::string fullPath, std::string bytes, Done done) {
  handOver({std::move(fullPath), std::move(bytes), false, std::make_shared<Done>(std::move(done))});
}

void FileWriter::remove(std::string fullPath) {
  handOver({std::move(fullPath), {}, true, nullptr});
}

void FileWriter::waitUntilWritten() {
  fileWriterPool().waitIdle();
}

void FileWriter::shutdown() {
  fileWriterPool().waitIdle();
  fileWriterPool().shutdown();
}

}  // namespace eng

// Small files the game keeps up to date while it plays (the work in progress), written without
// stalling a frame: the bytes are handed over on the game thread and one worker thread (a
// WorkerPool of one) writes them atomically (FileUtils::writeFileAtomically), in the order they
// were handed over. Only the newest content of a path matters, so a write still waiting for the
// worker is replaced by a newer one of the same path, and a removal drops the writes of its path
// still waiting. Each write is reported to FileUtils::reportWrite, and its call-back runs, on the
// game thread through the scheduler. A browser page without threads writes at once and reports at
// once, so the page can copy the file into lasting storage before it is hidden or unloaded.
#pragma once

#include <functional>
#include <string>

namespace eng {

class FileWriter {
 public:
  // Called on the game thread with whether the bytes reached the file.
  using Done = std::function<void(bool written)>;

  // `fullPath` is a full path in the writable folder. `done` may be empty; a write replaced by a
  // newer one before it started never calls its own.
  static void write(std::string fullPath, std::string bytes, Done done = {});
  // Removes the file once the writes handed over before it are done (a missing file is no fault).
  static void remove(std::string fullPath);
  // Blocks until everything handed over so far is done (its call-back may still wait for the
  // next tick). For shutdown, tests, benchmarks and the virtual clock.
  static void waitUntilWritten();
  // Writes everything handed over, then stops the writing thread. Hosts call it on their way out,
  // while the director and the file system are still there for the last reports; a later write
  // starts the thread again.
  static void shutdown();
};

}  // namespace eng

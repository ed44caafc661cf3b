// Memory for a large read-back (a window-sized film), made on a worker ahead of the tap that
// reads into it. Memory the process has not touched yet costs a page fault for every 4 KB at
// its first touch: for a film of 6 MB that was most of a read-back's cost on the game thread
// (about 5 ms here, against 1 ms for glReadPixels itself), and a worker can pay it beforehand,
// while the child is still busy. The memory is zeroed; what is read into it replaces it all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

class ReadBackStorage {
 public:
  ReadBackStorage() = default;
  ReadBackStorage(const ReadBackStorage&) = delete;
  ReadBackStorage& operator=(const ReadBackStorage&) = delete;
  ~ReadBackStorage() { release(); }

  // Starts making `bytes` bytes on the shared worker pool, unless that size is already made or
  // being made (so it may be called at every step that leads to the read). Nothing happens
  // without worker threads (a browser page without shared memory): take() then gives nothing.
  void prepare(size_t bytes);
  // The memory made, if it is ready and `bytes` long, and nothing otherwise: never waits for
  // the worker (the caller then reads into memory of its own, as without). What was being made
  // is let go once it is ready.
  std::vector<uint8_t> take(size_t bytes);
  // Lets go of what was made, or is being made.
  void release();

 private:
  // What one request is making, shared with the worker that makes it: the worker hands its
  // memory over only if the request still stands when it is done.
  struct Making;
  std::shared_ptr<Making> making_;
  size_t bytes_ = 0;
};

}  // namespace eng

// The driver's trace: one JSON object a line, each with the virtual time `t` and the event `ev`.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace headless {

class Trace {
 public:
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace();
  // False if the file cannot be opened for writing.
  bool open(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }
  // fields: the rest of the object after "t" and "ev", starting with a comma, or empty. Lines
  // written at once from several threads (the log's entries come from any) stay whole and in
  // the order of the calls.
  void write(double t, const char* ev, const std::string& fields);
  // The same, stamped with the time of the latest line written: for an entry from a thread that
  // cannot read the game's clock while the game thread moves it on.
  void writeAtLatestTime(const char* ev, const std::string& fields);

 private:
  void writeLocked(double t, const char* ev, const std::string& fields);

  std::mutex mutex_;
  double latest_ = 0;
  std::FILE* file_ = nullptr;
};

}  // namespace headless

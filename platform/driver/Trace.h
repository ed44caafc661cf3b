// The driver's trace: one JSON object a line, each with the virtual time `t` and the event `ev`.
#pragma once

#include <cstdio>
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
  // fields: the rest of the object after "t" and "ev", starting with a comma, or empty.
  void write(double t, const char* ev, const std::string& fields);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace headless

/*
 * Writes events as JSON lines, one flushed line per call while a file is open. Both public write
 * methods take the mutex and then share writeLocked, which needs it held because it updates the
 * latest time and appends to the file.
 */
#include "platform/driver/Trace.h"

#include <cmath>

#include "platform/driver/Json.h"

namespace headless {

Trace::~Trace() {
  if (file_) std::fclose(file_);
}

bool Trace::open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void Trace::write(double t, const char* ev, const std::string& fields) {
  std::lock_guard lock(mutex_);
  writeLocked(t, ev, fields);
}

void Trace::writeAtLatestTime(const char* ev, const std::string& fields) {
  std::lock_guard lock(mutex_);
  writeLocked(latest_, ev, fields);
}

void Trace::writeLocked(double t, const char* ev, const std::string& fields) {
  latest_ = t;
  if (!file_) return;
  std::string line = "{\"t\":";
  // Rounds to whole microseconds: 1.23456789 becomes 1.234568.
  appendJsonNumber(line, std::round(t * 1e6) / 1e6);
  line += ",\"ev\":";
  appendJsonString(line, ev);
  line += fields;
  line += "}\n";
  std::fwrite(line.data(), 1, line.size(), file_);
  // Flushed per line, so a crashing run still leaves everything up to the crash.
  std::fflush(file_);
}

}  // namespace headless

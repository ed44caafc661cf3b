#include "engine/base/Log.h"

namespace eng {
namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}
}  // namespace

const char* logPriorityName(LogPriority p) {
  switch (p) {
    case LogPriority::Verbose:
      return "verbose";
    case LogPriority::Debug:
      return "debug";
    case LogPriority::Info:
      return "info";
    case LogPriority::Warn:
      return "warn";
    case LogPriority::Error:
      return "error";
  }
  return "unknown";
}

void setLogSink(LogSink s) {
  sink() = std::move(s);
}

void log(LogPriority priority, std::string_view tag, std::string_view text) {
  if (sink()) sink()(priority, tag, text);
}

}  // namespace eng

/*
 * Hands log entries to one process-wide sink and lets each distinct warning through once. An entry
 * goes straight to the sink on the caller's thread, and is dropped when none is set. warnOnce
 * decides under a mutex, then logs after releasing it.
 */
#include "engine/base/Log.h"

#include <mutex>
#include <string>
#include <unordered_set>

namespace eng {
namespace {
LogSink& sink() {
  // Built on first use, so logging works even during another file's static initialisation.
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

namespace {
struct WarningsSaid {
  std::mutex mutex;
  std::unordered_set<std::string> texts;  // tag, newline, text
  bool full = false;
};

WarningsSaid& warningsSaid() {
  static WarningsSaid w;
  return w;
}
}  // namespace

bool warnOnce(std::string_view tag, std::string_view text) {
  WarningsSaid& w = warningsSaid();
  bool sayFull = false;
  {
    std::lock_guard lock(w.mutex);
    std::string key;
    key.reserve(tag.size() + 1 + text.size());
    // The newline keeps tag "ab" with text "c" apart from tag "a" with text "bc".
    key.append(tag).append(1, '\n').append(text);
    if (w.full || w.texts.count(key)) return false;
    if (w.texts.size() < kMaxWarningCauses) {
      w.texts.insert(std::move(key));
    } else {
      // Reached by the 1025th distinct text, whose own words are replaced by the notice. From then
      // on each call returns false until forgetWarningsSaid.
      w.full = true;
      sayFull = true;
    }
  }
  // Logged outside the lock: a sink may itself warn.
  if (sayFull) {
    log(LogPriority::Warn, "log",
        std::to_string(kMaxWarningCauses) + " distinct warnings said; further ones go unsaid");
    return true;
  }
  log(LogPriority::Warn, tag, text);
  return true;
}

void forgetWarningsSaid() {
  WarningsSaid& w = warningsSaid();
  std::lock_guard lock(w.mutex);
  w.texts.clear();
  w.full = false;
}

}  // namespace eng

/*
 * Two pieces of process-wide state live here, each behind its own mutex: the installed sink and
 * the set of warnings already said. log holds the sink's lock for the whole call, which is how
 * setLogSink waits out a call in progress. warnOnce decides under its own lock whether a text is
 * new, then hands it to log after letting go.
 */
#include "engine/base/Log.h"

#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>

namespace eng {
namespace {
struct Sink {
  std::recursive_mutex mutex;
  LogSink call;
};

Sink& sink() {
  static Sink s;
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
  Sink& current = sink();
  LogSink old;
  {
    std::lock_guard lock(current.mutex);
    old = std::exchange(current.call, std::move(s));
  }
  // The old sink is destroyed outside the lock: what it holds may log as it goes.
}

void log(LogPriority priority, std::string_view tag, std::string_view text) {
  Sink& current = sink();
  std::lock_guard lock(current.mutex);
  if (current.call) current.call(priority, tag, text);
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
    // The newline keeps the two parts apart: tag "ab" with text "c" and tag "a" with text "bc"
    // give different keys.
    key.append(tag).append(1, '\n').append(text);
    if (w.full || w.texts.count(key)) return false;
    if (w.texts.size() < kMaxWarningCauses) {
      w.texts.insert(std::move(key));
    } else {
      // With 1024 texts held, the 1025th distinct one lands here: the notice is logged in its
      // place, and later new texts return false above until forgetWarningsSaid.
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

// The engine's log, shaped like Android's native log: a priority, a tag and a text. Hosts install
// a sink: the driver that every host runs (platform/driver) writes the entries to its trace
// (`--trace`); without a trace they go nowhere. An Android host would hand them to logcat.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace eng {

enum class LogPriority { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6 };

const char* logPriorityName(LogPriority priority);

// Where the entries go. The engine logs from more than the game thread (a picture decoded ahead on
// the worker pool, a picture the saver's thread could not write), so the sink is called on
// whichever thread logs. Calls never overlap: log holds one lock around each, so what only the
// sink touches needs no lock of its own, but whatever it shares with the game thread (a clock, a
// file the game thread writes too) must be safe to use from another thread. A sink may log
// itself (the lock is recursive).
using LogSink = std::function<void(LogPriority, std::string_view tag, std::string_view text)>;

// Replaces the sink; an empty sink discards entries. Waits for a call of the old sink in progress
// on another thread, so once it returns the old sink (and what it holds) is not called again and
// may go. Any thread.
void setLogSink(LogSink sink);
// Any thread.
void log(LogPriority priority, std::string_view tag, std::string_view text);

// How the engine says it refused a call or went without a file: a warning, the first time its
// text is seen in this process and never again, since a screen may repeat the same refused call
// every frame. The text names the call, the node or file and the reason, so one text is one
// cause. Returns whether it logged. At most kMaxWarningCauses texts are remembered; the one past
// them logs that further warnings go unsaid, so the memory stays bounded. Any thread.
inline constexpr size_t kMaxWarningCauses = 1024;
bool warnOnce(std::string_view tag, std::string_view text);
// Forgets the texts said, as a new process would start: for tests, so that what one test said
// does not silence the next.
void forgetWarningsSaid();

}  // namespace eng

// The engine's log, shaped like Android's native log: a priority, a tag and a text. Hosts install
// a sink (the headless driver writes the entries to its trace; the desktop host to stderr).
#pragma once

#include <functional>
#include <string_view>

namespace eng {

enum class LogPriority { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6 };

const char* logPriorityName(LogPriority priority);

using LogSink = std::function<void(LogPriority, std::string_view tag, std::string_view text)>;

// Replaces the sink; an empty sink discards entries.
void setLogSink(LogSink sink);
void log(LogPriority priority, std::string_view tag, std::string_view text);

}  // namespace eng

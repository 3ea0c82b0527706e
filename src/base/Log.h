// The engine's log: one line per message on standard error. Tests can divert it to a sink.
#pragma once

#include <functional>
#include <string_view>

namespace tovrank {

// Writes text as given (formats carry their own line end, as the log texts do).
void logText(std::string_view text);
// printf-style; the format is the log text itself, e.g. "[shot] %d %s frame %d\n".
void logPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

using LogSink = std::function<void(std::string_view)>;
// Replaces the destination (standard error when empty); returns the previous sink.
LogSink setLogSink(LogSink sink);

}  // namespace tovrank

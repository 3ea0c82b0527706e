/*
 * Passes each message to the installed sink, or without one to standard error, flushed at once.
 */
#include "base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

namespace tovrank {

namespace {
// A function-local static is constructed on first use, so logging works even during static
// initialisation.
LogSink& currentSink() {
    static LogSink sink;
    return sink;
}
}  // namespace

void logText(std::string_view text) {
    if (auto& sink = currentSink()) {
        sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void logPrintf(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring consumes an argument list; the copy keeps args fresh for the second pass.
    va_copy(copy, args);
    int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(args);
        return;
    }
    // 511 characters still fit beside the terminator; 512 take the string.
    if (size_t(length) < sizeof small) {
        logText(std::string_view(small, size_t(length)));
    } else {
        std::string large(size_t(length), '\0');
        std::vsnprintf(large.data(), large.size() + 1, format, args);
        logText(large);
    }
    va_end(args);
}

LogSink setLogSink(LogSink sink) {
    return std::exchange(currentSink(), std::move(sink));
}

}  // namespace tovrank

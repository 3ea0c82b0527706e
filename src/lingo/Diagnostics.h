// The one diagnostic channel for problems met while Lingo runs (missing handlers, members, files,
// unknown opcodes ...): "[lingo] text" on the log. A text that keeps coming back is written at most
// 20 times, unless call tracing is on.
#pragma once

namespace tovrank {

// printf-style (%d, %s, %02x); the message is cut to 511 bytes.
void lingoLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tovrank

// Collects everything logged while it lives.
#pragma once

#include <string>

#include "base/Log.h"

namespace tovrank {

// Captures must end in reverse order of their start, since each puts back the sink it replaced.
class LogCapture {
  public:
    LogCapture() : previous_(setLogSink([this](std::string_view text) { text_ += text; })) {}
    ~LogCapture() { setLogSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& text() const { return text_; }

  private:
    // Declared before previous_, so it exists when the sink that appends to it is installed.
    std::string text_;
    LogSink previous_;
};

}  // namespace tovrank

// How far an unpack of a CD image has come, for a progress window or log lines; the receiver can
// cancel it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace tovrank {

struct UnpackStatus {
    uint64_t doneBytes = 0;
    uint64_t totalBytes = 0;  // the data of every file that will be unpacked
    std::string_view file;    // the file being unpacked, relative to the destination ("/" between folders)
};

// Called when a file starts and after each block written; returning false cancels the unpack.
using UnpackProgress = std::function<bool(const UnpackStatus&)>;

}  // namespace tovrank

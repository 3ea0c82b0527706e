// The parts of a CUE sheet that locate the data track of a raw CD image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrank {

struct CueDataTrack {
    std::string imageName;    // the last FILE line's name; empty when the sheet has none
    int headerSize = 0;       // 16 (MODE1/2352) or 24 (MODE2/2352) of the last raw data track; 0 = none
    uint32_t trackStart = 0;  // sector of that track's INDEX 01
};

// Reads the sheet's text. Lines longer than 511 characters are read in pieces, as a line reader
// with a 512-byte buffer would.
CueDataTrack parseCueSheet(std::string_view text);
// The sheet at `path`, or nothing when it does not open.
std::optional<CueDataTrack> readCueSheet(const std::string& path);

}  // namespace tovrank

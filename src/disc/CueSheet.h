// The parts of a CUE sheet that locate the data track of a raw CD image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrank {

struct CueDataTrack {
    std::string imageName;    // the last FILE line's name; empty when the sheet has none
    int headerSize = 0;       // 16 (MODE1/2352) or 24 (MODE2/2352) of the last raw data track; 0 = none
    uint32_t trackStart = 0;  // sector of that track's INDEX 01
};

// The track layout of a sheet, for playing its audio tracks. Positions are sectors of 2352 bytes
// from the start of the FILE the track lies in.
struct CueFile {
    std::string name;
    bool wave = false;       // WAVE: the positions count from the start of the WAV file's sound data
    bool bigEndian = false;  // MOTOROLA: samples stored most significant byte first
};
struct CueTrack {
    int number = 0;      // 1 ... 99
    int fileIndex = -1;  // into CueTrackList::files; -1 when no FILE line came before the track
    bool audio = false;
    std::optional<int64_t> pregapStart;  // INDEX 00
    std::optional<int64_t> start;        // INDEX 01
    std::optional<int64_t> leadOut;      // a REM LEAD-OUT line after the track
};
struct CueTrackList {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;  // in sheet order; numbers of 100 and more and below 1 are left out
};

constexpr int maxCueTrackNumber = 99;

// Reads the sheet's text. Lines longer than 511 characters are read in pieces, as a line reader
// with a 512-byte buffer would.
CueDataTrack parseCueSheet(std::string_view text);
CueTrackList parseCueTracks(std::string_view text);
// The text of the sheet at `path` (at most 1 MiB), or nothing when it does not open.
std::optional<std::string> readCueText(const std::string& path);
// The sheet at `path`, or nothing when it does not open.
std::optional<CueDataTrack> readCueSheet(const std::string& path);

}  // namespace tovrank

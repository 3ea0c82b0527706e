// A CD-ROM drive read directly: its table of contents and raw 2352-byte audio sectors. The game's
// music is on the disc's audio tracks, which the file system of a mounted disc does not show.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovrank::platform {

constexpr size_t cdAudioSectorBytes = 2352;
constexpr int32_t cdLeadOutTrack = 0xAA;

struct CdTocEntry {
    int32_t track = 0;  // 1 ... 99, or cdLeadOutTrack for the end of the last session's tracks
    bool audio = false;
    uint32_t startSector = 0;  // logical block address
};

class CdDrive {
  public:
    virtual ~CdDrive() = default;
    // The tracks in order, then the lead-out entry; nothing when the drive holds no readable disc.
    virtual std::optional<std::vector<CdTocEntry>> readTableOfContents() = 0;
    // Reads `out.size() / 2352` whole audio sectors from `firstSector` on; false when the drive
    // refuses (the bytes of `out` are then undefined).
    virtual bool readAudioSectors(uint32_t firstSector, std::span<uint8_t> out) = 0;
};

// The drive that holds the file system mounted at or above `path`, when it is a CD-ROM drive;
// nothing otherwise (also when the drive cannot be opened).
std::unique_ptr<CdDrive> openCdDriveHolding(const std::string& path);

}  // namespace tovrank::platform

// CD-audio tracks: the track table of a CD image's CUE sheet (or of the disc in a CD-ROM drive) and
// the stream that plays one track at a time. The track's bytes are 44100 Hz 16-bit stereo PCM, the
// output format; the mixer reads them in 4096-byte pieces while the track plays, under the audio
// lock, and adds them at unity gain.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/Mixer.h"

namespace tovrank {

struct CueFile;
struct CueTrackList;
namespace platform {
class CdDrive;
}

constexpr size_t cdSectorBytes = 2352;
constexpr size_t cdReadBytes = 4096;  // one mixed block of stereo frames
constexpr int32_t cdBytesPerSecond = 176400;
constexpr int32_t maxCdTrack = 99;

// Where the bytes of some tracks come from: a BIN file, the sound data of a WAV file, a drive.
class CdAudioSource {
  public:
    virtual ~CdAudioSource() = default;
    // Up to out.size() bytes of little-endian samples from `offset` on; the number read (0 at the end
    // or when reading fails).
    virtual size_t read(uint64_t offset, std::span<uint8_t> out) = 0;
    virtual uint64_t size() const = 0;
};

struct CdTrack {
    int32_t source = -1;  // into CdTrackTable::sources; -1: no such track
    bool audio = false;
    uint64_t startByte = 0;
    uint64_t endByte = 0;  // exclusive; never beyond the source's size
};

struct CdTrackTable {
    std::array<CdTrack, maxCdTrack + 1> tracks;  // slot 0 is never used
    int32_t trackCount = 0;  // the highest track number with a start; 0 when no source opened
    std::vector<std::unique_ptr<CdAudioSource>> sources;
};

// Opens the source of a FILE line of the sheet; nothing when it cannot be opened or used.
using CdFileOpener = std::function<std::unique_ptr<CdAudioSource>(const CueFile& file)>;

// Positions of a sheet count from the start of the FILE that holds the track. A track ends where the
// next track of the same file begins its pre-gap (or, without one, its index 1), at the sheet's
// lead-out, or else at the end of its file.
CdTrackTable cdTrackTableFromSheet(const CueTrackList& sheet, const CdFileOpener& openFile);
// The tracks of the disc in a drive, from its table of contents; the drive is read while tracks play.
CdTrackTable cdTrackTableFromDrive(std::unique_ptr<platform::CdDrive> drive);

// A file of raw sectors; `dataOffset`/`dataSize` frame the part that counts (the whole file for a
// BIN, the sound data of a WAV). Nothing when the file does not open.
std::unique_ptr<CdAudioSource> openCdFileSource(const std::string& path, bool bigEndian);
// The sound data of a WAV file of CD audio (PCM, 44100 Hz, 16 bits, stereo); nothing otherwise.
std::unique_ptr<CdAudioSource> openCdWaveSource(const std::string& path);

// The start-up step: the sheet beside `imagePath` (its extension replaced by ".CUE", or the path
// itself when it names a sheet, or else a sheet in its folder that names it) and its files; without
// a sheet, the drive that holds `dataFolder` when it is a CD-ROM drive. Installs the stream into the
// mixer.
void loadCdAudio(const std::string& imagePath, const std::string& dataFolder);
// Installs a ready table (tests, and loadCdAudio).
void installCdTrackTable(CdTrackTable table);

// Makes `track` the current track from its start, replacing the one playing. False, changing
// nothing, when there is no such audio track.
bool playCdTrack(int32_t track);
void stopCdTrack();
// A track is current. Without an output device nothing reads the stream, so a track then ends
// after its length on the engine clock.
bool isCdPlaying();
int32_t cdTrackCount();
// The track the stream plays now; 0 when none.
int32_t currentCdTrack();

// The mixer's CD stream: reads the next piece of the current track and adds it to the sums.
void addCdAudioFromStream(MixSums sums);

}  // namespace tovrank

/*
 * Builds a table of CD tracks from a cue sheet or a real drive and adds the playing track's
 * samples to the mixer's sums. Loading tries a sheet first, then a drive, and otherwise installs
 * an empty table; installing also hooks the stream into the mixer. Starting a track sets a byte
 * span in one of the table's sources, and the mixer's calls then read it piece by piece until it
 * runs out. One stream object holds this state, with track 0 meaning that nothing plays. Starting,
 * stopping and replacing the table take the audio lock, while the track number is atomic so that
 * it can be polled without it.
 */
#include "audio/CdAudio.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/ByteReader.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/Riff.h"
#include "base/Session.h"
#include "base/Text.h"
#include "disc/CueSheet.h"
#include "platform/CdDrive.h"
#include "platform/Platform.h"

namespace tovrank {

namespace {

// A span of a file: the whole of a BIN, the sound data of a WAV.
class FileSource final : public CdAudioSource {
  public:
    FileSource(FileHandle file, uint64_t dataOffset, uint64_t dataSize, bool bigEndian)
        : file_(std::move(file)), dataOffset_(dataOffset), dataSize_(dataSize), bigEndian_(bigEndian) {}

    // Offsets count from the start of the sound data, not of the file. Clipping to the data's size
    // keeps chunks that follow a WAV's sound from being played. A failed seek gives 0, which the
    // stream takes as the end of the track.
    size_t read(uint64_t offset, std::span<uint8_t> out) override {
        if (offset >= dataSize_) return 0;
        const size_t wanted = size_t(std::min<uint64_t>(out.size(), dataSize_ - offset));
        if (!platform::seekFile(file_.get(), dataOffset_ + offset)) return 0;
        const size_t got = std::fread(out.data(), 1, wanted, file_.get());
        // The mixer reads little-endian samples, so the bytes of big-endian ones are swapped here.
        // Pairs count from the start of the read, so the offset must be even. With 5 bytes read,
        // two pairs are swapped and the fifth byte stays.
        if (bigEndian_) {
            for (size_t i = 0; i + 1 < got; i += 2)
                std::swap(out[i], out[i + 1]);
        }
        return got;
    }
    uint64_t size() const override { return dataSize_; }

  private:
    FileHandle file_;
    uint64_t dataOffset_;
    uint64_t dataSize_;
    bool bigEndian_;
};

// Whole sectors read from the drive as the stream asks for them.
class DriveSource final : public CdAudioSource {
  public:
    DriveSource(std::unique_ptr<platform::CdDrive> drive, uint64_t size)
        : drive_(std::move(drive)), size_(size) {}

    // The drive delivers whole sectors, so those covering the range are read and the bytes before
    // the offset skipped. With sectors of 2352 bytes, offset 4096 and 4096 bytes wanted, sectors 1
    // to 3 are read and 1744 bytes skipped.
    size_t read(uint64_t offset, std::span<uint8_t> out) override {
        if (offset >= size_) return 0;
        // The cap at one piece keeps the request within the sector buffer, however large the
        // caller's span is.
        const size_t wanted = size_t(std::min<uint64_t>({out.size(), size_ - offset, cdReadBytes}));
        const uint64_t firstSector = offset / cdSectorBytes;
        const size_t skip = size_t(offset % cdSectorBytes);
        // One past the last sector needed, rounded up, and held at the disc's end so that no
        // sector beyond it is asked for.
        const uint64_t lastSector = std::min<uint64_t>((offset + wanted + cdSectorBytes - 1) / cdSectorBytes,
                                                       (size_ + cdSectorBytes - 1) / cdSectorBytes);
        const size_t sectorCount = size_t(lastSector - firstSector);
        if (sectorCount == 0 || sectorCount > sectorBuffer_.size() / cdSectorBytes) return 0;
        if (!drive_->readAudioSectors(uint32_t(firstSector),
                                      std::span(sectorBuffer_.data(), sectorCount * cdSectorBytes)))
            return 0;
        const size_t got = std::min(wanted, sectorCount * cdSectorBytes - skip);
        std::copy_n(sectorBuffer_.begin() + std::ptrdiff_t(skip), got, out.begin());
        return got;
    }
    uint64_t size() const override { return size_; }

  private:
    std::unique_ptr<platform::CdDrive> drive_;
    uint64_t size_;
    // A piece of 4096 bytes touches at most three sectors.
    std::array<uint8_t, 3 * cdSectorBytes> sectorBuffer_{};
};

// The position and end are byte offsets in the current track's source; the table owns the sources.
struct CdStream {
    CdTrackTable table;
    std::atomic<int32_t> currentTrack = 0;
    uint64_t position = 0;
    uint64_t end = 0;
    uint32_t startTime = 0;  // engine clock when the track started
    int64_t lengthMs = 0;
    std::array<uint8_t, cdReadBytes> readBuffer{};
};

CdStream& cdStream() {
    static CdStream stream;
    return stream;
}

// Multiplying before dividing keeps the part below a second: at 176400 bytes a second, 264600
// bytes give 1500 ms. The end must not lie before the start, as the subtraction is unsigned; both
// table builders see to that.
int64_t lengthInMilliseconds(const CdTrack& track) {
    return int64_t((track.endByte - track.startByte) * 1000 / uint64_t(cdBytesPerSecond));
}

uint64_t sectorBytes(int64_t sector) {
    return uint64_t(sector) * cdSectorBytes;
}

// Where a track of the sheet ends when nothing later in its file says so.
std::optional<int64_t> nextTrackStartInFile(const CueTrackList& sheet, size_t trackIndex) {
    const CueTrack& track = sheet.tracks[trackIndex];
    for (size_t i = trackIndex + 1; i < sheet.tracks.size(); ++i) {
        const CueTrack& next = sheet.tracks[i];
        // A track of another file says nothing about this one's end; the caller then uses the end
        // of the file.
        if (next.fileIndex != track.fileIndex) return std::nullopt;
        // The pregap comes before the next track's start, so it is tried first and is not played
        // as the tail of this track.
        if (next.pregapStart) return next.pregapStart;
        if (next.start) return next.start;
    }
    return std::nullopt;
}

// Only reports the track; the caller cuts it to the file's size and keeps it in the table.
void logTrackOutsideFile(int32_t number, const CdAudioSource& source) {
    logPrintf("[cd] track %d ligt (deels) voorbij het einde van zijn bestand (%llu bytes)\n", number,
              static_cast<unsigned long long>(source.size()));
}

// RIFF chunks read from the file one header at a time, so that a CD image is never read whole (the
// walker of in-memory RIFF data does not apply; its header reading does).
std::optional<std::pair<uint64_t, uint64_t>> waveSoundData(std::FILE* file, uint64_t fileSize) {
    constexpr size_t formatSize = 16;
    std::array<uint8_t, riffFormHeaderSize> header{};
    if (!platform::seekFile(file, 0) || std::fread(header.data(), 1, header.size(), file) != header.size())
        return std::nullopt;
    if (!isRiffForm(header, fourCC("WAVE"))) return std::nullopt;
    // Set by a format chunk that suits the stream. It must come before the sound data, or the file
    // is refused.
    bool cdFormat = false;
    uint64_t offset = riffFormHeaderSize;
    while (offset + riffChunkHeaderSize <= fileSize) {
        std::array<uint8_t, riffChunkHeaderSize + formatSize> chunk{};
        if (!platform::seekFile(file, offset)) return std::nullopt;
        // A header and the 16 format bytes are read in one go. Near the file's end fewer may
        // arrive, which is fine for a short last chunk, so the header reader gets just what was
        // read.
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        const std::optional<RiffChunkHeader> chunkHeader = readRiffChunkHeader(std::span(chunk.data(), got));
        if (!chunkHeader) return std::nullopt;
        const uint64_t size = chunkHeader->size;
        const uint64_t dataAt = offset + riffChunkHeaderSize;
        if (chunkHeader->id == fourCC("fmt ") && size >= formatSize && got >= chunk.size()) {
            const ByteReader format(Bytes(chunk).subspan(riffChunkHeaderSize), Endian::Little);
            // PCM, two channels, the mixer's rate and 16 bits: samples are added to the mix
            // without conversion, so nothing else will do.
            cdFormat = format.u16At(0) == 1 && format.u16At(2) == 2 &&
                       format.u32At(4) == uint32_t(outputFrameRate) && format.u16At(14) == 16;
        }
        if (chunkHeader->id == fourCC("data")) {
            if (!cdFormat) return std::nullopt;
            // A declared size beyond the file's end is cut to what is there. The loop's condition
            // keeps the data's start within the file, so the subtraction cannot wrap.
            return std::pair(dataAt, std::min(size, fileSize - dataAt));
        }
        // Chunks of odd size are followed by a padding byte: data at 44 with size 5 puts the next
        // header at 50. The 64-bit sum cannot wrap on a 32-bit size.
        offset = dataAt + size + (size & 1);
    }
    return std::nullopt;
}

FileHandle openForReading(const std::string& path) {
    // Opening a folder for reading can succeed on some systems, so folders are turned away first.
    if (platform::pathIsFolder(path)) return nullptr;
    return openFileHandle(path, "rb");
}

bool endsWithCue(const std::string& path) {
    return path.size() >= 4 && asciiLowerCopy(std::string_view(path).substr(path.size() - 4)) == ".cue";
}

// The sheet of an image: the path itself for a ".cue", else the path with its extension replaced.
std::string sheetPathFor(const std::string& imagePath) {
    if (endsWithCue(imagePath)) return imagePath;
    const size_t dot = imagePath.rfind('.');
    const size_t folderEnd = imagePath.find_last_of("/\\");
    std::string stem = imagePath;
    // A dot before the last separator belongs to a folder's name: "my.disc/image" becomes
    // "my.disc/image.CUE", not "my.CUE".
    if (dot != std::string::npos && (folderEnd == std::string::npos || dot > folderEnd)) stem.resize(dot);
    return stem + ".CUE";
}

// A sheet in the image's folder whose FILE lines name the image: a dump with a file per track has one
// sheet for all of them, named after none.
std::optional<std::string> sheetNaming(const std::string& imagePath) {
    const std::string folder = folderOf(imagePath);
    const std::string imageName = asciiLowerCopy(fileNameOf(imagePath));
    // The first sheet in listing order that names the image wins. Only file names are compared,
    // without folders or letter case, and sheets that cannot be read are passed over.
    for (const std::string& entry : platform::listFolder(folder)) {
        if (!endsWithCue(entry)) continue;
        const std::string path = joinPath(folder, entry);
        const std::optional<std::string> text = readCueText(path);
        if (!text) continue;
        for (const CueFile& file : parseCueTracks(*text).files)
            if (asciiLowerCopy(fileNameOf(file.name)) == imageName) return path;
    }
    return std::nullopt;
}

// The file a sheet names: beside the sheet, in any letter case. A sheet of one file (or none) plays
// from the image it was found for when that is a file of its own, so a renamed BIN still plays.
std::unique_ptr<CdAudioSource> openSheetFile(const CueFile& file, const std::string& sheetPath,
                                             const std::string& imagePath, size_t fileCount) {
    // When the image path is the sheet itself, its text must not be played as sound. A WAV is left
    // out because its sound data has to be located first.
    if (fileCount <= 1 && !file.wave && !endsWithCue(imagePath) && platform::pathExists(imagePath)) {
        if (auto source = openCdFileSource(imagePath, file.bigEndian)) return source;
    }
    const std::string named = joinPath(folderOf(sheetPath), file.name);
    const std::optional<std::string> path = resolveHostPath(named);
    std::unique_ptr<CdAudioSource> source;
    if (path) source = file.wave ? openCdWaveSource(*path) : openCdFileSource(*path, file.bigEndian);
    if (!source) {
        logPrintf(file.wave ? "[cd] %s ontbreekt of is geen cd-geluid (PCM, 44100 Hz, 16 bits, stereo)\n"
                            : "[cd] %s ontbreekt\n",
                  named.c_str());
    }
    return source;
}

}  // namespace

// Gives null when the file is missing, is a folder or has no known size.
std::unique_ptr<CdAudioSource> openCdFileSource(const std::string& path, bool bigEndian) {
    FileHandle file = openForReading(path);
    if (!file) return nullptr;
    const std::optional<uint64_t> size = platform::openFileSize(file.get());
    if (!size) return nullptr;
    return std::make_unique<FileSource>(std::move(file), 0, *size, bigEndian);
}

std::unique_ptr<CdAudioSource> openCdWaveSource(const std::string& path) {
    FileHandle file = openForReading(path);
    if (!file) return nullptr;
    const std::optional<uint64_t> size = platform::openFileSize(file.get());
    if (!size) return nullptr;
    // The chunk walk moves the file position, which does no harm because the source seeks before
    // it reads.
    const auto data = waveSoundData(file.get(), *size);
    if (!data) return nullptr;
    return std::make_unique<FileSource>(std::move(file), data->first, data->second, false);
}

// Takes the sheet's tracks in order, opens their files on first use and turns sectors into byte
// spans cut to the file. A track whose file does not open still counts, so the numbers of the
// others stand.
CdTrackTable cdTrackTableFromSheet(const CueTrackList& sheet, const CdFileOpener& openFile) {
    CdTrackTable table;
    // One source per FILE line, opened once; tracks before any FILE line use the first file (or the
    // image itself when the sheet names none).
    std::vector<int32_t> sourceOfFile(sheet.files.size() + 1, -2);  // -2: not tried yet
    // Returns the index in the table's sources, or -1 when the file did not open. The failure is
    // remembered too, so a missing file shared by ten tracks is tried and reported once.
    auto sourceFor = [&](int fileIndex) {
        const size_t slot = size_t(fileIndex) + 1;  // -1 (the image itself) wraps to slot 0
        if (sourceOfFile[slot] == -2) {
            const CueFile unnamed{};
            const CueFile& file = fileIndex >= 0 ? sheet.files[size_t(fileIndex)] : unnamed;
            std::unique_ptr<CdAudioSource> source = openFile(file);
            sourceOfFile[slot] = source ? int32_t(table.sources.size()) : -1;
            if (source) table.sources.push_back(std::move(source));
        }
        return sourceOfFile[slot];
    };
    int32_t highest = 0;
    for (size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& entry = sheet.tracks[i];
        // An entry without a start has nothing to play and does not raise the track count either.
        if (!entry.start) continue;
        highest = std::max(highest, int32_t(entry.number));
        const int fileIndex = entry.fileIndex < 0 && !sheet.files.empty() ? 0 : entry.fileIndex;
        const int32_t sourceIndex = sourceFor(fileIndex);
        CdTrack& track = table.tracks[size_t(entry.number)];
        // When a number occurs twice, the later entry replaces the earlier one completely, even if
        // its own file does not open.
        track = CdTrack{};
        if (sourceIndex < 0) continue;
        const CdAudioSource& source = *table.sources[size_t(sourceIndex)];
        // The end comes from the sheet's own lead-out if it has one, then from the next track in
        // the same file, then from the end of the file.
        std::optional<int64_t> endSector = entry.leadOut;
        if (!endSector) endSector = nextTrackStartInFile(sheet, i);
        const uint64_t start = sectorBytes(*entry.start);
        const uint64_t end = endSector ? sectorBytes(*endSector) : source.size();
        if (start > source.size() || end > source.size()) logTrackOutsideFile(entry.number, source);
        track.source = sourceIndex;
        track.audio = entry.audio;
        // The start is cut first because the clamp below needs it to be no larger than the size. A
        // track starting at byte 1176000 of a 1000000-byte file becomes an empty span at 1000000.
        track.startByte = std::min(start, source.size());
        track.endByte = std::clamp(end, track.startByte, source.size());
    }
    // Without a single open source the count is 0, so no track can be started.
    table.trackCount = table.sources.empty() ? 0 : highest;
    return table;
}

CdTrackTable cdTrackTableFromDrive(std::unique_ptr<platform::CdDrive> drive) {
    CdTrackTable table;
    if (!drive) return table;
    const std::optional<std::vector<platform::CdTocEntry>> toc = drive->readTableOfContents();
    if (!toc || toc->empty()) return table;
    // The highest start in the table of contents is taken as the end of the disc.
    uint32_t leadOut = 0;
    for (const platform::CdTocEntry& entry : *toc)
        leadOut = std::max(leadOut, entry.startSector);
    // The drive moves into the source here, so its table of contents has to be read before this.
    table.sources.push_back(std::make_unique<DriveSource>(std::move(drive), sectorBytes(leadOut)));
    for (size_t i = 0; i < toc->size(); ++i) {
        const platform::CdTocEntry& entry = (*toc)[i];
        // Entries that are not tracks get no place in the table, but their start still ends the
        // track before them.
        if (entry.track < 1 || entry.track > maxCdTrack) continue;
        // With starts at sectors 0 and 15000 and the lead-out at 30000, track 1 ends at 15000 and
        // track 2 at 30000.
        const uint32_t end = i + 1 < toc->size() ? (*toc)[i + 1].startSector : leadOut;
        CdTrack& track = table.tracks[size_t(entry.track)];
        track.source = 0;
        track.audio = entry.audio;
        track.startByte = sectorBytes(entry.startSector);
        // If the entries are out of order, the track becomes empty instead of getting an end
        // before its start.
        track.endByte = std::max(track.startByte, sectorBytes(end));
        table.trackCount = std::max(table.trackCount, entry.track);
    }
    return table;
}

void loadCdAudio(const std::string& imagePath, const std::string& dataFolder) {
    std::string sheetPath;
    if (!imagePath.empty()) {
        // The sheet's name is built with an upper-case extension, so the path is resolved to the
        // file as it is on disk; unresolved, it stays as built.
        sheetPath = resolveHostPath(sheetPathFor(imagePath)).value_or(sheetPathFor(imagePath));
        if (!platform::pathExists(sheetPath)) sheetPath = sheetNaming(imagePath).value_or(sheetPath);
    }
    // A sheet that can be read settles the matter: the drive is not tried even if none of its
    // tracks could be opened.
    if (const std::optional<std::string> text = sheetPath.empty() ? std::nullopt : readCueText(sheetPath)) {
        const CueTrackList sheet = parseCueTracks(*text);
        const size_t fileCount = sheet.files.size();
        installCdTrackTable(cdTrackTableFromSheet(sheet, [&](const CueFile& file) {
            return openSheetFile(file, sheetPath, imagePath, fileCount);
        }));
        logPrintf("[cd] %d tracks uit %s\n", cdTrackCount(), sheetPath.c_str());
        return;
    }
    if (std::unique_ptr<platform::CdDrive> drive = platform::openCdDriveHolding(dataFolder)) {
        installCdTrackTable(cdTrackTableFromDrive(std::move(drive)));
        logPrintf("[cd] %d tracks van het cd-station\n", cdTrackCount());
        return;
    }
    // The empty table also drops the tracks of an earlier load.
    installCdTrackTable(CdTrackTable{});
}

void installCdTrackTable(CdTrackTable table) {
    AudioLockScope lock;
    CdStream& stream = cdStream();
    // The track is cleared before the table changes, so an old number is not looked up in the new
    // table.
    stream.currentTrack = 0;
    stream.table = std::move(table);
    mixerState().addCdAudio = addCdAudioFromStream;
}

bool playCdTrack(int32_t track) {
    CdStream& stream = cdStream();
    // The checks come before any change, so a refused request leaves the current track playing.
    if (track < 1 || track > cdTrackCount()) return false;
    const CdTrack& entry = stream.table.tracks[size_t(track)];
    // Data tracks and tracks without an open source cannot be played.
    if (entry.source < 0 || !entry.audio) return false;
    AudioLockScope lock;
    stream.position = entry.startByte;
    stream.end = entry.endByte;
    stream.startTime = engineClock();
    stream.lengthMs = lengthInMilliseconds(entry);
    // Set last: a poll without the lock that sees the new number also sees the new start time and
    // length. Starting the track that is playing begins it again.
    stream.currentTrack = track;
    return true;
}

void stopCdTrack() {
    AudioLockScope lock;
    cdStream().currentTrack = 0;
}

bool isCdPlaying() {
    CdStream& stream = cdStream();
    int32_t track = stream.currentTrack;
    if (track == 0) return false;
    // With an open output the mixer's reads end the track. Without one nothing is read, so the
    // clock does it: a track of 1500 ms started at 2000 is over at 3500.
    if (!mixerState().outputOpen && clockDifference(engineClock(), stream.startTime) >= stream.lengthMs) {
        // Only the track that ran out ends; one started meanwhile keeps playing.
        stream.currentTrack.compare_exchange_strong(track, 0);
        return stream.currentTrack != 0;
    }
    return true;
}

int32_t cdTrackCount() {
    return cdStream().table.trackCount;
}

int32_t currentCdTrack() {
    return cdStream().currentTrack;
}

// Adds one piece of the track to the sums, which may already hold other sound. The last piece can
// be shorter than a block; the remaining sums are then left as they are.
void addCdAudioFromStream(MixSums sums) {
    CdStream& stream = cdStream();
    const int32_t track = stream.currentTrack;
    if (track == 0) return;
    const CdTrack& entry = stream.table.tracks[size_t(track)];
    // The comparison keeps the unsigned subtraction from wrapping should the position pass the
    // end.
    const uint64_t left = stream.end > stream.position ? stream.end - stream.position : 0;
    size_t got = 0;
    if (left > 0 && entry.source >= 0) {
        const size_t wanted = size_t(std::min<uint64_t>(left, cdReadBytes));
        got = stream.table.sources[size_t(entry.source)]->read(stream.position,
                                                               std::span(stream.readBuffer.data(), wanted));
    }
    // Advances by what was really read, so a short read goes on at the right byte next time.
    stream.position += got;
    const ByteReader samples(std::span(stream.readBuffer.data(), got), Endian::Little);
    // Two bytes make one sample, left and right in turn: 4096 bytes fill the 2048 sums of a block.
    // An odd last byte is dropped.
    for (size_t i = 0; i < got / 2; ++i)
        sums[i] += samples.i16At(2 * i);
    // A read that gives nothing (a BIN shorter than its sheet, a drive that fails) ends the track.
    if (got == 0 || stream.position >= stream.end) stream.currentTrack = 0;
}

// No table, no track (resetAudioLayer).
void resetCdAudio() {
    AudioLockScope lock;
    CdStream& stream = cdStream();
    // The mixer's hook is left alone here; with track 0 it returns before it touches the table.
    stream.currentTrack = 0;
    stream.table = CdTrackTable{};
    stream.position = stream.end = 0;
    stream.startTime = 0;
    stream.lengthMs = 0;
}

}  // namespace tovrank

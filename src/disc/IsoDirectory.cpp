// The ISO 9660 directory walk: records of one directory, read whole, unpacked into a host folder.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ByteReader.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/SafeNames.h"
#include "base/Text.h"
#include "disc/DiscImage.h"
#include "disc/UnpackProgress.h"
#include "platform/Platform.h"

namespace tovrank {

namespace {

constexpr int maxDirectoryDepth = 8;
// No directory of a CD comes near this; a larger length is a broken or hostile image.
constexpr uint64_t maxDirectoryBytes = uint64_t(16) << 20;
constexpr size_t recordHeaderSize = 33;  // fixed part of a directory record, the name follows
constexpr uint8_t directoryFlag = 2;

struct DirectoryRecord {
    uint32_t extent;
    uint32_t dataLength;
    bool isDirectory;
    std::string_view rawName;  // as stored, with ";1" and trailing dot
};

// The record at `offset`, or nothing when it (or its name) would reach past the directory's data.
std::optional<DirectoryRecord> recordAt(const ByteReader& directory, size_t offset) {
    size_t length = directory.u8At(offset);
    if (length < recordHeaderSize || !directory.hasAt(offset, length)) return std::nullopt;
    size_t nameLength = directory.u8At(offset + 32);
    if (recordHeaderSize + nameLength > length) return std::nullopt;
    Bytes name = directory.bytesAt(offset + recordHeaderSize, nameLength);
    return DirectoryRecord{directory.u32At(offset + 2), directory.u32At(offset + 10),
                           (directory.u8At(offset + 25) & directoryFlag) != 0,
                           std::string_view(reinterpret_cast<const char*>(name.data()), name.size())};
}

// The entries for the directory itself and its parent.
bool isSelfOrParent(std::string_view rawName) {
    return rawName.size() == 1 && (rawName[0] == '\0' || rawName[0] == '\1');
}

// The name up to the version (";1"), without one trailing ".".
std::string hostName(std::string_view rawName) {
    std::string_view name = rawName.substr(0, rawName.find(';'));
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    return std::string(name);
}

bool isSkippedFolder(std::string_view name) {
    return std::any_of(std::begin(skippedDiscFolders), std::end(skippedDiscFolders),
                       [name](const char* skipped) { return equalsIgnoreCase(name, skipped); });
}

// A directory's or a file's sectors are read in runs of this many: one seek and one read per run,
// and one write of the run's user bytes.
constexpr size_t sectorsPerRun = 512;

// `count` logical sectors from `first` into `out` (room for `count` whole sectors of the image's
// layout); the user bytes end up packed at the start of `out`. False on a failed seek or short read.
bool readSectorRun(DiscImage& image, uint64_t first, size_t count, uint8_t* out) {
    if (!image.file) return false;
    const size_t stride = image.rawSectors ? rawDiscSectorSize : discSectorSize;
    const uint64_t offset = first * stride + (image.rawSectors ? uint64_t(image.headerSize) : 0);
    // A raw run is read from the first sector's user bytes to the last one's end.
    const size_t bytes = (count - 1) * stride + discSectorSize;
    if (!platform::seekFile(image.file.get(), offset)) return false;
    if (std::fread(out, 1, bytes, image.file.get()) != bytes) return false;
    if (image.rawSectors) {
        for (size_t i = 1; i < count; ++i)
            std::memmove(out + i * discSectorSize, out + i * stride, discSectorSize);
    }
    return true;
}

size_t runBufferSize(const DiscImage& image) {
    return sectorsPerRun * (image.rawSectors ? rawDiscSectorSize : discSectorSize);
}

// The directory's sectors, whole; nothing on a failed seek or short read.
std::optional<std::vector<uint8_t>> readDirectory(DiscImage& image, uint64_t sector, uint64_t length) {
    uint64_t sectors = (length + discSectorSize - 1) / discSectorSize;
    uint64_t rounded = sectors * discSectorSize;
    if (rounded > maxDirectoryBytes || rounded > image.fileSize) return std::nullopt;
    if (sectors == 0) return std::vector<uint8_t>();
    // Room for the raw layout of the whole directory; the user bytes are packed at the start.
    std::vector<uint8_t> data(size_t(sectors) * (image.rawSectors ? rawDiscSectorSize : discSectorSize));
    if (!readSectorRun(image, sector, size_t(sectors), data.data())) return std::nullopt;
    data.resize(size_t(rounded));
    return data;
}

// What the walk of the directory tree decided to do, in order: folders to create and files to copy.
struct PlannedEntry {
    std::string path;       // on the host
    std::string shownName;  // relative to the destination, for progress reports
    uint32_t extent = 0;
    uint32_t dataLength = 0;
    bool isFolder = false;
};

struct UnpackPlan {
    std::vector<PlannedEntry> entries;
    uint64_t totalBytes = 0;
};

bool planDirectory(DiscImage& image, uint64_t sector, uint64_t length, const std::string& destFolder,
                   const std::string& shownFolder, int depth, UnpackPlan& plan);

std::string shownChild(const std::string& shownFolder, const std::string& name) {
    return shownFolder.empty() ? name : shownFolder + "/" + name;
}

// One record of a directory; false stops the walk.
bool planRecord(DiscImage& image, const DirectoryRecord& record, const std::string& destFolder,
                const std::string& shownFolder, int depth, UnpackPlan& plan) {
    std::string name = hostName(record.rawName);
    if (!isSafeComponentName(name)) {
        logPrintf("[disc] naam \"%s\" in %s overgeslagen\n", printableName(record.rawName).c_str(),
                  destFolder.c_str());
        return true;
    }
    std::string path = joinPath(destFolder, name);
    if (!record.isDirectory) {
        plan.entries.push_back(
            {path, shownChild(shownFolder, name), record.extent, record.dataLength, false});
        plan.totalBytes += record.dataLength;
        return true;
    }
    if (isSkippedFolder(name)) return true;
    return planDirectory(image, record.extent, record.dataLength, path, shownChild(shownFolder, name),
                         depth + 1, plan);
}

bool planDirectory(DiscImage& image, uint64_t sector, uint64_t length, const std::string& destFolder,
                   const std::string& shownFolder, int depth, UnpackPlan& plan) {
    if (depth > maxDirectoryDepth) return true;
    // A directory whose records lead back to an extent already unpacked would repeat forever.
    if (!image.visitedDirectories.insert(sector).second) {
        logPrintf("[disc] map %s op sector %u al gelezen, overgeslagen\n", destFolder.c_str(),
                  unsigned(sector));
        return true;
    }
    PlannedEntry folder;
    folder.path = destFolder;
    folder.isFolder = true;
    plan.entries.push_back(std::move(folder));
    auto data = readDirectory(image, sector, length);
    if (!data) return false;

    ByteReader directory(Bytes(data->data(), data->size()), Endian::Little);
    bool ok = true;
    for (size_t offset = 0; offset < directory.size() && ok;) {
        if (directory.u8At(offset) == 0) {
            offset = (offset / discSectorSize + 1) * discSectorSize;
            continue;
        }
        auto record = recordAt(directory, offset);
        if (!record) break;  // a record reaching past the data ends the directory
        offset += directory.u8At(offset);
        if (isSelfOrParent(record->rawName)) continue;
        ok = planRecord(image, *record, destFolder, shownFolder, depth, plan);
    }
    return ok;
}

// Carries out a plan: folders created, files copied a run of sectors at a time.
class PlanCopier {
  public:
    PlanCopier(DiscImage& image, const UnpackProgress& progress, uint64_t totalBytes)
        : image_(image), progress_(progress), totalBytes_(totalBytes), buffer_(runBufferSize(image)) {}

    bool run(const UnpackPlan& plan) {
        for (const PlannedEntry& entry : plan.entries) {
            if (entry.isFolder) {
                platform::createFolder(entry.path);
            } else if (!copyFile(entry)) {
                return false;
            }
        }
        return true;
    }

  private:
    bool report(std::string_view file) {
        return !progress_ || progress_(UnpackStatus{doneBytes_, totalBytes_, file});
    }

    bool copyFile(const PlannedEntry& entry) {
        if (entry.dataLength > image_.writeBudget) {
            logPrintf("[disc] %s: meer data dan de image bevat, uitpakken gestopt\n", entry.path.c_str());
            return false;
        }
        image_.writeBudget -= entry.dataLength;
        if (!report(entry.shownName)) return false;
        // Written in place: the whole unpack goes to a staging folder that is used only when complete.
        FileHandle out = openFileHandle(entry.path, "wb");
        if (!out) return false;
        const bool copied = copyData(entry, out.get());
        return closeFileHandle(std::move(out)) && copied;
    }

    // The file's data, whole sectors read and the rest of the last one left out of the write.
    bool copyData(const PlannedEntry& entry, std::FILE* out) {
        uint64_t remaining = entry.dataLength;
        for (uint64_t sector = entry.extent; remaining > 0;) {
            uint64_t sectorsLeft = (remaining + discSectorSize - 1) / discSectorSize;
            size_t count = size_t(std::min<uint64_t>(sectorsLeft, sectorsPerRun));
            size_t piece = size_t(std::min<uint64_t>(remaining, uint64_t(count) * discSectorSize));
            if (!readSectorRun(image_, sector, count, buffer_.data())) return false;
            if (std::fwrite(buffer_.data(), 1, piece, out) != piece) return false;
            sector += count;
            remaining -= piece;
            doneBytes_ += piece;
            if (!report(entry.shownName)) return false;
        }
        return true;
    }

    DiscImage& image_;
    const UnpackProgress& progress_;
    uint64_t totalBytes_;
    uint64_t doneBytes_ = 0;
    std::vector<uint8_t> buffer_;
};

}  // namespace

bool extractIsoDirectory(DiscImage& image, uint64_t sector, uint64_t length, const std::string& destFolder,
                         int depth, const UnpackProgress& progress) {
    UnpackPlan plan;
    if (!planDirectory(image, sector, length, destFolder, "", depth, plan)) return false;
    return PlanCopier(image, progress, plan.totalBytes).run(plan);
}

}  // namespace tovrank

// The ISO 9660 directory walk: records of one directory, read whole, unpacked into a host folder.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteReader.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/SafeNames.h"
#include "base/Text.h"
#include "disc/DiscImage.h"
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

// The directory's sectors, whole; nothing on a failed seek or short read.
std::optional<std::vector<uint8_t>> readDirectory(DiscImage& image, uint64_t sector, uint64_t length) {
    uint64_t sectors = (length + discSectorSize - 1) / discSectorSize;
    uint64_t rounded = sectors * discSectorSize;
    if (rounded > maxDirectoryBytes || rounded > image.fileSize) return std::nullopt;
    std::vector<uint8_t> data(rounded);
    DiscSector buffer;
    for (uint64_t i = 0; i < sectors; ++i) {
        if (!readDiscSector(image, sector + i, buffer)) return std::nullopt;
        std::copy(buffer.begin(), buffer.end(), data.begin() + ptrdiff_t(i * discSectorSize));
    }
    return data;
}

// Copies the file's data, 2048 bytes a sector and the rest from the last one.
bool copyFileData(DiscImage& image, const DirectoryRecord& record, std::FILE* out) {
    DiscSector buffer;
    uint64_t remaining = record.dataLength;
    for (uint64_t sector = record.extent; remaining > 0; ++sector) {
        size_t piece = size_t(std::min<uint64_t>(remaining, discSectorSize));
        if (!readDiscSector(image, sector, buffer)) return false;
        if (std::fwrite(buffer.data(), 1, piece, out) != piece) return false;
        remaining -= piece;
    }
    return true;
}

bool extractFile(DiscImage& image, const DirectoryRecord& record, const std::string& path) {
    if (record.dataLength > image.writeBudget) {
        logPrintf("[disc] %s: meer data dan de image bevat, uitpakken gestopt\n", path.c_str());
        return false;
    }
    image.writeBudget -= record.dataLength;
    // Written in place: the whole unpack goes to a staging folder that is used only when complete.
    std::unique_ptr<std::FILE, FileCloser> out(platform::openFile(path, "wb"));
    if (!out) return false;
    bool copied = copyFileData(image, record, out.get());
    return std::fclose(out.release()) == 0 && copied;
}

// One record of a directory; false stops the walk.
bool extractRecord(DiscImage& image, const DirectoryRecord& record, const std::string& destFolder,
                   int depth) {
    std::string name = hostName(record.rawName);
    if (!isSafeComponentName(name)) {
        logPrintf("[disc] naam \"%s\" in %s overgeslagen\n", printableName(record.rawName).c_str(),
                  destFolder.c_str());
        return true;
    }
    std::string path = joinPath(destFolder, name);
    if (!record.isDirectory) return extractFile(image, record, path);
    if (isSkippedFolder(name)) return true;
    return extractIsoDirectory(image, record.extent, record.dataLength, path, depth + 1);
}

}  // namespace

bool extractIsoDirectory(DiscImage& image, uint64_t sector, uint64_t length, const std::string& destFolder,
                         int depth) {
    if (depth > maxDirectoryDepth) return true;
    // A directory whose records lead back to an extent already unpacked would repeat forever.
    if (!image.visitedDirectories.insert(sector).second) {
        logPrintf("[disc] map %s op sector %u al gelezen, overgeslagen\n", destFolder.c_str(),
                  unsigned(sector));
        return true;
    }
    platform::createFolder(destFolder);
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
        ok = extractRecord(image, *record, destFolder, depth);
    }
    return ok;
}

}  // namespace tovrank

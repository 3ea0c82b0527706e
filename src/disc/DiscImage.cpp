#include "disc/DiscImage.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/ByteReader.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/Text.h"
#include "disc/CueSheet.h"
#include "platform/Platform.h"

namespace tovrank {

namespace {

constexpr uint64_t volumeDescriptorSector = 16;
// How many sectors after a raw sync header the sheet-less scan looks for the volume descriptor.
constexpr uint64_t descriptorSearchSectors = 600;
constexpr size_t rootRecordOffset = 156;

bool readAt(DiscImage& image, uint64_t offset, uint8_t* out, size_t count) {
    if (!platform::seekFile(image.file.get(), offset)) return false;
    return std::fread(out, 1, count, image.file.get()) == count;
}

// The mode byte of a raw sector header at `sector`, or nothing when it does not start with the sync
// pattern 00, FF × 10, 00. `endOfFile` is set when the 16 bytes could not be read.
std::optional<uint8_t> rawSectorMode(DiscImage& image, uint64_t sector, bool& endOfFile) {
    uint8_t header[16];
    endOfFile = !readAt(image, sector * rawDiscSectorSize, header, sizeof header);
    if (endOfFile) return std::nullopt;
    ByteReader reader(Bytes(header, sizeof header), Endian::Little);
    if (reader.u8At(0) != 0 || reader.u8At(11) != 0) return std::nullopt;
    for (size_t i = 1; i <= 10; ++i) {
        if (reader.u8At(i) != 0xFF) return std::nullopt;
    }
    return reader.u8At(15);
}

bool hasPrimaryVolumeDescriptorAt(DiscImage& image, uint64_t sector) {
    DiscSector data;
    return readDiscSector(image, sector, data) && isPrimaryVolumeDescriptor(data);
}

// The start of a raw data track found by its sync headers; the image is switched to raw sectors.
std::optional<uint64_t> scanForRawDataTrack(DiscImage& image) {
    bool endOfFile = false;
    for (uint64_t h = 0;; ++h) {
        auto mode = rawSectorMode(image, h, endOfFile);
        if (endOfFile) return std::nullopt;
        if (mode != 1 && mode != 2) continue;
        image.rawSectors = true;
        image.headerSize = *mode == 1 ? 16 : 24;
        for (uint64_t s = h + 16; s < h + 16 + descriptorSearchSectors; ++s) {
            if (hasPrimaryVolumeDescriptorAt(image, s)) return s - volumeDescriptorSector;
        }
        image.rawSectors = false;
        image.headerSize = 0;
        h += descriptorSearchSectors;  // with the loop's step: the scan goes on at h + 601
    }
}

// Opens the image file; where the file system heeds letter case, a name in another case is found
// too and `path` becomes the name that opened. Logs the system's reason when nothing opens.
bool openImage(DiscImage& image, std::string& path) {
    if (platform::pathIsFolder(path)) {
        logPrintf("[disc] %s: %s\n", path.c_str(), std::strerror(EISDIR));
        return false;
    }
    image.file = openFileHandle(path, "rb");
    int error = errno;
    if (!image.file) {
        auto matched = resolveHostPath(path);
        if (matched && *matched != path && !platform::pathIsFolder(*matched)) {
            image.file = openFileHandle(*matched, "rb");
            if (image.file) path = *matched;
        }
    }
    if (!image.file) {
        logPrintf("[disc] %s: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    image.fileSize = platform::openFileSize(image.file.get()).value_or(0);
    image.writeBudget = image.fileSize * 2;
    return true;
}

std::string withExtension(const std::string& path, size_t dot, const char* extension) {
    return path.substr(0, dot) + extension;
}

// `lower` when it exists, else the same name with the extension in capitals.
std::string siblingWithExtension(const std::string& path, size_t dot, const char* lower, const char* upper) {
    std::string candidate = withExtension(path, dot, lower);
    return platform::pathExists(candidate) ? candidate : withExtension(path, dot, upper);
}

// The sheet's image file: its FILE name beside the sheet.
std::string sheetImagePath(const std::string& sheetPath, const std::string& imageName) {
    size_t cut = sheetPath.find_last_of("/\\");
    if (cut == std::string::npos) return toHostSeparators(imageName);
    return sheetPath.substr(0, cut + 1) + toHostSeparators(imageName);
}

// Where the data track is and how its sectors are laid out.
struct DataTrack {
    std::string imagePath;
    uint64_t trackStart = 0;
};

enum class Layout { Known, Probe, Fail };

// Step 1: the extension decides which file is the image and whether a CUE sheet describes it.
Layout chooseImageFile(const std::string& imagePath, DiscImage& image, DataTrack& track) {
    size_t dot = imagePath.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : asciiLowerCopy(imagePath.substr(dot));
    track.imagePath = imagePath;
    if (extension == ".bin" || extension == ".cue") {
        std::string sheetPath = siblingWithExtension(imagePath, dot, ".cue", ".CUE");
        auto sheet = readCueSheet(sheetPath);
        if (sheet && sheet->headerSize != 0 && !sheet->imageName.empty()) {
            track.imagePath = sheetImagePath(sheetPath, sheet->imageName);
            track.trackStart = sheet->trackStart;
            if (!openImage(image, track.imagePath)) return Layout::Fail;
            image.rawSectors = true;
            image.headerSize = sheet->headerSize;
            return Layout::Known;
        }
        if (extension == ".cue") return Layout::Fail;
        if (sheet && sheet->headerSize != 0) track.trackStart = sheet->trackStart;
    } else if (extension == ".ccd") {
        track.imagePath = siblingWithExtension(imagePath, dot, ".img", ".IMG");
    }
    return openImage(image, track.imagePath) ? Layout::Probe : Layout::Fail;
}

// Steps 2 and 3: a cooked image by its descriptor at byte 32768, else a raw data track by its sync
// headers, else the cooked layout after all.
void probeLayout(DiscImage& image, DataTrack& track) {
    if (hasPrimaryVolumeDescriptorAt(image, volumeDescriptorSector)) return;
    if (auto start = scanForRawDataTrack(image)) {
        track.trackStart = *start;
        logPrintf("[disc] datatrack op sector %u (zonder CUE)\n", unsigned(*start));
    }
}

// The folder an unpack writes into until it is complete: only a whole unpack becomes the
// destination, so an interrupted one is never taken for the game on a later run.
std::string stagingFolderFor(std::string destFolder) {
    while (destFolder.size() > 1 && (destFolder.back() == '/' || destFolder.back() == '\\'))
        destFolder.pop_back();
    return destFolder + ".partial";
}

// Puts the finished staging folder in the destination's place, replacing an older unpack there.
bool moveIntoPlace(const std::string& staging, const std::string& destFolder) {
    return platform::removeFolderTree(destFolder) && platform::renameFolder(staging, destFolder);
}

}  // namespace

bool readDiscSector(DiscImage& image, uint64_t sector, DiscSector& out) {
    if (!image.file) return false;
    uint64_t offset =
        image.rawSectors ? sector * rawDiscSectorSize + uint64_t(image.headerSize) : sector * discSectorSize;
    // Sector numbers from the image are 32-bit, so the product cannot overflow.
    return readAt(image, offset, out.data(), out.size());
}

bool isPrimaryVolumeDescriptor(const DiscSector& sector) {
    ByteReader reader(Bytes(sector.data(), sector.size()), Endian::Little);
    Bytes id = reader.bytesAt(1, 5);
    return reader.u8At(0) == 1 && id.size() == 5 && std::memcmp(id.data(), "CD001", 5) == 0;
}

bool extractDiscImage(const std::string& imagePath, const std::string& destFolder,
                      std::string* rawImagePathOut, const UnpackProgress& progress) {
    DiscImage image;
    DataTrack track;
    Layout layout = chooseImageFile(imagePath, image, track);
    if (layout == Layout::Fail) return false;
    if (layout == Layout::Probe) probeLayout(image, track);

    DiscSector descriptor;
    if (!readDiscSector(image, track.trackStart + volumeDescriptorSector, descriptor) ||
        !isPrimaryVolumeDescriptor(descriptor)) {
        return false;
    }
    ByteReader reader(Bytes(descriptor.data(), descriptor.size()), Endian::Little);
    uint32_t rootSector = reader.u32At(rootRecordOffset + 2);
    uint32_t rootLength = reader.u32At(rootRecordOffset + 10);
    // A leftover of an interrupted unpack is never used: the unpack starts again from nothing.
    const std::string staging = stagingFolderFor(destFolder);
    if (!platform::removeFolderTree(staging)) return false;
    logPrintf("[disc] datatrack uitpakken uit %s naar %s ...\n", track.imagePath.c_str(), destFolder.c_str());
    bool extracted = extractIsoDirectory(image, rootSector, rootLength, staging, 0, progress);
    image.file.reset();
    extracted = extracted && moveIntoPlace(staging, destFolder);
    if (!extracted) platform::removeFolderTree(staging);

    if (extracted && image.rawSectors && rawImagePathOut && !track.imagePath.starts_with("/proc/")) {
        *rawImagePathOut = track.imagePath;
    }
    return extracted;
}

}  // namespace tovrank

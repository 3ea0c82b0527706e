// CD images of the game disc: finding the ISO 9660 data track in a cooked (.iso) or raw (.bin/.img,
// with or without a CUE sheet) image and unpacking its files into a folder.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "base/Files.h"
#include "disc/UnpackProgress.h"

namespace tovrank {

constexpr size_t discSectorSize = 2048;     // user bytes of a data sector
constexpr size_t rawDiscSectorSize = 2352;  // a whole sector of a raw image
// Directories that hold only the authoring tool's leftovers; never unpacked.
constexpr const char* skippedDiscFolders[] = {"Catalog", "VFW"};

using DiscSector = std::array<uint8_t, discSectorSize>;

// An open image being read.
struct DiscImage {
    FileHandle file;
    bool rawSectors = false;
    int headerSize = 0;  // 16 (mode 1) or 24 (mode 2); raw images only
    uint64_t fileSize = 0;
    // Limits against hostile images: directory extents already unpacked (a directory that points at
    // itself, an ancestor or a sibling's extent is read once), and the bytes still allowed to be
    // written (the files of a real disc together never exceed the image).
    std::set<uint64_t> visitedDirectories;
    uint64_t writeBudget = 0;
};

// Logical sector n of the image (absolute in the image file). False on a failed seek or short read.
bool readDiscSector(DiscImage& image, uint64_t sector, DiscSector& out);
// Byte 0 = 1 and "CD001" at bytes 1 … 5.
bool isPrimaryVolumeDescriptor(const DiscSector& sector);

// Unpacks the data track of the image at `imagePath` into `destFolder`. On success with a raw image
// the path of the raw image file that was read goes to `rawImagePathOut` (when given and not under
// /proc/), for the CD-audio player. `progress` hears how far the unpack is and may cancel it; a
// cancelled unpack fails and leaves no destination behind.
bool extractDiscImage(const std::string& imagePath, const std::string& destFolder,
                      std::string* rawImagePathOut = nullptr, const UnpackProgress& progress = {});
// Unpacks the directory at `sector` (`length` bytes) into `destFolder`, subdirectories up to depth 8:
// the directory tree is read first, then the files are copied in runs of whole extents.
bool extractIsoDirectory(DiscImage& image, uint64_t sector, uint64_t length, const std::string& destFolder,
                         int depth, const UnpackProgress& progress = {});

}  // namespace tovrank

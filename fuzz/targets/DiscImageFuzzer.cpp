// CD images unpacked into a scratch folder, which must hold nothing but the image files and the
// unpacked tree afterwards. The first byte picks the layout; the 16 sectors before the volume
// descriptor are supplied here for the first three, so that small inputs reach the directories:
//   0  cooked sectors (.iso): 16 empty sectors, then the input
//   1  raw sectors without a sheet (.bin): a sector with a sync header (mode 1 or 2 by bit 2),
//      15 empty sectors, then the input
//   2  raw sectors with a sheet (.cue): the sheet's text up to a zero byte, then the image as in 1
//   3  the input as the whole image (.bin), found by the reader's own scan
#include <algorithm>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "disc/CueSheet.h"
#include "disc/DiscImage.h"

using namespace tovrank;

namespace {

namespace fs = std::filesystem;

constexpr size_t systemAreaSectors = 16;

std::vector<uint8_t> withSystemArea(Bytes image, bool raw, uint8_t mode) {
    std::vector<uint8_t> bytes(systemAreaSectors * (raw ? rawDiscSectorSize : discSectorSize), 0);
    if (raw) {
        std::fill(bytes.begin() + 1, bytes.begin() + 11, uint8_t(0xFF));
        bytes[15] = mode;
    }
    bytes.insert(bytes.end(), image.begin(), image.end());
    return bytes;
}

// A sheet naming a file outside the scratch folder would read whatever lies there.
bool sheetStaysInside(std::string_view sheet) {
    return parseCueSheet(sheet).imageName.find("..") == std::string::npos;
}

// Names of the scratch folder's entries that are neither an input file nor the unpacked tree.
bool onlyExpectedEntries() {
    for (const auto& entry : fs::directory_iterator(fuzz::scratchFolder())) {
        const std::string name = entry.path().filename().string();
        if (name != "fuzz.iso" && name != "fuzz.bin" && name != "fuzz.cue" && name != "out") return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    if (size == 0) return 0;
    const fs::path folder = fuzz::scratchFolder();
    fuzz::clearScratchFolder();
    const uint8_t layout = data[0] & 3;
    const uint8_t mode = (data[0] & 4) ? 2 : 1;
    Bytes rest = fuzz::inputBytes(data + 1, size - 1);
    std::string opened = (folder / "fuzz.bin").string();
    if (layout == 0) {
        opened = (folder / "fuzz.iso").string();
        fuzz::writeScratchFile(opened, withSystemArea(rest, false, 0));
    } else if (layout == 1) {
        fuzz::writeScratchFile(opened, withSystemArea(rest, true, mode));
    } else if (layout == 2) {
        const auto sheetEnd = std::find(rest.begin(), rest.end(), uint8_t(0));
        const Bytes sheet = rest.first(size_t(sheetEnd - rest.begin()));
        if (!sheetStaysInside(fuzz::inputText(sheet.data(), sheet.size()))) return 0;
        const Bytes image = sheetEnd == rest.end() ? Bytes() : rest.subspan(sheet.size() + 1);
        fuzz::writeScratchFile(folder / "fuzz.cue", sheet);
        fuzz::writeScratchFile(opened, withSystemArea(image, true, mode));
        opened = (folder / "fuzz.cue").string();
    } else {
        fuzz::writeScratchFile(opened, rest);
    }
    std::string rawImage;
    (void)extractDiscImage(opened, (folder / "out").string(), &rawImage);
    if (!onlyExpectedEntries()) std::abort();
    fuzz::clearScratchFolder();
    return 0;
}

// Disc images for the disc suite: raw images made from cooked ones, and small ISO 9660 images built
// byte by byte for the hostile cases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovrank::testing {

using ImageBytes = std::vector<uint8_t>;

// Paths (or log text holding them) as they compare on this system: either separator, and without
// regard to case where file names are compared so (Windows).
inline std::string portablePath(std::string text) {
    for (char& c : text) {
        if (c == '\\') c = '/';
#ifdef _WIN32
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
#endif
    }
    return text;
}

ImageBytes readBytes(const std::string& path);
void writeBytes(const std::string& path, const ImageBytes& bytes);

// The cooked image's sectors wrapped in raw 2352-byte sectors of the given mode (1 or 2), after
// `leadingSectors` sectors of audio-like bytes without a sync pattern.
ImageBytes rawImageOf(const ImageBytes& cooked, int mode, size_t leadingSectors = 0);

// One directory record as an ISO 9660 directory holds it; `name` is stored as given.
struct IsoRecord {
    std::string name;
    uint32_t extent = 0;
    uint32_t length = 0;
    bool directory = false;
};
ImageBytes directoryRecord(const IsoRecord& record);

// A cooked image: 16 empty sectors, the primary volume descriptor at sector 16 whose root directory
// is at `rootSector` with `rootLength` bytes, and the given sectors from sector 17 on (each padded to
// 2048 bytes).
class IsoBuilder {
  public:
    IsoBuilder(uint32_t rootSector, uint32_t rootLength) : rootSector_(rootSector), rootLength_(rootLength) {}
    // Sector 17 + index; returns its number.
    uint32_t addSector(const ImageBytes& content);
    // A directory sector with the "." and ".." records first, then `records`.
    uint32_t addDirectory(uint32_t self, uint32_t parent, const std::vector<IsoRecord>& records);
    ImageBytes build() const;

    static constexpr uint32_t firstSector = 17;

  private:
    uint32_t rootSector_, rootLength_;
    std::vector<ImageBytes> sectors_;
};

}  // namespace tovrank::testing

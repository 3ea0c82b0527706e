/*
 * Builds disc images in memory for the disc tests. IsoBuilder collects padded blocks of sectors
 * and hands out their sector numbers; build then writes sixteen empty sectors, a volume descriptor
 * and the blocks in the order they were added, so those numbers hold in the finished image.
 * Directory blocks are made of directoryRecord entries. rawImageOf can wrap such an image, or one
 * read with readBytes, in raw sectors.
 */
#include "disc/DiscTestImages.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tovrank::testing {

namespace {

constexpr size_t cookedSize = 2048;
constexpr size_t rawSize = 2352;

// Fills the eight bytes from `at` on. For 2048 (0x800) they become 00 08 00 00 00 00 08 00.
void put32Both(ImageBytes& out, size_t at, uint32_t value) {
    // Both-endian field: little-endian, then big-endian.
    for (size_t i = 0; i < 4; ++i) {
        out[at + i] = uint8_t(value >> (8 * i));
        out[at + 7 - i] = uint8_t(value >> (8 * i));
    }
}

uint8_t bcd(unsigned value) {
    return uint8_t((value / 10) << 4 | (value % 10));
}

}  // namespace

ImageBytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path);
    ImageBytes bytes(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

void writeBytes(const std::string& path, const ImageBytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

ImageBytes rawImageOf(const ImageBytes& cooked, int mode, size_t leadingSectors) {
    ImageBytes raw(leadingSectors * rawSize, 0x11);
    size_t sectors = (cooked.size() + cookedSize - 1) / cookedSize;
    for (size_t i = 0; i < sectors; ++i) {
        // Starting from zeros leaves bytes 0 and 11 of the sync pattern at 00 around the ten FF
        // bytes, and everything after the user data at zero.
        ImageBytes sector(rawSize, 0);
        std::fill(sector.begin() + 1, sector.begin() + 11, 0xFF);
        // Header: the address as minutes, seconds, frames in BCD (with the two-second lead-in), then the
        // mode.
        unsigned address = unsigned(leadingSectors + i + 150);
        // The first cooked sector after ten leading sectors has address 160, written as 00:02:10.
        sector[12] = bcd(address / 75 / 60);
        sector[13] = bcd(address / 75 % 60);
        sector[14] = bcd(address % 75);
        sector[15] = uint8_t(mode);
        size_t userData = mode == 1 ? 16 : 24;
        if (mode == 2) {
            sector[18] = sector[22] = 0x08;  // subheader: form 1 data, twice
        }
        size_t begin = i * cookedSize;
        size_t count = std::min(cookedSize, cooked.size() - begin);
        std::copy_n(cooked.begin() + ptrdiff_t(begin), count, sector.begin() + ptrdiff_t(userData));
        raw.insert(raw.end(), sector.begin(), sector.end());
    }
    return raw;
}

// The record length has to fit in one byte, which limits the name to 221 characters. "GOOD.TXT;1"
// gives 33 + 10 = 43, rounded up to 44.
ImageBytes directoryRecord(const IsoRecord& record) {
    size_t length = 33 + record.name.size();
    length += length % 2;  // records have even length
    ImageBytes out(length, 0);
    out[0] = uint8_t(length);
    put32Both(out, 2, record.extent);
    put32Both(out, 10, record.length);
    out[25] = record.directory ? 2 : 0;
    out[32] = uint8_t(record.name.size());
    std::copy(record.name.begin(), record.name.end(), out.begin() + 33);
    return out;
}

uint32_t IsoBuilder::addSector(const ImageBytes& content) {
    sectors_.push_back(content);
    sectors_.back().resize(std::max(cookedSize, (content.size() + cookedSize - 1) / cookedSize * cookedSize));
    uint32_t first = firstSector;
    // Blocks can span several sectors, so their sizes are added up, leaving out the one just
    // stored. After a one-sector block and a 20-sector block the next gets 17 + 1 + 20 = 38.
    for (size_t i = 0; i + 1 < sectors_.size(); ++i)
        first += uint32_t(sectors_[i].size() / cookedSize);
    return first;
}

// `self` goes into the "." record before the block has its number, so the caller must know it
// beforehand: 17 for the first block added.
uint32_t IsoBuilder::addDirectory(uint32_t self, uint32_t parent, const std::vector<IsoRecord>& records) {
    ImageBytes data;
    auto append = [&data](const ImageBytes& record) {
        data.insert(data.end(), record.begin(), record.end());
    };
    append(directoryRecord({std::string(1, '\0'), self, 2048, true}));
    append(directoryRecord({std::string(1, '\1'), parent, 2048, true}));
    for (const IsoRecord& record : records)
        append(directoryRecord(record));
    return addSector(data);
}

ImageBytes IsoBuilder::build() const {
    ImageBytes image(16 * cookedSize, 0);
    ImageBytes descriptor(cookedSize, 0);
    descriptor[0] = 1;
    std::copy_n("CD001", 5, descriptor.begin() + 1);
    descriptor[6] = 1;
    ImageBytes root = directoryRecord({std::string(1, '\0'), rootSector_, rootLength_, true});
    std::copy(root.begin(), root.end(), descriptor.begin() + 156);
    image.insert(image.end(), descriptor.begin(), descriptor.end());
    for (const ImageBytes& sector : sectors_)
        image.insert(image.end(), sector.begin(), sector.end());
    return image;
}

}  // namespace tovrank::testing

// A small reader for uncompressed Windows BMP files (1, 4 and 8 bits with a colour table, 24 bits),
// for comparing decoded pictures with their sources.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tovrank::testing {

// A decoded picture with its rows already turned top first, whatever order the file used. For
// 24-bit files the palette and indexes stay empty, so index() may be called only on colour-table
// images; neither accessor checks its coordinates.
struct BmpImage {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<uint32_t> palette;  // 0xRRGGBB
    std::vector<uint8_t> indexes;   // one per pixel, top row first (colour-table images)
    std::vector<uint32_t> colors;   // 0xRRGGBB per pixel, top row first

    uint8_t index(int x, int y) const { return indexes[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t color(int x, int y) const { return colors[size_t(y) * size_t(width) + size_t(x)]; }
};

inline std::optional<BmpImage> readBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened gives an empty vector, which the size check below
    // turns into nothing.
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t at) { return uint32_t(d[at] | d[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // The size is tested first because the header reads that follow index the bytes directly and
    // reach up to offset 49.
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || u32(30) != 0) return std::nullopt;

    BmpImage image;
    const uint32_t pixelsAt = u32(10);
    const uint32_t infoSize = u32(14);
    image.width = int32_t(u32(18));
    const int32_t storedHeight = int32_t(u32(22));
    // A negative stored height means the rows are stored top first; the sign is kept in
    // storedHeight for choosing the row order later.
    image.height = storedHeight < 0 ? -storedHeight : storedHeight;
    image.bitsPerPixel = int(u16(28));
    if (image.bitsPerPixel <= 8) {
        // A colour count of 0 stands for the full table, such as 16 entries at 4 bits.
        const uint32_t used = u32(46) ? u32(46) : 1u << image.bitsPerPixel;
        for (uint32_t k = 0; k < used; ++k) {
            const size_t at = 14 + infoSize + 4 * k;
            image.palette.push_back(uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 1]) << 8 | d[at]);
        }
    }
    // Rows are padded to a multiple of 4 bytes: 10 pixels at 4 bits are 40 bits, (40 + 31) / 32 =
    // 2 words, so 8 bytes.
    const size_t rowBytes = (size_t(image.width) * size_t(image.bitsPerPixel) + 31) / 32 * 4;
    if (pixelsAt + rowBytes * size_t(image.height) > d.size()) return std::nullopt;
    for (int y = 0; y < image.height; ++y) {
        const int storedRow = storedHeight < 0 ? y : image.height - 1 - y;
        const uint8_t* row = d.data() + pixelsAt + size_t(storedRow) * rowBytes;
        for (int x = 0; x < image.width; ++x) {
            if (image.bitsPerPixel == 24) {
                image.colors.push_back(uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 |
                                       row[3 * x]);
                continue;
            }
            const int bit = x * image.bitsPerPixel;
            // The leftmost pixel sits in the highest bits. At 4 bits, pixel 0 is shifted by 4 and
            // pixel 1 by 0; at 1 bit, pixel 10 is in byte 1 and shifted by 5.
            const int shift = 8 - image.bitsPerPixel - bit % 8;
            const uint8_t index = uint8_t((row[bit / 8] >> shift) & ((1 << image.bitsPerPixel) - 1));
            image.indexes.push_back(index);
            // An index beyond the colour table becomes black, so colors still gets one entry per
            // pixel.
            image.colors.push_back(index < image.palette.size() ? image.palette[index] : 0);
        }
    }
    return image;
}

}  // namespace tovrank::testing

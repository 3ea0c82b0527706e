// Golden images of composed frames: 8-bit palette BMP files with run-length (RLE8) compression, the
// standard form image viewers read. Frames of flat colours shrink to a few kilobytes, and the
// encoding is exact: decoding gives back the ARGB pixels that were encoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovrank::testing {

struct ArgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first

    uint32_t pixel(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The BMP file of `image`; nothing when it has more than 256 distinct colours or a pixel that is not
// fully opaque (the palette has no alpha).
std::optional<std::vector<uint8_t>> encodeRle8Bmp(const ArgbImage& image);
// The pixels of an RLE8 BMP file (every alpha 255); nothing when the file is not one or is damaged.
std::optional<ArgbImage> decodeRle8Bmp(std::span<const uint8_t> file);

// The pixels of an uncompressed 32-bit BMP file (as the program's screenshots are written).
std::optional<ArgbImage> decodeArgbBmp(std::span<const uint8_t> file);

// TOVRANK_BLESS=1: the tests write their golden images instead of comparing with them.
bool blessingGoldenImages();
// The first pixel where the images differ, as "x,y: golden 0x..., actual 0x..."; empty when equal.
std::string firstDifference(const ArgbImage& golden, const ArgbImage& actual);

std::optional<std::vector<uint8_t>> readImageFile(const std::string& path);
bool writeImageFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tovrank::testing

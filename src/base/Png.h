// PNG pictures: the size from a file's header, decoding to 0xAARRGGBB pixels and encoding RGB or RGBA
// bytes. Pictures larger than the bounds below are refused from the header, before any decoding.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/ByteReader.h"
#include "base/Image.h"

namespace tovrank {

// Bounds for pictures from outside: no replacement or dump comes near them, and a header that
// claims more would make the decoder reserve gigabytes.
constexpr int32_t maxPngSide = 16384;
constexpr uint64_t maxPngPixels = uint64_t(1) << 25;

// The bytes of a PNG file that hold its size: the signature and the whole IHDR chunk.
constexpr size_t pngHeaderSize = 33;

struct PngSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The size in the IHDR chunk that must open the file; nothing when the bytes are not a PNG header
// or the size is 0 or beyond the bounds.
std::optional<PngSize> readPngSize(Bytes file);

// The whole picture; nothing when the header is refused or the data does not decode.
std::optional<ArgbPicture> decodePng(Bytes file);

// The PNG file of a picture of `channels` (3: RGB, 4: RGBA) bytes per pixel, rows top-down; empty
// when the sizes do not fit the pixels.
std::vector<uint8_t> encodePng(int32_t width, int32_t height, int32_t channels,
                               const std::vector<uint8_t>& pixels);
// The PNG file (RGBA) of 0xAARRGGBB pixels.
std::vector<uint8_t> encodeArgbPng(const uint32_t* pixels, int32_t width, int32_t height);

}  // namespace tovrank

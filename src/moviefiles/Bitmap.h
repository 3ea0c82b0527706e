// Bitmap members: the header in the member's type-specific data and the run-length rows of its
// BITD chunk, decoded once into one palette index per pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ByteReader.h"

namespace tovrank {

struct CastLib;
struct CastMember;
struct ChunkFile;

// Larger pictures cannot come from the game's movies; a header claiming more is corrupt and
// decodes as an empty bitmap instead of claiming gigabytes.
constexpr uint64_t maxBitmapPixels = uint64_t(1) << 26;

struct BitmapHeader {
    int32_t rowBytes = 0;
    int32_t bitDepth = 1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t regX = 0;  // relative to the top-left corner
    int32_t regY = 0;
    int32_t paletteCastLib = 0;
    int32_t paletteId = 0;  // as looked up: a built-in id stored one higher is lowered by one
};

struct DecodedBitmap {
    int32_t width = 0;  // width and height are 0 for an empty bitmap
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t bitDepth = 1;  // 1 and 8 have pixels; other depths decode blank
    int32_t left = 0;
    int32_t top = 0;
    int32_t regX = 0;
    int32_t regY = 0;
    int32_t paletteCastLib = 0;
    int32_t paletteId = 0;
    std::vector<uint8_t> pixels;        // width * height palette indexes, rows back to back
    const std::string* name = nullptr;  // the member's own name

    // Owned by the texture packs.
    bool replacementLookedUp = false;
    uint64_t bitmapHash = 0;
    std::vector<uint32_t> replacementPixels;  // 0xAARRGGBB
    int32_t replacementWidth = 0;
    int32_t replacementHeight = 0;
};

// The header of a bitmap member's type-specific data; nothing when it is shorter than 22 bytes.
std::optional<BitmapHeader> readBitmapHeader(Bytes specificData, bool olderLayout);
// The stored rows of a BITD payload: copied when it is exactly `storedSize` bytes, otherwise
// run-length decoded; missing bytes are 0.
std::vector<uint8_t> unpackBitmapRows(Bytes payload, size_t storedSize);
// The member's decoded bitmap (cached); nothing when it is not a bitmap or has no usable header.
DecodedBitmap* decodeBitmap(CastLib& castLib, CastMember& member);

}  // namespace tovrank

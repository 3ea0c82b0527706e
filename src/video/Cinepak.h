// Cinepak frames decoded onto a 24-bit picture. The codebooks live with the caller from frame to
// frame; entries are converted to RGB when loaded, so drawing a block only copies bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/ByteReader.h"

namespace tovrank {

constexpr int cinepakMaxStrips = 32;
constexpr int cinepakBookEntries = 256;
constexpr int cinepakEntryBytes = 12;  // four pixels of R, G, B

// An entry's pixels p0, p1 (upper row) and p2, p3 (lower row).
using CinepakEntry = std::array<uint8_t, cinepakEntryBytes>;
using CinepakBook = std::array<CinepakEntry, cinepakBookEntries>;

struct StripCodebooks {
    CinepakBook v4{};
    CinepakBook v1{};
};

using CinepakCodebooks = std::array<StripCodebooks, cinepakMaxStrips>;

// A picture of width x height pixels of R, G, B, rows top to bottom without padding.
struct RgbPicture {
    std::span<uint8_t> pixels;  // width * height * 3 bytes
    int32_t width = 0;
    int32_t height = 0;
};

// Decodes one frame on top of the picture's previous contents. Data that runs out ends the current
// chunk, strip or frame quietly; the picture keeps what was drawn.
void decodeCinepakFrame(Bytes frame, const RgbPicture& picture, CinepakCodebooks& books);

// One pixel of a codebook entry: Y with the entry's U and V, each channel clamped to 0 ... 255.
std::array<uint8_t, 3> cinepakColor(int y, int u, int v);

}  // namespace tovrank

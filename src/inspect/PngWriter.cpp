/*
 * Builds a complete PNG file in memory from packed 8-bit pixels. encodePng puts a filter byte
 * before each row, storedZlib wraps the result in uncompressed deflate blocks, and putChunk frames
 * each part with its length and CRC. The two checksums cover different things: Adler-32 the raw
 * rows, CRC-32 each chunk's type and data. Apart from the CRC table, built once on first use, no
 * state is kept between calls.
 */
#include "inspect/PngWriter.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tovrank::inspect {

namespace {

// The largest length that fits the 16-bit length field of a stored block.
constexpr size_t maxStoredBlock = 65535;

const std::array<uint32_t, 256>& crcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Works one bit at a time from the low end. For n = 128, seven shifts give 1 and the
            // eighth step gives 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    return table;
}

uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = crcTable()[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Reducing at every byte keeps both sums below 65521, so b fits the upper 16 bits. Bytes 1 and 2
// give a = 4, b = 6 and the result 0x00060004; empty data gives 1.
uint32_t adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void putBE32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBE32(out, uint32_t(data.size()));
    // An index rather than a pointer, because the inserts below may move the buffer. The CRC
    // starts at the type, while the length field counts the data only.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBE32(out, crc32(out.data() + typeAt, 4 + data.size()));
}

// A zlib stream of stored deflate blocks.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    // The loop runs at least once, so empty data still gets the final block a deflate stream
    // needs.
    do {
        const size_t length = std::min(maxStoredBlock, data.size() - at);
        // Only the last block carries the final bit: 70000 bytes become a block of 65535 with flag
        // 0 and one of 4465 with flag 1.
        const bool last = at + length == data.size();
        out.push_back(last ? 1 : 0);
        out.push_back(uint8_t(length));
        out.push_back(uint8_t(length >> 8));
        // The length is repeated with its bits inverted, as the format demands: 5 is stored as 05
        // 00 FA FF.
        out.push_back(uint8_t(~length));
        out.push_back(uint8_t(~length >> 8));
        out.insert(out.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + length));
        at += length;
    } while (at < data.size());
    putBE32(out, adler32(data));
    return out;
}

}  // namespace

// The caller must supply at least width * height * channels bytes, since rows are copied without
// checking the size of pixels.
std::vector<uint8_t> encodePng(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
    const size_t rowLength = size_t(width) * size_t(channels);
    // Each row starts with filter type 0 (none).
    std::vector<uint8_t> raw;
    raw.reserve((rowLength + 1) * size_t(height));
    for (size_t y = 0; y < size_t(height); ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + ptrdiff_t(y * rowLength),
                   pixels.begin() + ptrdiff_t((y + 1) * rowLength));
    }

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBE32(header, uint32_t(width));
    putBE32(header, uint32_t(height));
    header.push_back(8);                      // bits per channel
    // Any channel count other than 4 is declared as RGB, so 3 is the only other value that fits
    // the data.
    header.push_back(channels == 4 ? 6 : 2);  // RGBA or RGB
    header.insert(header.end(), {0, 0, 0});   // deflate, adaptive filters, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", storedZlib(raw));
    putChunk(png, "IEND", {});
    return png;
}

}  // namespace tovrank::inspect

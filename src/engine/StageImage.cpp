#include "engine/StageImage.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "base/Files.h"
#include "engine/EngineState.h"

namespace tovrank {

namespace {

constexpr uint32_t headerSize = 54;
constexpr uint32_t infoHeaderSize = 40;

void putU16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

void putU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    putU16(out, at, value & 0xFFFF);
    putU16(out, at + 2, value >> 16);
}

// The file header and the info header of a top-down 32-bit picture (BITMAPINFOHEADER).
std::vector<uint8_t> bmpHeader(int32_t width, int32_t height) {
    std::vector<uint8_t> out(headerSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    putU32(out, 2, uint32_t(headerSize + size_t(width) * size_t(height) * 4));
    putU32(out, 10, headerSize);
    putU32(out, 14, infoHeaderSize);
    putU32(out, 18, uint32_t(width));
    putU32(out, 22, uint32_t(-height));
    putU16(out, 26, 1);
    putU16(out, 28, 32);
    return out;
}

// One row's pixels as the file stores them, little-endian, at `at` in `out` (a plain copy where the
// machine keeps them so already).
void putBmpRow(std::vector<uint8_t>& out, size_t at, const uint32_t* row, int32_t width) {
    if (width <= 0) return;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data() + at, row, size_t(width) * 4);
    } else {
        for (int32_t x = 0; x < width; ++x, at += 4)
            putU32(out, at, row[x]);
    }
}

int32_t bmpSide(int32_t side, int32_t other) {
    return side < 0 || other < 0 ? 0 : side;
}

}  // namespace

std::vector<uint8_t> encodeBmp(ConstImageView picture) {
    const int32_t width = bmpSide(picture.width, picture.height);
    const int32_t height = bmpSide(picture.height, picture.width);
    std::vector<uint8_t> out = bmpHeader(width, height);
    out.resize(headerSize + size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        putBmpRow(out, headerSize + size_t(y) * size_t(width) * 4, picture.row(y), width);
    return out;
}

// Row by row into the file: a screenshot never needs a second copy of the picture in memory.
bool saveBmp(const std::string& path, ConstImageView picture) {
    const int32_t width = bmpSide(picture.width, picture.height);
    const int32_t height = bmpSide(picture.height, picture.width);
    ReplacementFile file(hostPathForWriting(path));
    if (!file.stream()) return false;
    const std::vector<uint8_t> header = bmpHeader(width, height);
    std::fwrite(header.data(), 1, header.size(), file.stream());
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int32_t y = 0; y < height; ++y) {
        putBmpRow(row, 0, picture.row(y), width);
        std::fwrite(row.data(), 1, row.size(), file.stream());
    }
    return file.commit();
}

bool saveStageBmp(const std::string& path) {
    std::vector<uint32_t>& buffer = stage().stageBuffer;
    if (buffer.empty()) buffer.assign(size_t(stageWidth) * size_t(stageHeight), 0);
    return saveBmp(path, ConstImageView(buffer.data(), stageWidth, stageHeight));
}

}  // namespace tovrank

#include "engine/StageImage.h"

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

}  // namespace

std::vector<uint8_t> encodeBmp(ConstImageView picture) {
    int32_t width = picture.width, height = picture.height;
    if (width < 0 || height < 0) width = height = 0;
    const size_t pixelCount = size_t(width) * size_t(height);
    std::vector<uint8_t> out(headerSize + pixelCount * 4, 0);
    out[0] = 'B';
    out[1] = 'M';
    putU32(out, 2, uint32_t(out.size()));
    putU32(out, 10, headerSize);
    putU32(out, 14, infoHeaderSize);
    putU32(out, 18, uint32_t(width));
    putU32(out, 22, uint32_t(-height));
    putU16(out, 26, 1);
    putU16(out, 28, 32);
    size_t at = headerSize;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = picture.row(y);
        for (int32_t x = 0; x < width; ++x, at += 4)
            putU32(out, at, row[x]);
    }
    return out;
}

bool saveBmp(const std::string& path, ConstImageView picture) {
    const std::vector<uint8_t> bytes = encodeBmp(picture);
    return writeWholeFile(hostPathForWriting(path), bytes.data(), bytes.size());
}

bool saveStageBmp(const std::string& path) {
    std::vector<uint32_t>& buffer = stage().stageBuffer;
    if (buffer.empty()) buffer.assign(size_t(stageWidth) * size_t(stageHeight), 0);
    return saveBmp(path, ConstImageView(buffer.data(), stageWidth, stageHeight));
}

}  // namespace tovrank

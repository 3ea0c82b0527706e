/*
 * Reads, decodes and encodes PNG data in memory around the stb libraries. Decoding starts with the
 * size check of readPngSize, so that oversized pictures are turned away before the library
 * allocates anything, and then reorders the library's RGBA bytes into ARGB words. Encoding runs
 * the other way: encodeArgbPng unpacks the words to bytes and hands them to encodePng, which
 * collects the writer's output in a vector.
 */
#include "base/Png.h"

#include <climits>
#include <cstdlib>

// The picture library is compiled here, once for the whole program: PNG only, no file access of its
// own (files are read through the project's helpers) and the project's bound on picture sides.
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tovrank {

namespace {

// Keeps the library's limit and the project's own from drifting apart.
static_assert(STBI_MAX_DIMENSIONS == maxPngSide);

constexpr uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t ihdrLength = 13;

// The writer's callback: context is the output vector, and appending keeps earlier output if it is
// called more than once.
void appendBytes(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

std::optional<PngSize> readPngSize(Bytes file) {
    if (file.size() < pngHeaderSize) return std::nullopt;
    ByteReader reader(file, Endian::Big);
    for (uint8_t expected : pngSignature)
        if (reader.u8() != expected) return std::nullopt;
    const uint32_t length = reader.u32();
    const uint32_t type = reader.fourCC();
    const uint32_t width = reader.u32();
    const uint32_t height = reader.u32();
    if (!reader.ok() || length != ihdrLength || type != fourCC("IHDR")) return std::nullopt;
    // Tested while still unsigned, so that the casts to int32_t below cannot turn negative.
    if (width == 0 || height == 0 || width > uint32_t(maxPngSide) || height > uint32_t(maxPngSide))
        return std::nullopt;
    // Each side may pass while the area does not: 16384 x 2048 is exactly the limit, 16384 x 2049
    // is refused.
    if (uint64_t(width) * height > maxPngPixels) return std::nullopt;
    return PngSize{int32_t(width), int32_t(height)};
}

std::optional<ArgbPicture> decodePng(Bytes file) {
    const std::optional<PngSize> size = readPngSize(file);
    // The library takes the length as an int.
    if (!size || file.size() > size_t(INT_MAX)) return std::nullopt;
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for RGBA whatever channels the file has.
    stbi_uc* rgba = stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 4);
    if (!rgba) return std::nullopt;
    std::optional<ArgbPicture> picture;
    // A decoded size that differs from the header's yields no picture; the library's buffer is
    // freed on both paths.
    if (width == size->width && height == size->height) {
        picture.emplace();
        picture->width = width;
        picture->height = height;
        picture->pixels.resize(size_t(width) * size_t(height));
        const stbi_uc* p = rgba;
        for (uint32_t& pixel : picture->pixels) {
            // Bytes 11 22 33 FF become 0xFF112233.
            pixel = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            p += 4;
        }
    }
    stbi_image_free(rgba);
    return picture;
}

std::vector<uint8_t> encodePng(int32_t width, int32_t height, int32_t channels,
                               const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    // The division keeps the row stride, width * channels, within an int.
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) || width > INT_MAX / channels ||
        pixels.size() != size_t(width) * size_t(height) * size_t(channels))
        return out;
    // A failed write may leave partial output, which must not pass for a file.
    if (!stbi_write_png_to_func(appendBytes, &out, width, height, channels, pixels.data(), width * channels))
        out.clear();
    return out;
}

std::vector<uint8_t> encodeArgbPng(const uint32_t* pixels, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return {};
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        const uint32_t pixel = pixels[i];
        rgba[4 * i] = uint8_t(pixel >> 16);
        rgba[4 * i + 1] = uint8_t(pixel >> 8);
        rgba[4 * i + 2] = uint8_t(pixel);
        rgba[4 * i + 3] = uint8_t(pixel >> 24);
    }
    return encodePng(width, height, 4, rgba);
}

}  // namespace tovrank

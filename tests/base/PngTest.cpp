/*
 * Encodes small pictures, decodes them again and compares pixels, then feeds the reader damaged
 * files. The bad files start as a real picture whose header bytes are changed or whose end is cut
 * off. Reading the size needs the header alone, while decoding needs all the data, so a truncated
 * file passes the first and fails the second.
 */
#include "base/Png.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrank {
namespace {

// Every third pixel is partly transparent and the others are opaque, so the files made here carry
// a real alpha channel.
std::vector<uint8_t> pictureFile(int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(i * 0x01030507u) | (i % 3 == 0 ? 0x40000000u : 0xFF000000u);
    return encodeArgbPng(pixels.data(), width, height);
}

// A file whose header claims `width` x `height`, followed by the rest of a real 2 x 2 picture.
std::vector<uint8_t> withClaimedSize(uint32_t width, uint32_t height) {
    std::vector<uint8_t> file = pictureFile(2, 2);
    // Width starts at byte 16, after the 8-byte signature and the chunk's length and type, and
    // height at byte 20. Both are stored high byte first, so 3000 becomes 00 00 0B B8. The chunk's
    // checksum keeps its old value.
    for (int i = 0; i < 4; ++i) {
        file[16 + size_t(i)] = uint8_t(width >> (24 - 8 * i));
        file[20 + size_t(i)] = uint8_t(height >> (24 - 8 * i));
    }
    return file;
}

TEST(Png, EncodedPicturesDecodeToTheSamePixels) {
    for (auto [width, height] : {std::pair{1, 1}, {3, 2}, {17, 9}}) {
        // The pixels are built here because pictureFile returns only the file, and the comparison
        // below needs the originals.
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint32_t(i * 0x01030507u) | (i % 3 == 0 ? 0x40000000u : 0xFF000000u);
        const std::vector<uint8_t> file = encodeArgbPng(pixels.data(), width, height);
        const auto size = readPngSize(file);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, width);
        EXPECT_EQ(size->height, height);
        const auto decoded = decodePng(file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, width);
        EXPECT_EQ(decoded->height, height);
        // Exact equality also shows that colours are not scaled by alpha on the way.
        EXPECT_EQ(decoded->pixels, pixels);
    }
    // RGB pictures decode opaque.
    const std::vector<uint8_t> rgb = encodePng(2, 1, 3, {255, 0, 0, 1, 2, 3});
    const auto decoded = decodePng(rgb);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF010203}));
}

TEST(Png, HeadersThatAreNotPngOrClaimAbsurdSizesAreRefusedBeforeDecoding) {
    const std::vector<uint8_t> good = pictureFile(4, 3);
    // Each call changes one byte in a fresh copy, so a case fails for that byte alone.
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> file = good;
        file[at] = value;
        return file;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // The header chunk with its checksum ends at byte 33, so 30 bytes cut it short. Byte 1 lies in
    // the signature, byte 11 is the low byte of the chunk length 13, and byte 12 starts its type.
    // In the last case each side is within its bound but their product is not.
    const Case cases[] = {
        {"empty", {}},
        {"text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"signature damaged", changed(1, 'Q')},
        {"first chunk not IHDR", changed(12, 'X')},
        {"IHDR of the wrong length", changed(11, 12)},
        {"zero width", withClaimedSize(0, 5)},
        {"zero height", withClaimedSize(5, 0)},
        {"side beyond the bound", withClaimedSize(uint32_t(maxPngSide) + 1, 1)},
        {"negative side", withClaimedSize(0x80000000u, 1)},
        {"too many pixels", withClaimedSize(uint32_t(maxPngSide), uint32_t(maxPngSide))},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(readPngSize(c.file)) << c.name;
        EXPECT_FALSE(decodePng(c.file)) << c.name;
    }
    // The division rounds down, so this picture has the longest side allowed and no more than
    // maxPngPixels pixels.
    const auto largest =
        readPngSize(withClaimedSize(uint32_t(maxPngSide), uint32_t(maxPngPixels / maxPngSide)));
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->width, maxPngSide);
}

TEST(Png, DamagedPictureDataDoesNotDecode) {
    const std::vector<uint8_t> good = pictureFile(8, 8);
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + ptrdiff_t(good.size() / 2));
    EXPECT_TRUE(readPngSize(truncated));  // the header alone is whole
    EXPECT_FALSE(decodePng(truncated));
    // A header claiming a larger picture than the data holds.
    EXPECT_FALSE(decodePng(withClaimedSize(3000, 3000)));
}

TEST(Png, EncodingRefusesSizesThatDoNotFitThePixels) {
    // Two by two pixels of three channels need 12 bytes, one more than given.
    EXPECT_TRUE(encodePng(2, 2, 3, std::vector<uint8_t>(11)).empty());
    EXPECT_TRUE(encodePng(0, 2, 3, {}).empty());
    // The byte count fits here; it is the two channels that are refused.
    EXPECT_TRUE(encodePng(1, 1, 2, {1, 2}).empty());
    EXPECT_FALSE(encodePng(1, 1, 4, {1, 2, 3, 4}).empty());
}

}  // namespace
}  // namespace tovrank

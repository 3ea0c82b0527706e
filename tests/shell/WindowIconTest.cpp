/*
 * Builds small icon files in memory and checks what decodeIconFile makes of them: which picture it
 * picks, the pixels it returns as 0xAARRGGBB with the top row first, and an empty result for
 * damaged files. dib makes the data of one stored bitmap and iconFile puts the directory in front
 * of one or more of them.
 */
#include "shell/WindowIcon.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovrank {
namespace {

// Little-endian icon files built field by field.
struct IconBytes {
    std::vector<uint8_t> bytes;
    void u8(uint32_t value) { bytes.push_back(uint8_t(value)); }
    // u8 keeps only the low 8 bits, so the upper ones need no masking. The comma operator
    // guarantees that the low byte goes first.
    void u16(uint32_t value) { u8(value), u8(value >> 8); }
    void u32(uint32_t value) { u16(value), u16(value >> 16); }
};

// A stored bitmap: 40-byte header (height doubled for the mask), palette, colour rows, mask rows.
std::vector<uint8_t> dib(int32_t width, int32_t height, int32_t bitCount,
                         const std::vector<uint32_t>& palette, const std::vector<uint8_t>& colourRows,
                         const std::vector<uint8_t>& maskRows) {
    IconBytes out;
    out.u32(40), out.u32(uint32_t(width)), out.u32(uint32_t(height * 2)), out.u16(1),
        out.u16(uint32_t(bitCount));
    out.u32(0), out.u32(0), out.u32(0), out.u32(0), out.u32(uint32_t(palette.size())), out.u32(0);
    for (uint32_t colour : palette)
        out.u32(colour);
    // Rows are appended as they come: the caller supplies them bottom-up and padded to 4 bytes.
    out.bytes.insert(out.bytes.end(), colourRows.begin(), colourRows.end());
    out.bytes.insert(out.bytes.end(), maskRows.begin(), maskRows.end());
    return out.bytes;
}

struct Picture {
    int32_t width, height, bitCount;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> iconFile(const std::vector<Picture>& pictures) {
    IconBytes out;
    out.u16(0), out.u16(1), out.u16(uint32_t(pictures.size()));
    // Picture data starts behind the 6-byte header and one 16-byte entry per picture: at 22 for
    // one picture, at 54 for three.
    uint32_t offset = 6 + 16 * uint32_t(pictures.size());
    for (const Picture& picture : pictures) {
        out.u8(uint32_t(picture.width)), out.u8(uint32_t(picture.height)), out.u8(0), out.u8(0);
        out.u16(1), out.u16(uint32_t(picture.bitCount)), out.u32(uint32_t(picture.data.size())),
            out.u32(offset);
        // The offsets are a running sum, so the loop below must append the data in this same
        // order.
        offset += uint32_t(picture.data.size());
    }
    for (const Picture& picture : pictures)
        out.bytes.insert(out.bytes.end(), picture.data.begin(), picture.data.end());
    return out.bytes;
}

// 2x2, 1 bit: rows are stored bottom-up, each padded to 4 bytes.
const std::vector<uint8_t> oneBitRows{0x40, 0, 0, 0, 0x80, 0, 0, 0};  // bottom: 0 1, top: 1 0
const std::vector<uint8_t> maskRows{0x00, 0, 0, 0, 0x40, 0, 0, 0};    // top right transparent

TEST(WindowIconTest, PalettedPictureIsCutOutByItsMask) {
    const std::vector<uint8_t> file =
        iconFile({{2, 2, 1, dib(2, 2, 1, {0x000000FF, 0x00FF0000}, oneBitRows, maskRows)}});
    const std::optional<platform::WindowIcon> icon = decodeIconFile(file);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 2);
    EXPECT_EQ(icon->height, 2);
    // Top row first: bits 1 0 pick red and blue, but the mask clears the right one to 0, colour
    // included. The bottom row's bits 0 1 give blue and red, both opaque.
    EXPECT_EQ(icon->pixels, (std::vector<uint32_t>{0xFFFF0000u, 0, 0xFF0000FFu, 0xFFFF0000u}));
}

TEST(WindowIconTest, LargestPictureWinsAndItsAlphaIsKept) {
    std::vector<uint8_t> rows;
    for (uint32_t pixel : {0x80102030u, 0xFF405060u, 0x00000000u, 0xFFFFFFFFu})  // bottom row first
        for (int shift = 0; shift < 32; shift += 8)
            rows.push_back(uint8_t(pixel >> shift));
    const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    // The 2x2 picture's mask marks every pixel as transparent, yet its pixels come through
    // unchanged: with alpha in the data, the mask has no say.
    const std::vector<uint8_t> file = iconFile({
        {1, 1, 1, dib(1, 1, 1, {0, 0xFFFFFF}, {0x80, 0, 0, 0}, {0, 0, 0, 0})},
        {2, 2, 32, dib(2, 2, 32, {}, rows, std::vector<uint8_t>(8, 0xFF))},
        {0, 0, 32, png},  // 256x256 as PNG: passed over
    });
    const std::optional<platform::WindowIcon> icon = decodeIconFile(file);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 2);
    EXPECT_EQ(icon->pixels, (std::vector<uint32_t>{0, 0xFFFFFFFFu, 0x80102030u, 0xFF405060u}));
}

TEST(WindowIconTest, DamagedFilesGiveNothing) {
    const std::vector<uint8_t> good =
        iconFile({{2, 2, 1, dib(2, 2, 1, {0, 0xFFFFFF}, oneBitRows, maskRows)}});
    // The 20-byte file ends inside the 22-byte directory. Cutting 12 bytes takes both mask rows
    // and the last colour row. The final entry has a negative width in its bitmap header while the
    // directory still says 2.
    const std::vector<std::vector<uint8_t>> damaged{
        {},
        std::vector<uint8_t>(good.begin(), good.begin() + 20),          // directory only
        std::vector<uint8_t>(good.begin(), good.end() - 12),            // rows cut short
        iconFile({{2, 2, 1, dib(2, 2, 2, {}, oneBitRows, maskRows)}}),  // 2 bits per pixel
        iconFile({{2, 2, 1, dib(-2, 2, 1, {}, oneBitRows, maskRows)}}),
    };
    for (size_t index = 0; index < damaged.size(); ++index)
        EXPECT_FALSE(decodeIconFile(damaged[index])) << index;
    std::vector<uint8_t> wrongType = good;
    // Bytes 2 and 3 hold the file type, 1 for icons. Nothing else changes, so the type alone must
    // cause the refusal.
    wrongType[2] = 2;  // a cursor file
    EXPECT_FALSE(decodeIconFile(wrongType));
}

}  // namespace
}  // namespace tovrank

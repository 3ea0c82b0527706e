/*
 * Runs the transition tool once into a temporary folder and checks the 52 bitmaps it leaves there.
 * Two small functions recompute the colour of any pixel of the two source pictures, so samples are
 * compared exactly without stored reference images. The suite's setup fills the shared folder and
 * status before the first test; each test then reads the samples it needs from disk and asserts
 * their size before looking at pixels. The last test stands apart and gives the tool a folder that
 * does not exist.
 */
#include "shell/TransitionTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "base/Files.h"
#include "base/Text.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

constexpr int32_t width = 640, height = 480;
constexpr size_t headerSize = 54;
// 54 + 640 * 480 * 4 = 1228854 bytes. At four bytes a pixel the rows need no padding.
constexpr size_t fileSize = headerSize + size_t(width) * height * 4;

// Put together byte by byte, so the result does not depend on the machine's byte order. The caller
// sees to it that at + 3 is inside the vector.
uint32_t littleEndian32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// The two pictures the tool starts from, written out here from their description.
uint32_t gridPixel(int32_t x, int32_t y) {
    if (x % 80 < 4 || y % 80 < 4) return 0xFFFFFFFF;
    // The gradient is or-ed into the ground colour, not added. Row 100 gives 212, shifted 0x3500,
    // and 0x40C0 | 0x3500 = 0x75C0. The last row gives 1017, shifted 0xFE40, so the term stays
    // within the low 16 bits and never touches red.
    return 0xFF2040C0 | uint32_t(y * 255 / 120) << 6;
}
uint32_t stripesPixel(int32_t x, int32_t y) {
    // x + y is constant along a diagonal: of every 60 diagonals, remainders 0 to 5 are black and
    // the other 54 orange.
    return (x + y) % 60 > 5 ? 0xFFF09020 | uint32_t(x * 255 / 640) : 0xFF000000;
}

struct SampleImage {
    std::vector<uint8_t> bytes;

    // Rows follow the header from the top down. The bytes are stored blue, green, red, alpha, so
    // read as a little-endian number they give 0xAARRGGBB, the form the two picture functions
    // return.
    uint32_t pixel(int32_t x, int32_t y) const {
        return littleEndian32(bytes, headerSize + (size_t(y) * size_t(width) + size_t(x)) * 4);
    }
    template <typename PixelAt>
    bool differsFrom(PixelAt pixelAt) const {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                if (pixel(x, y) != pixelAt(x, y)) return true;
            }
        }
        return false;
    }
};

class TransitionTestTool : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Held by pointer so that the folder outlives the single tests; it is released once, after
        // the last test of the suite.
        folder_ = new TempFolder;
        status_ = runTransitionTest(folder_->path());
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    static std::string samplePath(int32_t code) {
        return folder_->path() + "/" + formatText("t%02d.bmp", code);
    }
    // A file that cannot be read gives an empty picture, which is why callers assert the size
    // before they call pixel().
    static SampleImage sample(int32_t code) {
        auto bytes = readWholeFile(samplePath(code));
        return {bytes ? *bytes : std::vector<uint8_t>{}};
    }

    static TempFolder* folder_;
    static int status_;
};

TempFolder* TransitionTestTool::folder_ = nullptr;
// Differs from the tool's success value 0, so a run that never took place cannot pass for a good
// one.
int TransitionTestTool::status_ = -1;

TEST_F(TransitionTestTool, WritesOneBmpPerCode) {
    EXPECT_EQ(status_, 0);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_->path()))
        ++entries;
    // The count rules out extra files; the loop below then shows that the 52 are named t01 to t52.
    EXPECT_EQ(entries, 52u);

    for (int32_t code = 1; code <= 52; ++code) {
        SampleImage image = sample(code);
        ASSERT_EQ(image.bytes.size(), fileSize) << "code " << code;
        const std::vector<uint8_t>& b = image.bytes;
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(littleEndian32(b, 2), fileSize);
        EXPECT_EQ(littleEndian32(b, 6), 0u);
        EXPECT_EQ(littleEndian32(b, 10), headerSize);
        EXPECT_EQ(littleEndian32(b, 14), 40u);
        EXPECT_EQ(int32_t(littleEndian32(b, 18)), width);
        // A negative height is how a bitmap says that its rows run from top to bottom.
        EXPECT_EQ(int32_t(littleEndian32(b, 22)), -height);
        EXPECT_EQ(b[26] | b[27] << 8, 1);
        EXPECT_EQ(b[28] | b[29] << 8, 32);
        // Compression, image size, resolution and palette counts are all left at zero.
        for (size_t at = 30; at < headerSize; ++at)
            EXPECT_EQ(b[at], 0) << "header byte " << at;
    }
    EXPECT_FALSE(std::filesystem::exists(samplePath(0)));
    EXPECT_FALSE(std::filesystem::exists(samplePath(53)));
}

// Every sample is half-way between the two pictures: it shows something of each.
TEST_F(TransitionTestTool, EverySampleShowsBothPictures) {
    for (int32_t code = 1; code <= 52; ++code) {
        SampleImage image = sample(code);
        ASSERT_EQ(image.bytes.size(), fileSize);
        EXPECT_TRUE(image.differsFrom(gridPixel)) << "code " << code;
        EXPECT_TRUE(image.differsFrom(stripesPixel)) << "code " << code;
    }
}

struct SamplePixel {
    int32_t code;
    int32_t x, y;
    uint32_t expected;
};

// In a push the incoming picture shows its last 224 columns first, so column 0 holds its column
// 640 - 224 = 416. In the blinds a row or column is new while its place in the band is below the
// unrounded limit: 16 < 16.8 is new and 17 is not, and likewise 22 < 22.4 is new and 23 is not.
TEST_F(TransitionTestTool, SamplesAtProgress035WithChunk8) {
    // 0.35 of 640 columns is 224 (a multiple of 8); of 480 rows 168.
    const std::vector<SamplePixel> cases = {
        {1, 0, 0, 0xFF000000},      // stripes: a black gap
        {1, 10, 0, 0xFFF09023},     // stripes: orange, 10 * 255 / 640 = 3 blue
        {1, 223, 100, 0xFFF09078},  // stripes: 223 * 255 / 640 = 0x58, or-ed into 0x20
        {1, 224, 100, 0xFF2075C0},  // grid ground: 100 * 255 / 120 = 212, shifted by 6
        {1, 600, 0, 0xFFFFFFFF},    // a grid line
        {3, 300, 167, stripesPixel(300, 167)},
        {3, 300, 168, gridPixel(300, 168)},
        {12, 0, 50, stripesPixel(416, 50)},    // push: the new picture's right part comes in
        {12, 224, 50, gridPixel(0, 50)},       // and the old picture moves right
        {17, 223, 50, stripesPixel(223, 50)},  // reveal: the new picture stays
        {17, 224, 50, gridPixel(0, 50)},
        {33, 0, 50, stripesPixel(416, 50)},  // cover: the old picture stays
        {33, 224, 50, gridPixel(224, 50)},
        {37, 5, 16, stripesPixel(5, 16)},  // blinds: 48 x 0.35 = 16.8 rows of each band
        {37, 5, 17, gridPixel(5, 17)},
        {49, 22, 5, stripesPixel(22, 5)},  // blinds: 64 x 0.35 = 22.4 columns of each band
        {49, 23, 5, gridPixel(23, 5)},
    };
    for (const SamplePixel& c : cases) {
        SampleImage image = sample(c.code);
        ASSERT_EQ(image.bytes.size(), fileSize);
        EXPECT_EQ(image.pixel(c.x, c.y), c.expected) << "t" << c.code << " at " << c.x << ", " << c.y;
    }
}

// t01 wipes 224 columns; t52 dissolves in 8 x 8 blocks, each block wholly one picture.
TEST_F(TransitionTestTool, WipeAndBlockDissolveSamples) {
    SampleImage wipe = sample(1);
    ASSERT_EQ(wipe.bytes.size(), fileSize);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // An assert ends the test at the first wrong pixel, where an expectation could report
            // up to 307200 of them.
            ASSERT_EQ(wipe.pixel(x, y), x < 224 ? stripesPixel(x, y) : gridPixel(x, y)) << x << ", " << y;
        }
    }

    SampleImage dissolve = sample(52);
    ASSERT_EQ(dissolve.bytes.size(), fileSize);
    int32_t newBlocks = 0;
    for (int32_t blockY = 0; blockY < height; blockY += 8) {
        for (int32_t blockX = 0; blockX < width; blockX += 8) {
            // The block's first pixel where the pictures differ tells which one the block shows.
            std::optional<bool> showsNew;
            for (int32_t y = blockY; y < blockY + 8; ++y) {
                for (int32_t x = blockX; x < blockX + 8; ++x) {
                    const uint32_t pixel = dissolve.pixel(x, y);
                    ASSERT_TRUE(pixel == gridPixel(x, y) || pixel == stripesPixel(x, y));
                    if (gridPixel(x, y) == stripesPixel(x, y)) continue;
                    const bool isNew = pixel == stripesPixel(x, y);
                    // The first telling pixel settles the block, and every later one has to agree,
                    // so a block that mixes the pictures fails.
                    if (!showsNew) showsNew = isNew;
                    ASSERT_EQ(*showsNew, isNew) << "block " << blockX << ", " << blockY;
                }
            }
            newBlocks += showsNew.value_or(false) ? 1 : 0;
        }
    }
    // About 35 % of the 4800 blocks.
    EXPECT_GT(newBlocks, 4800 * 30 / 100);
    EXPECT_LT(newBlocks, 4800 * 40 / 100);
}

TEST(TransitionTestMissingFolder, WritesNothingAndSucceeds) {
    TempFolder temp;
    const std::string missing = temp.path() + "/missing";
    // A missing folder still counts as success, but the tool must not create it. The check on the
    // parent shows that nothing was written beside it either.
    EXPECT_EQ(runTransitionTest(missing), 0);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

}  // namespace
}  // namespace tovrank

// The movie saved by the authoring tool itself (a later release than the game's files: its
// configuration chunk is DRCF, not VWCF) and the BMP files its members were imported from.
#include <gtest/gtest.h>

#include <fstream>

#include "moviefiles/Movie.h"
#include "support/BmpFile.h"
#include "support/Fixtures.h"

namespace tovrank {
namespace {

using testing::BmpImage;
using testing::readBmp;

class RealMovie : public ::testing::Test {
  protected:
    void SetUp() override {
        movie = loadMovie(fixturePath("real/images.dir"));
        ASSERT_TRUE(movie);
        ASSERT_EQ(movie->castLibCount(), 1);
        cast = movie->castLibs[0].get();
    }

    CastMember& member(int number) {
        CastMember* found = findMemberInCast(*cast, number);
        EXPECT_TRUE(found) << number;
        return *found;
    }

    std::unique_ptr<Movie> movie;
    CastLib* cast = nullptr;
};

uint32_t colorAt(const PaletteTable& table, size_t index) {
    return uint32_t(table[3 * index]) << 16 | uint32_t(table[3 * index + 1]) << 8 | table[3 * index + 2];
}

// Member number and name from the lines of images.txt (" 4: 65x85_smile_256colors,    Source: ...");
// the name ends at a comma or at two spaces.
std::vector<std::pair<int, std::string>> listedMembers() {
    std::ifstream in(fixturePath("real/images.txt"));
    std::vector<std::pair<int, std::string>> members;
    std::string line;
    while (std::getline(in, line)) {
        const size_t digits = line.find_first_not_of(' ');
        const size_t colon = line.find(": ");
        if (digits == std::string::npos || colon == std::string::npos || colon <= digits) continue;
        const std::string number = line.substr(digits, colon - digits);
        if (number.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string rest = line.substr(colon + 2);
        members.push_back({std::stoi(number), rest.substr(0, std::min(rest.find(','), rest.find("  ")))});
    }
    return members;
}

TEST_F(RealMovie, ListsEveryMemberWithItsNameAndType) {
    EXPECT_EQ(cast->name, "Internal");
    EXPECT_EQ(cast->firstMember, 1);
    EXPECT_EQ(cast->memberCount(), 47);
    const auto listed = listedMembers();
    ASSERT_EQ(listed.size(), 47u);
    for (const auto& [number, name] : listed) {
        const CastMember& listedMember = member(number);
        if (number == 2) {
            // The palette made by the import is named after its picture.
            EXPECT_EQ(listedMember.type, MemberType::palette);
            EXPECT_EQ(listedMember.name, "65x85_smile_16colors Palette");
        } else if (number == 34) {
            EXPECT_EQ(listedMember.type, MemberType::picture) << "imported as PICT";
            EXPECT_EQ(listedMember.name, name);
        } else {
            EXPECT_EQ(listedMember.type, MemberType::bitmap) << number;
            EXPECT_EQ(listedMember.name, name) << number;
        }
    }
    // Members imported as links keep their source file's name.
    EXPECT_EQ(member(9).fileName.value_or(""), "65x85_smile_2colors.bmp");
    EXPECT_EQ(member(11).fileName.value_or(""), "65x85_smile_256colors.bmp");
    EXPECT_FALSE(member(1).fileName);
}

TEST_F(RealMovie, OneBitSmilesHoldTheBitsOfTheirSource) {
    const auto source = readBmp(fixturePath("real/65x85_smile_2colors.bmp"));
    ASSERT_TRUE(source);
    ASSERT_EQ(source->bitsPerPixel, 1);
    // The authoring tool copied the BMP's index bits and, treating clear bits as its white margin,
    // cut off the six bottom rows in which every bit is clear.
    for (int number : {1, 13}) {
        const DecodedBitmap* bitmap = decodeBitmap(*cast, member(number));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->bitDepth, 1);
        ASSERT_EQ(bitmap->width, 65);
        ASSERT_EQ(bitmap->height, 79);
        int mismatches = 0;
        for (int y = 0; y < source->height; ++y) {
            for (int x = 0; x < source->width; ++x) {
                const uint8_t expected = source->index(x, y) ? 0xFF : 0x00;
                if (y >= bitmap->height) {
                    mismatches += source->index(x, y) != 0;
                    continue;
                }
                mismatches += bitmap->pixels[size_t(y * bitmap->width + x)] != expected;
            }
        }
        EXPECT_EQ(mismatches, 0) << "member " << number;
    }
}

TEST_F(RealMovie, EightBitSmilesShowTheColoursOfTheirSource) {
    const auto source = readBmp(fixturePath("real/65x85_smile_256colors.bmp"));
    ASSERT_TRUE(source);
    // The members were remapped to the authoring tool's Windows system palette; their records store
    // -101, one higher than the id of the palette they were made with, -102. That palette and -101
    // differ only in entries 246 and 249 to 254, and the picture's green is entry 253.
    for (int number : {4, 15}) {
        const DecodedBitmap* bitmap = decodeBitmap(*cast, member(number));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->bitDepth, 8);
        EXPECT_EQ(bitmap->paletteId, -102);
        EXPECT_EQ(&builtInPalette(bitmap->paletteId), &windowsPaletteAlt());
        ASSERT_EQ(bitmap->width, source->width);
        ASSERT_EQ(bitmap->height, source->height);
        int mismatches = 0, differingEntries = 0;
        for (int y = 0; y < source->height; ++y) {
            for (int x = 0; x < source->width; ++x) {
                const size_t index = bitmap->pixels[size_t(y * bitmap->width + x)];
                mismatches += colorAt(windowsPaletteAlt(), index) != source->color(x, y);
                if (colorAt(windowsPalette(), index) != source->color(x, y)) {
                    ++differingEntries;
                    EXPECT_GE(index, 246u);
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << "member " << number;
        EXPECT_GT(differingEntries, 0);
    }
}

TEST_F(RealMovie, ImportedPaletteIsTheSourceTableReversed) {
    const auto source = readBmp(fixturePath("real/65x85_smile_16colors.bmp"));
    ASSERT_TRUE(source);
    ASSERT_EQ(source->palette.size(), 16u);
    CastMember& palette = member(2);
    ASSERT_TRUE(loadMemberPalette(*cast, palette));
    for (size_t k = 0; k < 16; ++k)
        EXPECT_EQ(colorAt(*palette.palette, k), source->palette[15 - k]) << k;
    for (size_t k = 16; k < 256; ++k)
        EXPECT_EQ(colorAt(*palette.palette, k), 0u) << k;

    const DecodedBitmap* bitmap = decodeBitmap(*cast, member(3));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->paletteCastLib, 0xFFFF);
    EXPECT_EQ(bitmap->paletteId, 2);
}

TEST_F(RealMovie, OtherDepthsDecodeBlankAtTheirSize) {
    struct Case {
        int number, depth, width, height;
    } cases[] = {{3, 4, 65, 85},    {5, 32, 65, 85},    {18, 16, 290, 259}, {20, 4, 290, 259},
                 {21, 2, 290, 259}, {30, 32, 500, 300}, {38, 4, 4, 4},      {39, 2, 4, 4},
                 {47, 16, 65, 85},  {41, 32, 0, 0},     {43, 8, 0, 0},      {46, 1, 0, 0}};
    for (const Case& c : cases) {
        const DecodedBitmap* bitmap = decodeBitmap(*cast, member(c.number));
        ASSERT_TRUE(bitmap) << c.number;
        EXPECT_EQ(bitmap->bitDepth, c.depth) << c.number;
        EXPECT_EQ(bitmap->width, c.width) << c.number;
        EXPECT_EQ(bitmap->height, c.height) << c.number;
        const size_t size = std::max<size_t>(1, size_t(c.width) * size_t(c.height));
        EXPECT_EQ(bitmap->pixels, std::vector<uint8_t>(size, 0)) << c.number;
    }
}

TEST_F(RealMovie, LaterConfigurationChunkLeavesDefaults) {
    EXPECT_EQ(movie->file->fileVersion, 0u);
    EXPECT_EQ(movie->stageWidth, 640);
    EXPECT_EQ(movie->stageHeight, 480);
    EXPECT_EQ(movie->tempo, 15);
    EXPECT_EQ(movie->name, "images");
}

}  // namespace
}  // namespace tovrank

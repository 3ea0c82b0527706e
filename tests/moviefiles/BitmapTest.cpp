/*
 * Checks how bitmap and palette cast members turn from stored bytes into pixels and colour tables.
 * Small helpers build the big-endian member data; the bitmap tests hand it straight to the
 * unpacker or header reader, or put it in a movie made by MovieBuilder, load that and decode
 * members of its first cast library. The palette tests compare sampled colours of the built-in
 * tables and then load member palettes from CLUT chunks. decodeBitmap returns a raw pointer, which
 * the tests use only while the loaded movie is alive.
 */
#include "moviefiles/Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "moviefiles/Movie.h"
#include "moviefiles/MovieFixtures.h"
#include "moviefiles/Palette.h"

namespace tovrank {
namespace {

using testing::allFileShapes;
using testing::appendBE16;
using testing::FileShape;
using testing::MovieBuilder;
using testing::TestMember;

using ByteList = std::vector<uint8_t>;

// A control byte below 0x80 copies that many plus one literal bytes; from 0x80 up it repeats the
// next byte 257 minus itself times, so 0xFE gives 3 copies and 0xFD gives 4. The result has
// exactly storedSize bytes, cut or zero-filled as needed. Input of exactly storedSize bytes is
// taken as unpacked data, which is why the same four bytes expand for size 5 but pass through for
// size 4.
TEST(BitmapRows, RunLengthAndStoredData) {
    struct Case {
        const char* what;
        ByteList payload;
        size_t storedSize;
        ByteList expected;
    } cases[] = {
        {"stored when the length is exactly the size", {0xF0, 0x00, 0x0F, 0x00}, 4, {0xF0, 0x00, 0x0F, 0x00}},
        {"a run then a literal cut by the input", {0xFE, 0x07, 0x01, 0x2A}, 5, {0x07, 0x07, 0x07, 0x2A, 0}},
        {"the same bytes are stored data when they fill the rows",
         {0xFE, 0x07, 0x01, 0x2A},
         4,
         {0xFE, 7, 1, 0x2A}},
        {"a literal cut by the output", {0x03, 1, 2, 3, 4}, 2, {1, 2}},
        {"a run cut by the output", {0x81, 9}, 5, {9, 9, 9, 9, 9}},
        {"a run whose value is missing writes zeros", {0x02, 5, 6, 7, 0xFD}, 6, {5, 6, 7, 0, 0, 0}},
        {"input ending early leaves zeros", {0x00, 0x11}, 4, {0x11, 0, 0, 0}},
        {"surplus input is ignored", {0xFF, 3, 0xFF, 4, 0xFF, 5}, 3, {3, 3, 4}},
        {"no data at all", {}, 3, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unpackBitmapRows(c.payload, c.storedSize), c.expected) << c.what;

    // PackBits commonly treats 0x80 as a no-op, but here it is the longest run: 257 - 128 = 129
    // copies. Of the 200 bytes asked for, the other 71 must stay zero.
    const ByteList long_run = unpackBitmapRows(ByteList{0x80, 0x05}, 200);
    EXPECT_EQ(std::count(long_run.begin(), long_run.begin() + 129, 0x05), 129) << "0x80 writes 129 copies";
    EXPECT_EQ(std::count(long_run.begin() + 129, long_run.end(), 0), 71);
}

// Type-specific data of a bitmap: rowBytes word, rectangle, registration point, and optionally
// the extended fields up to `length` bytes.
ByteList bitmapData(uint16_t rowBytes, int16_t top, int16_t left, int16_t bottom, int16_t right,
                    bool extended = false, uint8_t depth = 1, int16_t word24 = 0, int16_t word26 = 0,
                    size_t length = 22, int16_t regY = 0, int16_t regX = 0) {
    // Resulting offsets: row word at 0, rectangle at 2 to 9, zeros up to 17, regY at 18, regX at
    // 20, a zero at 22, depth at 23, then word24 and word26 at the offsets they are named for.
    ByteList data;
    // Bit 15 of the row word marks the extended fields, so rowBytes itself must stay below 0x8000.
    appendBE16(data, uint16_t(rowBytes | (extended ? 0x8000 : 0)));
    for (int16_t word : {top, left, bottom, right})
        appendBE16(data, uint16_t(word));
    data.resize(18, 0);
    appendBE16(data, uint16_t(regY));
    appendBE16(data, uint16_t(regX));
    data.push_back(0);
    data.push_back(depth);
    appendBE16(data, uint16_t(word24));
    appendBE16(data, uint16_t(word26));
    // Cuts as well as pads: with the default length of 22 the depth and both later words are
    // dropped again, so a caller that wants them must pass a length too.
    data.resize(length, 0);
    return data;
}

// Passing nullopt leaves the member without a BITD chunk, which is a different case from a chunk
// with no bytes in it.
TestMember bitmapMember(ByteList specific, std::optional<ByteList> bitd) {
    TestMember member{MemberType::bitmap, "Plaatje", std::nullopt, std::move(specific)};
    if (bitd) member.data.push_back({"BITD", *bitd});
    return member;
}

class BitmapLayouts : public ::testing::TestWithParam<FileShape> {};

// Runs once for each file shape, since the decoded result must not depend on how the container is
// laid out.
TEST_P(BitmapLayouts, DecodesOneAndEightBitPictures) {
    MovieBuilder builder(GetParam());
    // 4 x 2, 1 bit, rowBytes 2, stored uncompressed.
    builder.add(
        bitmapMember(bitmapData(2, 10, 20, 12, 24, false, 1, 0, 0, 22, 11, 22), ByteList{0xF0, 0, 0x0F, 0}));
    // 3 x 2, 8 bit, rowBytes 4, run-length: row 0 = 1 2 3 (pad 9), row 1 = 7 7 7 (pad 7).
    builder.add(
        bitmapMember(bitmapData(4, 0, 0, 2, 3, true, 8, 0, -100, 28), ByteList{0x03, 1, 2, 3, 9, 0xFD, 7}));
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    CastLib& cast = *movie->castLibs[0];

    DecodedBitmap* oneBit = decodeBitmap(cast, cast.members[0]);
    ASSERT_TRUE(oneBit);
    EXPECT_EQ(oneBit->width, 4);
    EXPECT_EQ(oneBit->height, 2);
    EXPECT_EQ(oneBit->bitDepth, 1);
    EXPECT_EQ(oneBit->rowBytes, 2);
    EXPECT_EQ(oneBit->left, 20);
    EXPECT_EQ(oneBit->top, 10);
    // The registration point is stored in the rectangle's coordinates and decoded relative to its
    // top left corner: 22 - 20 = 2 across and 11 - 10 = 1 down.
    EXPECT_EQ(oneBit->regX, 2);
    EXPECT_EQ(oneBit->regY, 1);
    // Each bit becomes a whole byte, 0xFF for a set bit. Row 0 reads the top four bits of 0xF0 and
    // row 1 those of 0x0F, while the padding up to rowBytes is dropped.
    EXPECT_EQ(oneBit->pixels, (ByteList{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    ASSERT_TRUE(oneBit->name);
    EXPECT_EQ(*oneBit->name, "Plaatje");

    // The rows need 4 * 2 = 8 bytes and the chunk has 7, so it is unpacked: 0x03 copies 1 2 3 9
    // and 0xFD repeats 7 four times. The fourth byte of each row is padding and must not reach the
    // pixels.
    DecodedBitmap* eightBit = decodeBitmap(cast, cast.members[1]);
    ASSERT_TRUE(eightBit);
    EXPECT_EQ(eightBit->bitDepth, 8);
    EXPECT_EQ(eightBit->paletteId, -101);  // stored one higher
    EXPECT_EQ(eightBit->pixels, (ByteList{1, 2, 3, 7, 7, 7}));

    EXPECT_EQ(decodeBitmap(cast, cast.members[1]), eightBit) << "decoded once, then cached";
}

INSTANTIATE_TEST_SUITE_P(AllShapes, BitmapLayouts, ::testing::ValuesIn(allFileShapes()),
                         [](const auto& test) { return testing::describe(test.param); });

// Without bit 15, or with too few bytes, the depth falls back to 1 and both palette fields to 0.
// From 28 bytes on, word24 is the palette library and word26 the id. With 26 or 27 bytes an older
// file has the id in word24 and no library, while a newer file gets the fallback. Ids of zero or
// below are lowered by one, so -100 reads as -101; positive ids stay as stored.
TEST(Bitmap, HeaderVariants) {
    struct Case {
        const char* what;
        ByteList data;
        bool olderLayout;
        int32_t depth, paletteCastLib, paletteId;
    } cases[] = {
        {"no extended header: 1 bit", bitmapData(2, 0, 0, 1, 1, false, 8, 3, 4, 28), false, 1, 0, 0},
        {"extended, 28 bytes", bitmapData(2, 0, 0, 1, 1, true, 8, 3, 4, 28), false, 8, 3, 4},
        {"extended, 28 bytes, older file", bitmapData(2, 0, 0, 1, 1, true, 8, 3, 4, 28), true, 8, 3, 4},
        {"extended, 26 bytes, older file", bitmapData(2, 0, 0, 1, 1, true, 8, -100, 0, 26), true, 8, 0, -101},
        {"built-in id stored one higher", bitmapData(2, 0, 0, 1, 1, true, 8, 3, -101, 28), false, 8, 3, -102},
        {"stored 0 is the system palette", bitmapData(2, 0, 0, 1, 1, true, 8, 0, 0, 26), true, 8, 0, -1},
        {"extended, 27 bytes, older file", bitmapData(2, 0, 0, 1, 1, true, 4, 5, 0, 27), true, 4, 0, 5},
        {"extended, 26 bytes, newer file", bitmapData(2, 0, 0, 1, 1, true, 8, 5, 0, 26), false, 1, 0, 0},
        {"extended, 24 bytes", bitmapData(2, 0, 0, 1, 1, true, 8, 5, 0, 24), true, 1, 0, 0},
        {"palette library is unsigned", bitmapData(2, 0, 0, 1, 1, true, 8, -1, 2, 28), false, 8, 0xFFFF, 2},
    };
    for (const Case& c : cases) {
        auto header = readBitmapHeader(c.data, c.olderLayout);
        ASSERT_TRUE(header) << c.what;
        EXPECT_EQ(header->bitDepth, c.depth) << c.what;
        EXPECT_EQ(header->paletteCastLib, c.paletteCastLib) << c.what;
        EXPECT_EQ(header->paletteId, c.paletteId) << c.what;
    }
    // 22 bytes, up to the end of the registration point, is the least a header can have; 21 gives
    // no header at all.
    EXPECT_FALSE(readBitmapHeader(ByteList(21, 0), false));
    // Only the low 12 bits count as the row size: 0x7ABC & 0x0FFF = 0xABC.
    EXPECT_EQ(readBitmapHeader(bitmapData(0x7ABC, 0, 0, 1, 1), false)->rowBytes, 0xABC)
        << "bits 12-14 ignored";
}

// A depth other than 1 or 8, as in the first two cases, still yields a bitmap of the right size,
// filled with zeros whatever the chunk holds. A rectangle that is empty, inverted or too large
// becomes 0 x 0 with a single zero byte, so pixels is not empty even then. The last case would
// need 64000 * 64000 bytes, about 4 billion.
TEST(Bitmap, BlankAndEmptyPictures) {
    struct Case {
        const char* what;
        TestMember member;
        int32_t width, height;
        size_t pixelBytes;
    } cases[] = {
        {"4 bits: blank at its size",
         bitmapMember(bitmapData(2, 0, 0, 3, 4, true, 4, 0, 0, 28), ByteList(6, 0xAB)), 4, 3, 12},
        {"32 bits: blank at its size",
         bitmapMember(bitmapData(16, 0, 0, 2, 4, true, 32, 0, 0, 28), ByteList(32, 1)), 4, 2, 8},
        {"no BITD: zeros", bitmapMember(bitmapData(4, 0, 0, 2, 4, true, 8, 0, 0, 28), std::nullopt), 4, 2, 8},
        {"width 0", bitmapMember(bitmapData(2, 0, 5, 3, 5), ByteList(6, 0xFF)), 0, 0, 1},
        {"negative height", bitmapMember(bitmapData(2, 5, 0, 3, 5), ByteList(6, 0xFF)), 0, 0, 1},
        {"beyond any real picture",
         bitmapMember(bitmapData(4095, -32000, -32000, 32000, 32000, true, 8, 0, 0, 28), std::nullopt), 0, 0,
         1},
    };
    for (const Case& c : cases) {
        // A new movie for each case keeps the member under test at index 0, with no bitmap decoded
        // earlier.
        MovieBuilder builder({});
        builder.add(c.member);
        auto movie = builder.load();
        ASSERT_TRUE(movie);
        CastLib& cast = *movie->castLibs[0];
        DecodedBitmap* bitmap = decodeBitmap(cast, cast.members[0]);
        ASSERT_TRUE(bitmap) << c.what;
        EXPECT_EQ(bitmap->width, c.width) << c.what;
        EXPECT_EQ(bitmap->height, c.height) << c.what;
        EXPECT_EQ(bitmap->pixels, ByteList(c.pixelBytes, 0)) << c.what;
    }
}

// The field member carries a header that would parse as a bitmap, so its type alone must stop the
// decoding. The second member has the right type but is one byte short of a header.
TEST(Bitmap, NothingForOtherMembersOrShortHeaders) {
    MovieBuilder builder({});
    builder.add({MemberType::field, "Tekst", std::nullopt, bitmapData(2, 0, 0, 1, 1)});
    builder.add(bitmapMember(ByteList(21, 0), ByteList(2, 0)));
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    CastLib& cast = *movie->castLibs[0];
    EXPECT_FALSE(decodeBitmap(cast, cast.members[0]));
    EXPECT_FALSE(decodeBitmap(cast, cast.members[1]));
}

TEST(Bitmap, RowsWiderThanTheirStorageReadOnIntoTheNextRow) {
    // 8 bits, width 3 but rowBytes 2: row 0 takes bytes 0-2, row 1 bytes 2-3 and a zero past the end.
    MovieBuilder builder({});
    // Two rows of two bytes match the four given, so the payload is taken as stored and not
    // unpacked.
    builder.add(bitmapMember(bitmapData(2, 0, 0, 2, 3, true, 8, 0, 0, 28), ByteList{1, 2, 3, 4}));
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    CastLib& cast = *movie->castLibs[0];
    EXPECT_EQ(decodeBitmap(cast, cast.members[0])->pixels, (ByteList{1, 2, 3, 3, 4, 0}));
}

// Packs the three bytes of an entry as 0xRRGGBB. The index is not checked and must be below 256.
uint32_t colorAt(const PaletteTable& table, size_t index) {
    return uint32_t(table[3 * index]) << 16 | uint32_t(table[3 * index + 1]) << 8 | table[3 * index + 2];
}

// Entries 0 to 214 count down a 6 x 6 x 6 cube with blue fastest, in steps of 0x33: 43 = 36 + 6 +
// 1 is one step down in each component, 0xCCCCCC. Then come ten entries each of red, green, blue
// and grey, running from 0xEE to 0x11. Black, which would be the last cube colour, sits at 255
// instead.
TEST(Palette, SystemPaletteFollowsItsRule) {
    const PaletteTable& palette = systemPalette();
    struct Case {
        size_t index;
        uint32_t color;
    } cases[] = {{0, 0xFFFFFF},   {1, 0xFFFFCC},   {5, 0xFFFF00},   {6, 0xFFCCFF},   {36, 0xCCFFFF},
                 {43, 0xCCCCCC},  {214, 0x000033}, {215, 0xEE0000}, {224, 0x110000}, {225, 0x00EE00},
                 {235, 0x0000EE}, {244, 0x000011}, {245, 0xEEEEEE}, {254, 0x111111}, {255, 0x000000}};
    for (const Case& c : cases)
        EXPECT_EQ(colorAt(palette, c.index), c.color) << c.index;
}

TEST(Palette, WindowsPalettesAndTheirDifferences) {
    struct Case {
        size_t index;
        uint32_t windows, alternative;
    } cases[] = {{0, 0xFFFFFF, 0xFFFFFF},   {8, 0xA0A0A4, 0xA0A0A4},   {66, 0xD408FF, 0xD408FF},
                 {166, 0x336E33, 0x336E33}, {239, 0x222230, 0x222230}, {245, 0xF0F0F0, 0xF0F0F0},
                 {246, 0xA4C8F0, 0xA6C8F0}, {247, 0xC0DCC0, 0xC0DCC0}, {248, 0xC0C0C0, 0xC0C0C0},
                 {249, 0x00BFBF, 0x008080}, {250, 0xBF00BF, 0x800080}, {251, 0x0000BF, 0x000080},
                 {252, 0xBFBF00, 0x808000}, {253, 0x00BF00, 0x008000}, {254, 0xBF0000, 0x800000},
                 {255, 0x000000, 0x000000}};
    for (const Case& c : cases) {
        EXPECT_EQ(colorAt(windowsPalette(), c.index), c.windows) << c.index;
        EXPECT_EQ(colorAt(windowsPaletteAlt(), c.index), c.alternative) << c.index;
    }
    // The samples above already hold seven differing entries, 246 and 249 to 254, so a total of
    // seven proves that the unsampled entries agree between the two tables.
    int differing = 0;
    for (size_t i = 0; i < 256; ++i)
        differing += colorAt(windowsPalette(), i) != colorAt(windowsPaletteAlt(), i);
    EXPECT_EQ(differing, 7);
}

// Addresses are compared, not colours, so each accessor has to return the same table object on
// every call. Ids without a table of their own, among them 0 and -100, fall back to the system
// palette.
TEST(Palette, IdsSelectBuiltInPalettes) {
    struct Case {
        int32_t id;
        const PaletteTable* palette;
    } cases[] = {{-101, &windowsPalette()}, {-102, &windowsPaletteAlt()}, {-1, &systemPalette()},
                 {-3, &systemPalette()},    {0, &systemPalette()},        {-100, &systemPalette()},
                 {-103, &systemPalette()}};
    for (const Case& c : cases)
        EXPECT_EQ(&builtInPalette(c.id), c.palette) << c.id;

    // A movie's default palette uses the same shift as a bitmap header: zero and negative values
    // go down by one, positive member numbers stay.
    struct DefaultCase {
        int32_t stored, id;
    } defaults[] = {{-100, -101}, {-101, -102}, {0, -1}, {-2, -3}, {1, 1}, {17, 17}};
    for (const DefaultCase& c : defaults)
        EXPECT_EQ(defaultPaletteLookupId(c.stored), c.id) << c.stored;
    EXPECT_EQ(&builtInPalette(defaultPaletteLookupId(-100)), &windowsPalette());
}

// Entry k holds base + k, base + k + 1 and base + k + 2, wrapping at 256, each in the high byte of
// a 16-bit word. The low byte 0x5A must not show up in a loaded palette, so reading the wrong half
// is noticed.
ByteList clutPayload(size_t entries, uint8_t base) {
    ByteList payload;
    for (size_t k = 0; k < entries; ++k) {
        for (size_t component = 0; component < 3; ++component)
            appendBE16(payload, uint16_t((uint8_t(base + k + component) << 8) | 0x5A));
    }
    return payload;
}

TEST(Palette, MemberPaletteComesFromItsClut) {
    for (const FileShape& shape : allFileShapes()) {
        MovieBuilder builder(shape);
        TestMember full{MemberType::palette, "Vol"};
        full.data.push_back({"CLUT", clutPayload(256, 0)});
        TestMember partial{MemberType::palette, "Half"};
        ByteList half = clutPayload(128, 100);
        half.insert(half.end(), {1, 2});  // 770 bytes: 128 entries and a stray pair
        partial.data.push_back({"CLUT", half});
        builder.add(full);
        builder.add(partial);
        builder.add({MemberType::palette, "Zonder"});
        builder.add({MemberType::bitmap, "Geen palet"});
        auto movie = builder.load();
        ASSERT_TRUE(movie);
        CastLib& cast = *movie->castLibs[0];

        ASSERT_TRUE(loadMemberPalette(cast, cast.members[0]));
        EXPECT_TRUE(cast.members[0].paletteLoaded);
        EXPECT_EQ(colorAt(*cast.members[0].palette, 0), 0x000102u);
        // Entry 255 with base 0 is 255, 256, 257, which wrap to FF 00 01.
        EXPECT_EQ(colorAt(*cast.members[0].palette, 255), 0xFF0001u);

        // The rest of a short palette keeps what it held.
        CastMember& member = cast.members[1];
        // Filling the table beforehand shows which entries the load writes: 0 to 127 come from the
        // chunk, and 128 onward must keep 0xEE, untouched by the stray pair.
        member.palette = std::make_unique<PaletteTable>();
        member.palette->fill(0xEE);
        ASSERT_TRUE(loadMemberPalette(cast, member));
        EXPECT_EQ(colorAt(*member.palette, 127), uint32_t(227) << 16 | 228 << 8 | 229);
        EXPECT_EQ(colorAt(*member.palette, 128), 0xEEEEEEu);
        EXPECT_TRUE(loadMemberPalette(cast, member)) << "loaded once, then kept";

        // A palette member without a CLUT fails and stays marked as not loaded; a member of
        // another type fails as well.
        EXPECT_FALSE(loadMemberPalette(cast, cast.members[2]));
        EXPECT_FALSE(cast.members[2].paletteLoaded);
        EXPECT_FALSE(loadMemberPalette(cast, cast.members[3]));
    }
}

}  // namespace
}  // namespace tovrank

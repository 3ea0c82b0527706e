/*
 * Builds Cinepak frames byte by byte, decodes them into a small RGB picture and checks the
 * resulting pixels. A frame goes from the byte builders through Picture::decode, which hands the
 * decoder the pixel buffer together with the codebooks. Both outlive a call, so decoding several
 * frames with one Picture shows what carries over, and the order of those calls matters. The early
 * tests fix colour conversion, block layout and codebook rules. The later ones feed cut, oversized
 * and randomly damaged frames, where the point is that the decoder stays inside its buffers.
 */
#include "video/Cinepak.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "video/VideoBytes.h"

namespace tovrank {
namespace {

using namespace testing;
using Rgb = std::array<uint8_t, 3>;

// The 0x2x ids load codebooks and the 0x3x ids carry the block data that draws with them, so a
// chunk list puts the books first. The last value is no id but the marker byte for undrawn pixels;
// tests that look for it draw other levels.
constexpr uint8_t v4FullColour = 0x20;
constexpr uint8_t v1FullColour = 0x22;
constexpr uint8_t v4FullGrey = 0x24;
constexpr uint8_t v1FullGrey = 0x26;
constexpr uint8_t v1SelectiveGrey = 0x27;
constexpr uint8_t blocksV1OrV4 = 0x30;
constexpr uint8_t blocksSkippedOrCoded = 0x31;
constexpr uint8_t blocksAllV1 = 0x32;
constexpr uint8_t untouched = 0x77;

Rgb grey(uint8_t level) {
    return {level, level, level};
}

// A picture filled with a marker value, so that untouched pixels stand out.
struct Picture {
    int32_t width;
    int32_t height;
    // Three bytes per pixel in red, green, blue order, rows from the top without padding.
    std::vector<uint8_t> pixels;
    // Starts zeroed and is kept between decode calls, which the tests of inherited books depend
    // on.
    CinepakCodebooks books{};

    Picture(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 3, untouched) {}
    void decode(const ByteList& frame) { decodeCinepakFrame(frame, {pixels, width, height}, books); }
    Rgb at(int32_t x, int32_t y) const {
        // Unchecked, so x and y must lie inside the picture. In a 4 x 4 picture, (3, 3) gives (3 *
        // 4 + 3) * 3 = 45, the last three of the 48 bytes.
        const size_t offset = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return {pixels[offset], pixels[offset + 1], pixels[offset + 2]};
    }
};

// A grey V1 book whose entry k has all four pixels at levels[k].
ByteList flatGreyBook(uint8_t chunkId, std::initializer_list<uint8_t> levels) {
    ByteList data;
    // A grey entry is four brightness bytes, so levels {1, 2, 3} give 12 data bytes. The layout is
    // the same for V4 books, which is why the id is a parameter.
    for (uint8_t level : levels)
        data.insert(data.end(), 4, level);
    return cinepakChunk(chunkId, data);
}

// The bounds run top, left, bottom, right, so {0, 0, 4, 12} is 12 wide and 4 high. The frame
// header claims the strip's right and bottom as its size, whatever the size of the picture decoded
// into.
ByteList oneStripFrame(uint8_t flags, StripBounds bounds, std::initializer_list<ByteList> chunks) {
    return cinepakFrame(flags, bounds.right, bounds.bottom, {cinepakStrip(bounds, chunks)});
}

// The expected values follow red = y + 2v, green = y - u/2 - v and blue = y + 2u, each clamped to
// 0..255. For {50, 3, -2} that is 46, 50 - 1 + 2 = 51 and 56.
TEST(CinepakColor, ConvertsYuvWithTruncatedHalfU) {
    struct Case {
        int y, u, v;
        Rgb expected;
    } cases[] = {
        {100, -128, 127, {255, 37, 0}},  // 354 and -156 clamped
        {0, 0, 0, {0, 0, 0}},
        {50, 3, -2, {46, 51, 56}},
        {50, -3, 0, {50, 51, 44}},  // -3 / 2 truncates to -1, not -2
        {255, 127, 127, {255, 65, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cinepakColor(c.y, c.u, c.v), c.expected) << c.y << " " << c.u << " " << c.v;
}

TEST(CinepakFrame, GreyV1EntryFillsTwoByTwoSquares) {
    Picture picture(4, 4);
    picture.decode(oneStripFrame(
        0, {0, 0, 4, 4}, {cinepakChunk(v1FullGrey, {10, 20, 30, 40}), cinepakChunk(blocksAllV1, {0})}));
    const uint8_t expected[4][4] = {{10, 10, 20, 20}, {10, 10, 20, 20}, {30, 30, 40, 40}, {30, 30, 40, 40}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(picture.at(x, y), grey(expected[y][x])) << x << "," << y;
}

// A colour entry is four brightness bytes followed by signed U and V, here -128 and 127. The book
// must already hold RGB after loading: byte 3 is the second pixel's red, 255, and not a raw
// brightness of 100.
TEST(CinepakFrame, ColourEntriesAreConvertedWhenLoaded) {
    Picture picture(4, 4);
    picture.decode(oneStripFrame(
        0, {0, 0, 4, 4},
        {cinepakChunk(v1FullColour, {100, 100, 100, 100, 0x80, 0x7F}), cinepakChunk(blocksAllV1, {0})}));
    EXPECT_EQ(picture.at(0, 0), (Rgb{255, 37, 0}));
    EXPECT_EQ(picture.at(3, 3), (Rgb{255, 37, 0}));
    EXPECT_EQ(picture.books[0].v1[0][3], 255);
}

TEST(CinepakFrame, V4BlockShowsOneEntryPerQuarter) {
    Picture picture(4, 4);
    ByteList book;
    for (uint8_t level = 1; level <= 16; ++level)
        book.push_back(level);
    // The data opens with 32 flag bits, highest first; the set top bit makes the first block V4,
    // so four indexes follow. They fill the quarters top left, top right, bottom left, bottom
    // right, one entry pixel per picture pixel.
    picture.decode(oneStripFrame(
        0, {0, 0, 4, 4},
        {cinepakChunk(v4FullGrey, book), cinepakChunk(blocksV1OrV4, {0x80, 0, 0, 0, 0, 1, 2, 3})}));
    const uint8_t expected[4][4] = {{1, 2, 5, 6}, {3, 4, 7, 8}, {9, 10, 13, 14}, {11, 12, 15, 16}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(picture.at(x, y), grey(expected[y][x])) << x << "," << y;
}

// A selective book starts with a 32-bit mask, highest bit for entry 0, and holds data for the
// flagged entries alone. 0xA0 is binary 1010 0000, so the first four data bytes go to entry 0 and
// the next four to entry 2, while entry 1 keeps its 2.
TEST(CinepakFrame, SelectiveBookReplacesOnlyFlaggedEntries) {
    struct Case {
        ByteList selectiveData;
        uint8_t expected[3];
    } cases[] = {
        {{0x80, 0, 0, 0, 9, 9, 9, 9}, {9, 2, 3}},
        {{0x40, 0, 0, 0, 9, 9, 9, 9}, {1, 9, 3}},
        {{0xA0, 0, 0, 0, 9, 9, 9, 9, 8, 8, 8, 8}, {9, 2, 8}},
        {{0x00, 0, 0, 0}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Picture picture(12, 4);
        picture.decode(oneStripFrame(
            0, {0, 0, 4, 12},
            {flatGreyBook(v1FullGrey, {1, 2, 3}), cinepakChunk(v1SelectiveGrey, c.selectiveData),
             cinepakChunk(blocksAllV1, {0, 1, 2})}));
        for (int entry = 0; entry < 3; ++entry)
            EXPECT_EQ(picture.at(4 * entry, 0), grey(c.expected[entry])) << entry;
    }
}

// Each block takes one bit for coded or skipped, and a coded block takes a second for V4 or V1.
// 0xE0 starts 1, 1, 1, 0: the left block is coded as V4 and the right as V1, so four indexes and
// then one follow the flag word. A skipped block uses one bit and no index, which shifts the bits
// of later blocks.
TEST(CinepakFrame, InterBlocksReadSkipAndKindFromOneBitStream) {
    struct Case {
        const char* name;
        ByteList blockData;
        uint8_t left;
        uint8_t right;
    } cases[] = {
        {"coded V1, skipped", {0x80, 0, 0, 0, 0}, 50, untouched},
        {"coded V4, skipped", {0xC0, 0, 0, 0, 0, 0, 0, 0}, 60, untouched},
        {"skipped, coded V1", {0x40, 0, 0, 0, 0}, untouched, 50},
        {"coded V1 twice", {0xA0, 0, 0, 0, 0, 0}, 50, 50},
        {"coded V4 then V1", {0xE0, 0, 0, 0, 0, 0, 0, 0, 0}, 60, 50},
    };
    for (const Case& c : cases) {
        Picture picture(8, 4);
        picture.decode(oneStripFrame(0, {0, 0, 4, 8},
                                     {flatGreyBook(v1FullGrey, {50}), flatGreyBook(v4FullGrey, {60}),
                                      cinepakChunk(blocksSkippedOrCoded, c.blockData)}));
        EXPECT_EQ(picture.at(0, 0), grey(c.left)) << c.name;
        EXPECT_EQ(picture.at(7, 3), grey(c.right)) << c.name;
    }
}

TEST(CinepakFrame, StripsInheritBooksUnlessTheFrameFlagSaysOtherwise) {
    Picture picture(4, 8);
    const auto frame = [](uint8_t flags, std::initializer_list<ByteList> upper,
                          std::initializer_list<ByteList> lower) {
        return cinepakFrame(flags, 4, 8,
                            {cinepakStrip({0, 0, 4, 4}, upper), cinepakStrip({4, 0, 8, 4}, lower)});
    };
    const ByteList draw = cinepakChunk(blocksAllV1, {0});

    picture.decode(frame(1, {flatGreyBook(v1FullGrey, {10}), draw}, {flatGreyBook(v1FullGrey, {20}), draw}));
    EXPECT_EQ(picture.at(0, 0), grey(10));
    EXPECT_EQ(picture.at(0, 4), grey(20));

    // Flag set: the lower strip keeps the book it had at the end of the previous frame.
    picture.decode(frame(1, {flatGreyBook(v1FullGrey, {30}), draw}, {draw}));
    EXPECT_EQ(picture.at(0, 0), grey(30));
    EXPECT_EQ(picture.at(0, 4), grey(20));

    // Flag clear: the lower strip starts with a copy of the upper strip's books.
    picture.decode(frame(0, {flatGreyBook(v1FullGrey, {40}), draw}, {draw}));
    EXPECT_EQ(picture.at(0, 4), grey(40));

    // The copy comes before the lower strip's own chunks, and changing it leaves the upper book alone.
    picture.decode(frame(0, {flatGreyBook(v1FullGrey, {50}), draw}, {flatGreyBook(v1FullGrey, {70}), draw}));
    EXPECT_EQ(picture.at(0, 4), grey(70));
    // Neither strip loads a book here, so the pixels show what each one kept from the frame
    // before: 50 above and 70 below.
    picture.decode(frame(1, {draw}, {draw}));
    EXPECT_EQ(picture.at(0, 0), grey(50));
    EXPECT_EQ(picture.at(0, 4), grey(70));
}

TEST(CinepakFrame, StripWithTopZeroContinuesBelowThePreviousStrip) {
    Picture picture(4, 12);
    const ByteList draw = cinepakChunk(blocksAllV1, {0});
    picture.decode(cinepakFrame(0, 4, 12,
                                {cinepakStrip({0, 0, 4, 4}, {flatGreyBook(v1FullGrey, {10}), draw}),
                                 cinepakStrip({0, 0, 4, 4}, {flatGreyBook(v1FullGrey, {20}), draw}),
                                 cinepakStrip({0, 0, 4, 4}, {flatGreyBook(v1FullGrey, {30}), draw})}));
    EXPECT_EQ(picture.at(0, 3), grey(10));
    EXPECT_EQ(picture.at(0, 4), grey(20));
    EXPECT_EQ(picture.at(0, 11), grey(30));
}

TEST(CinepakFrame, BlocksPastTheRightEdgeAreReadButNotDrawn) {
    Picture picture(162, 8);
    // A width of 162 needs 41 blocks per row, since 40 cover just 160 pixels. The last block would
    // span 160 to 163, so even its two columns inside the picture stay undrawn.
    ByteList indexes(41, 0);
    indexes.insert(indexes.end(), 41, 1);  // the second row of blocks uses entry 1
    picture.decode(oneStripFrame(0, {0, 0, 8, 162},
                                 {flatGreyBook(v1FullGrey, {10, 20}), cinepakChunk(blocksAllV1, indexes)}));
    EXPECT_EQ(picture.at(159, 0), grey(10));
    EXPECT_EQ(picture.at(159, 4), grey(20));
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(picture.at(160, y), grey(untouched)) << y;
        EXPECT_EQ(picture.at(161, y), grey(untouched)) << y;
    }
}

TEST(CinepakFrame, StripsAfterTheThirtySecondAreIgnored) {
    constexpr int strips = 33;
    Picture picture(4, 4 * strips);
    ByteList body;
    for (int strip = 0; strip < strips; ++strip)
        appendBytes(body, cinepakStrip({0, 0, 4, 4}, {flatGreyBook(v1FullGrey, {uint8_t(strip + 1)}),
                                                      cinepakChunk(blocksAllV1, {0})}));
    // The strips are appended after the header is built, so its size field still says 10. The
    // expected picture therefore needs a decoder that goes by the bytes it is given and not by
    // that field.
    ByteList frame = cinepakFrame(0, 4, 4 * strips, {});
    // Low byte of the strip count, which fills bytes 8 and 9 of the frame header.
    frame[9] = strips;
    appendBytes(frame, body);
    picture.decode(frame);
    EXPECT_EQ(picture.at(0, 4 * 31), grey(32));
    EXPECT_EQ(picture.at(0, 4 * 32), grey(untouched));
}

TEST(CinepakFrame, EmptyOrShortFramesChangeNothing) {
    const ByteList cases[] = {
        {},
        {0, 0, 0, 10, 0, 4, 0, 4, 0},              // one byte short of a header
        cinepakFrame(0, 4, 4, {}),                 // no strips
        {0, 0, 0, 22, 0, 4, 0, 4, 0, 1, 0x10, 0},  // a strip header cut short
    };
    for (const ByteList& frame : cases) {
        Picture picture(4, 4);
        picture.decode(frame);
        EXPECT_EQ(picture.pixels, std::vector<uint8_t>(48, untouched));
    }
}

// Every one of these must end quietly without touching memory outside the picture (checked by the
// sanitizer build) or leaving the picture's area.
TEST(CinepakFrame, HostileFramesStayInsideThePicture) {
    const ByteList book = flatGreyBook(v1FullGrey, {10, 20});
    ByteList hugeStripCount =
        oneStripFrame(0, {0, 0, 8, 8}, {book, cinepakChunk(blocksAllV1, ByteList(8, 1))});
    // The count now claims 65535 strips while the data holds one.
    hugeStripCount[8] = hugeStripCount[9] = 0xFF;
    ByteList stripPastTheFrame = oneStripFrame(0, {0, 0, 8, 8}, {book});
    // Bytes 11 to 13 are the size of the first strip, which starts right after the 10-byte frame
    // header.
    stripPastTheFrame[11] = stripPastTheFrame[12] = stripPastTheFrame[13] = 0xFF;
    ByteList tinyStrip = oneStripFrame(0, {0, 0, 8, 8}, {book});
    // A strip size of 5 is less than the strip's own 12-byte header, so subtracting the header
    // from it would go below zero.
    tinyStrip[13] = 5;
    ByteList hugeChunk = oneStripFrame(0, {0, 0, 8, 8}, {book, cinepakChunk(blocksAllV1, {1, 1})});
    // The first chunk starts at byte 22, after both headers, and its size is in bytes 23 to 25.
    hugeChunk[23] = hugeChunk[24] = hugeChunk[25] = 0xFF;
    ByteList tinyChunk = oneStripFrame(0, {0, 0, 8, 8}, {book});
    // Smaller than the 4-byte chunk header; a reader that stepped by this size would land inside
    // the chunk.
    tinyChunk[25] = 2;
    ByteList relativeStrips = cinepakFrame(0, 8, 8, {});
    // With top 0 each strip continues below the last, so 32 strips of 65535 rows push the running
    // position to 2,097,120.
    relativeStrips[9] = 32;
    for (int strip = 0; strip < 32; ++strip)
        appendBytes(relativeStrips,
                    cinepakStrip({0, 0, 0xFFFF, 0xFFFF}, {book, cinepakChunk(blocksAllV1, {1, 1, 1})}));

    const ByteList cases[] = {
        hugeStripCount,
        stripPastTheFrame,
        tinyStrip,
        hugeChunk,
        tinyChunk,
        relativeStrips,
        oneStripFrame(0, {0xFFF0, 0xFFF0, 0xFFFF, 0xFFFF},
                      {book, cinepakChunk(blocksAllV1, ByteList(64, 1))}),
        oneStripFrame(0, {0, 6, 8, 0xFFFF},
                      {book, cinepakChunk(blocksV1OrV4, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2})}),
        oneStripFrame(0, {0, 0, 8, 8}, {cinepakChunk(v1SelectiveGrey, {0xFF, 0xFF})}),
        oneStripFrame(0, {0, 0, 8, 8}, {cinepakChunk(blocksSkippedOrCoded, {0xFF, 0xFF, 0xFF})}),
    };
    for (const ByteList& frame : cases) {
        Picture picture(6, 6);  // smaller than the frames claim: the last blocks do not fit
        // The decoder gets just the first 108 bytes (6 * 6 * 3). The 64 behind them belong to the
        // same allocation, so a write slightly past the picture shows up here even without a
        // sanitizer.
        std::vector<uint8_t> guarded(picture.pixels.size() + 64, untouched);
        decodeCinepakFrame(frame, {std::span(guarded).first(picture.pixels.size()), 6, 6}, picture.books);
        for (size_t i = picture.pixels.size(); i < guarded.size(); ++i)
            ASSERT_EQ(guarded[i], untouched) << "written past the picture at " << i;
    }
}

// A 4 x 4 picture needs 48 bytes and the buffer has 10; nothing may be drawn, not even the pixels
// that would fit.
TEST(CinepakFrame, PictureBufferSmallerThanItsSizeIsLeftAlone) {
    std::vector<uint8_t> pixels(10, untouched);
    CinepakCodebooks books{};
    decodeCinepakFrame(
        oneStripFrame(0, {0, 0, 4, 4}, {flatGreyBook(v1FullGrey, {10}), cinepakChunk(blocksAllV1, {0})}),
        {pixels, 4, 4}, books);
    EXPECT_EQ(pixels, std::vector<uint8_t>(10, untouched));
}

TEST(CinepakFrame, RandomlyDamagedFramesDecodeWithoutFault) {
    ByteList book;
    for (int entry = 0; entry < 256; ++entry)
        book.insert(book.end(), {uint8_t(entry), uint8_t(entry), 1, 2, 0x10, 0xF0});
    const ByteList original = cinepakFrame(
        0, 32, 32,
        {cinepakStrip({0, 0, 16, 32}, {cinepakChunk(v4FullColour, book), cinepakChunk(v1FullColour, book),
                                       cinepakChunk(blocksV1OrV4, ByteList(200, 0xA5))}),
         cinepakStrip({0, 0, 16, 32}, {cinepakChunk(0x21, ByteList(100, 0x5A)),
                                       cinepakChunk(blocksSkippedOrCoded, ByteList(200, 0x3C))})});
    // The seed is fixed and the standard defines this generator's output, so a failing round can
    // be repeated. Picture and books live across the rounds, so a failure may depend on earlier
    // frames too.
    std::mt19937 random(20240611);
    Picture picture(32, 32);
    for (int round = 0; round < 3000; ++round) {
        ByteList damaged = original;
        const int changes = 1 + int(random() % 8);
        for (int change = 0; change < changes; ++change)
            damaged[random() % damaged.size()] = uint8_t(random());
        // The + 1 lets the length run from 0 to the full frame, so cuts can fall in the headers as
        // well as in the data.
        damaged.resize(random() % (damaged.size() + 1));
        picture.decode(damaged);
    }
    SUCCEED();
}

}  // namespace
}  // namespace tovrank

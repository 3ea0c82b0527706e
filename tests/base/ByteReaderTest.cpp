/*
 * Reads a five-byte array with ByteReader in both byte orders and past its end. A failed read
 * gives zero and clears ok(), so callers can read on and check once afterwards.
 */
#include "base/ByteReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tovrank {
namespace {

const std::vector<uint8_t> sample = {0x12, 0x34, 0x56, 0x78, 0x9A};

TEST(ByteReader, ReadsBothByteOrders) {
    ByteReader big(sample, Endian::Big);
    EXPECT_EQ(big.u16(), 0x1234);
    EXPECT_EQ(big.u16(), 0x5678);
    ByteReader little(sample, Endian::Little);
    EXPECT_EQ(little.u32(), 0x78563412u);
    EXPECT_EQ(little.u8(), 0x9A);
    EXPECT_TRUE(little.ok());
    // Without a byte order the reader is big-endian, so offset 3 gives 0x789A.
    EXPECT_EQ(ByteReader(sample).i16At(3), int16_t(0x789A));
}

TEST(ByteReader, ReadsPastTheEndGiveZeroAndFail) {
    struct Case {
        const char* what;
        std::function<uint64_t(ByteReader&)> read;
    };
    // The first three start at or near the end and run past it. The huge offset catches a check
    // written as offset + 4 <= size: size_t(-2) + 4 wraps to 2 and would pass.
    const Case cases[] = {
        {"u32 at 2", [](ByteReader& r) { return r.u32At(2); }},
        {"u16 at 4", [](ByteReader& r) { return r.u16At(4); }},
        {"u8 at 5", [](ByteReader& r) { return r.u8At(5); }},
        {"u32 at huge", [](ByteReader& r) { return r.u32At(size_t(-2)); }},
        {"sequential u32 after seek 3",
         [](ByteReader& r) {
             r.seek(3);
             return r.u32();
         }},
    };
    for (const Case& c : cases) {
        ByteReader reader(sample);
        EXPECT_EQ(c.read(reader), 0u) << c.what;
        EXPECT_FALSE(reader.ok()) << c.what;
    }
}

TEST(ByteReader, ClipsByteRangesAndSubReaders) {
    ByteReader reader(sample);
    EXPECT_EQ(reader.bytesAt(3, 10).size(), 2u);
    EXPECT_TRUE(reader.bytesAt(9, 1).empty());
    // Clipping by offset is not a failure, unlike the sequential bytes() call below, which returns
    // what is left and clears ok().
    EXPECT_TRUE(reader.ok());
    ByteReader part = reader.sub(1, 2);
    EXPECT_EQ(part.size(), 2u);
    EXPECT_EQ(part.u16(), 0x3456);
    // The sub-reader has its own end: the parent holds 0x78 at this place, but the part stops
    // after two bytes.
    EXPECT_EQ(part.u8(), 0);
    EXPECT_FALSE(part.ok());
    ByteReader tail(sample);
    tail.skip(4);
    EXPECT_EQ(tail.bytes(8).size(), 1u);
    EXPECT_FALSE(tail.ok());
}

TEST(ByteReader, FourCharacterCodes) {
    EXPECT_EQ(fourCC("VWCF"), 0x56574346u);
    EXPECT_EQ(fourCC("KEY*"), 0x4B45592Au);
    EXPECT_EQ(fourCCText(fourCC("CAS*")), "CAS*");
    // A byte of zero is shown as a question mark, so the text keeps its four characters.
    EXPECT_EQ(fourCCText(0x00414243u), "?ABC");
    // In a little-endian file the code is stored backwards; reading it in that order gives the
    // same number, so callers compare codes without regard to byte order.
    const std::vector<uint8_t> reversed = {'F', 'C', 'W', 'V'};
    EXPECT_EQ(ByteReader(reversed, Endian::Little).fourCC(), fourCC("VWCF"));
}

}  // namespace
}  // namespace tovrank

/*
 * Checks the parsing of the chunk container that holds a movie, and the configuration read from
 * it. The tests build containers in memory, in either byte order, parse them and then query the
 * resulting table by index, by type or by owner. Broken input is covered too: short files, wrong
 * magic, entries pointing outside the file, inflated counts and truncation at every length. The
 * last test opens a real movie from the fixtures.
 */
#include "moviefiles/ChunkFile.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/Files.h"
#include "moviefiles/MovieConfig.h"
#include "support/ContainerBuilder.h"
#include "support/Fixtures.h"

namespace tovrank {
namespace {

using testing::appendBE16;
using testing::ContainerBuilder;

// Writes the fields big-endian whatever the container's order. Offset 70 holds the default palette
// of the older layout, while 76 and 78 hold the palette library and palette of the newer one, so a
// test can tell from the values which layout was read.
std::vector<uint8_t> configPayload(size_t length, uint16_t version) {
    std::vector<uint8_t> payload(length, 0);
    auto put16 = [&](size_t at, uint16_t v) {
        // Fields that do not fit completely are skipped, which lets callers ask for short
        // payloads. At length 37 the version at 36 is left out, because its second byte would be
        // at 37.
        if (at + 1 < payload.size()) {
            payload[at] = uint8_t(v >> 8);
            payload[at + 1] = uint8_t(v);
        }
    };
    put16(4, 0);     // top
    put16(6, 0);     // left
    put16(8, 480);   // bottom
    put16(10, 640);  // right
    put16(12, 1);    // first member
    put16(26, 255);  // stage colour
    put16(36, version);
    put16(54, 12);  // tempo
    put16(70, uint16_t(-101));
    put16(76, 2);
    put16(78, 7);
    return payload;
}

// The chunks take consecutive indices from firstUserIndex: VWCF, CAS*, then the two BITD chunks.
ContainerBuilder sampleMovie(bool little) {
    ContainerBuilder builder(little);
    uint32_t config = builder.add("VWCF", configPayload(100, 0x45D));
    uint32_t cast = builder.add("CAS*", {0, 0, 0, 5});
    uint32_t first = builder.add("BITD", {1, 2, 3});
    uint32_t second = builder.add("BITD", {4, 5});
    builder.key(config, 1024, "VWCF");
    builder.key(cast, 1024, "CAS*");
    // The keys for owner 7 go in against chunk order, so that a lookup by owner and a lookup by
    // type give different answers.
    builder.key(second, 7, "BITD");
    builder.key(first, 7, "BITD");
    return builder;
}

std::unique_ptr<ChunkFile> parse(const std::vector<uint8_t>& bytes) {
    return parseChunkFile("test", bytes);
}

// The two files differ in the order of their container fields, but the parsed tables must match
// entry by entry, including offsets and the key order that lookups rely on.
TEST(ChunkFile, BothByteOrdersGiveIdenticalTables) {
    auto big = parse(sampleMovie(false).build());
    auto little = parse(sampleMovie(true).build());
    ASSERT_TRUE(big && little);
    EXPECT_FALSE(big->littleEndian);
    EXPECT_TRUE(little->littleEndian);
    EXPECT_EQ(big->formType, fourCC("MV93"));
    EXPECT_EQ(little->formType, fourCC("MV93"));
    ASSERT_EQ(big->chunkCount(), little->chunkCount());
    for (int i = 0; i < big->chunkCount(); ++i) {
        EXPECT_EQ(big->chunks[size_t(i)].fourCC, little->chunks[size_t(i)].fourCC) << i;
        EXPECT_EQ(big->chunks[size_t(i)].length, little->chunks[size_t(i)].length) << i;
        EXPECT_EQ(big->chunks[size_t(i)].offset, little->chunks[size_t(i)].offset) << i;
    }
    ASSERT_EQ(big->keys.size(), little->keys.size());
    for (size_t k = 0; k < big->keys.size(); ++k) {
        EXPECT_EQ(big->keys[k].chunkIndex, little->keys[k].chunkIndex);
        EXPECT_EQ(big->keys[k].ownerId, little->keys[k].ownerId);
        EXPECT_EQ(big->keys[k].fourCC, little->keys[k].fourCC);
    }
    EXPECT_EQ(big->fileVersion, 0x45Du);
    EXPECT_EQ(little->fileVersion, 0x45Du);
    // Version 0x45D counts as the older layout, whereas 0x700 in a later test does not.
    EXPECT_TRUE(big->usesOlderLayout());
}

TEST(ChunkFile, LookupsFollowTableOrder) {
    auto file = parse(sampleMovie(false).build());
    ASSERT_TRUE(file);
    // The first BITD is the third chunk added, hence firstUserIndex + 2.
    const int firstBitmap = int(ContainerBuilder::firstUserIndex) + 2;
    EXPECT_EQ(findChunkByType(*file, fourCC("BITD")), firstBitmap);
    EXPECT_EQ(findChunkByType(*file, fourCC("STXT")), -1);
    // Two keys with the same owner and type: the first in key-table order wins.
    EXPECT_EQ(findOwnedChunk(*file, 7, fourCC("BITD")), firstBitmap + 1);
    EXPECT_EQ(findOwnedChunk(*file, 8, fourCC("BITD")), -1);
    // Owner 8 has no keys, so the search falls back to the first chunk of that type in the file;
    // it gives -1 only if the type is missing altogether.
    EXPECT_EQ(findOwnedChunkOrFirst(*file, 8, fourCC("BITD")), firstBitmap);
    EXPECT_EQ(findOwnedChunkOrFirst(*file, 8, fourCC("Lscr")), -1);

    Bytes payload = chunkPayload(*file, firstBitmap);
    ASSERT_EQ(payload.size(), 3u);
    EXPECT_EQ(payload[0], 1);
    EXPECT_EQ(payload[2], 3);
    // An index just below, just past or far outside the table gives an empty payload instead of a
    // read out of bounds.
    for (int bad : {-1, file->chunkCount(), 1 << 30})
        EXPECT_TRUE(chunkPayload(*file, bad).empty()) << bad;
}

// Without keys a lookup by owner finds nothing, and only the variant that falls back to the type
// still reaches the cast table. The version is read all the same.
TEST(ChunkFile, FileWithoutKeyTableOpens) {
    ContainerBuilder builder;
    builder.add("VWCF", configPayload(60, 0x700));
    builder.add("CAS*", {0, 0, 0, 4});
    builder.withKeyTable(false);
    auto file = parse(builder.build());
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->keys.empty());
    EXPECT_EQ(findOwnedChunk(*file, 1024, fourCC("CAS*")), -1);
    EXPECT_EQ(findOwnedChunkOrFirst(*file, 1024, fourCC("CAS*")), int(ContainerBuilder::firstUserIndex) + 1);
    EXPECT_EQ(file->fileVersion, 0x700u);
    EXPECT_FALSE(file->usesOlderLayout());
}

// The version is the word at 36 and 37, so 38 bytes is the shortest configuration that has one.
// Anything shorter leaves fileVersion at 0, and the file still opens.
TEST(ChunkFile, ConfigurationVersionNeedsThirtyEightBytes) {
    struct Case {
        size_t length;
        uint32_t expected;
    };
    for (Case c : {Case{37, 0}, Case{38, 0x4C0}, Case{20, 0}}) {
        ContainerBuilder builder;
        builder.add("VWCF", configPayload(c.length, 0x4C0));
        auto file = parse(builder.build());
        ASSERT_TRUE(file);
        EXPECT_EQ(file->fileVersion, c.expected) << c.length;
    }
}

// The short file is one byte under the 64-byte minimum. The wrong-magic file has the full 64
// bytes, so its length cannot be what rejects it.
TEST(ChunkFile, RejectsShortFilesAndWrongMagic) {
    std::vector<uint8_t> empty = ContainerBuilder().build();
    empty.resize(64, 0);
    std::vector<uint8_t> shortFile(empty.begin(), empty.begin() + 63);
    EXPECT_FALSE(parse(shortFile));
    std::vector<uint8_t> wrongMagic = empty;
    wrongMagic[0] = 'R';
    wrongMagic[1] = 'I';
    wrongMagic[2] = 'F';
    wrongMagic[3] = 'F';
    EXPECT_FALSE(parse(wrongMagic));
    EXPECT_FALSE(parse({}));
}

TEST(ChunkFile, SixtyFourByteFileWithEmptyMapOpens) {
    std::vector<uint8_t> bytes(64, 0);
    const char magic[] = "RIFX";
    // Copies four characters, leaving out the terminating zero of the literal.
    std::copy(magic, magic + 4, bytes.begin());
    bytes[27] = 28;  // mmap at 28: header length, entry length and count all zero
    auto file = parse(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->chunkCount(), 0);
    EXPECT_TRUE(file->keys.empty());
    EXPECT_EQ(file->fileVersion, 0u);
}

TEST(ChunkFile, EntriesReachingPastTheEndAreAbsent) {
    ContainerBuilder builder;
    uint32_t good = builder.add("STXT", {1, 2, 3, 4});
    builder.rawEntry("BITD", 100, 0xFFFFFF00u);  // header beyond the file
    // Added in 32 bits, 40 + 0xFFFFFFF0 would wrap round to 24 and seem to lie inside the file, so
    // the bounds check has to survive that overflow.
    builder.rawEntry("STXT", 0xFFFFFFF0u, 40);   // payload beyond the file
    builder.withKeyTable(false);
    auto bytes = builder.build();
    auto file = parse(bytes);
    ASSERT_TRUE(file);
    const int firstRaw = int(good) + 1;
    ASSERT_EQ(file->chunkCount(), firstRaw + 2);
    // Absent entries keep their place in the table, so the indices of other chunks do not shift,
    // but lookups by type pass over them.
    EXPECT_FALSE(file->chunks[size_t(firstRaw)].present);
    EXPECT_FALSE(file->chunks[size_t(firstRaw + 1)].present);
    EXPECT_EQ(findChunkByType(*file, fourCC("BITD")), -1);
    EXPECT_EQ(findChunkByType(*file, fourCC("STXT")), int(good));
    EXPECT_TRUE(chunkPayload(*file, firstRaw).empty());
}

TEST(ChunkFile, HugeCountsAreBoundedByTheFile) {
    auto bytes = sampleMovie(false).build();
    // Entries used, at mmap + 16: claim four billion entries.
    const size_t mmap =
        (size_t(bytes[24]) << 24) | (size_t(bytes[25]) << 16) | (size_t(bytes[26]) << 8) | bytes[27];
    for (size_t i = 0; i < 4; ++i)
        bytes[mmap + 16 + i] = 0xFF;
    auto file = parse(bytes);
    ASSERT_TRUE(file);
    // A map entry takes 20 bytes, so a file cannot hold more than its size divided by 20, whatever
    // the count claims.
    EXPECT_LE(file->chunks.size(), bytes.size() / 20);
}

// Either outcome is fine for a cut file, a null result or an opened one. If it opens, each payload
// must lie inside the file's own data, and reading the configuration must not crash, whatever it
// returns.
TEST(ChunkFile, EveryTruncationOpensOrFailsCleanly) {
    for (bool little : {false, true}) {
        auto bytes = sampleMovie(little).build();
        for (size_t length = 0; length <= bytes.size(); ++length) {
            auto file = parse(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
            if (!file) continue;
            for (int i = 0; i < file->chunkCount(); ++i) {
                Bytes payload = chunkPayload(*file, i);
                if (!payload.empty()) {
                    EXPECT_GE(payload.data(), file->data.data());
                    EXPECT_LE(payload.data() + payload.size(), file->data.data() + file->data.size());
                }
            }
            (void)readMovieConfig(*file);
        }
    }
}

// Both cases use the same payload apart from the version, which decides where the palette is read:
// 0x45D takes -101 from offset 70 with library 0, and 0x73B takes library 2 and palette 7 from 76
// and 78. The value is kept as stored, without the shift by one that palette lookup applies.
TEST(MovieConfig, ReadsFieldsOfBothLayouts) {
    struct Case {
        uint16_t version;
        int32_t paletteLib, palette;
    };
    for (Case c : {Case{0x45D, 0, -101}, Case{0x73B, 2, 7}}) {
        ContainerBuilder builder;
        builder.add("VWCF", configPayload(100, c.version));
        builder.withKeyTable(false);
        auto file = parse(builder.build());
        ASSERT_TRUE(file);
        auto config = readMovieConfig(*file);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->stageWidth, 640);
        EXPECT_EQ(config->stageHeight, 480);
        EXPECT_EQ(config->firstMember, 1);
        EXPECT_EQ(config->stageColor, 255u);
        EXPECT_EQ(config->tempo, 12);
        EXPECT_EQ(config->defaultPaletteCastLib, c.paletteLib) << c.version;
        EXPECT_EQ(config->defaultPalette, c.palette) << c.version;
    }
}

TEST(ChunkFile, RealMovieSavedByTheAuthoringTool) {
    auto file = openChunkFile(fixturePath("real/images.dir"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->littleEndian);
    EXPECT_EQ(file->formType, fourCC("MV93"));
    EXPECT_EQ(file->fileVersion, 0u);  // a later release: no VWCF chunk
    EXPECT_FALSE(file->usesOlderLayout());
    EXPECT_GT(file->chunkCount(), 47);
    EXPECT_FALSE(file->keys.empty());
    // Unused map slots, with type 0, free or junk, may point nowhere; any other entry has to lie
    // within the file.
    for (const ChunkEntry& chunk : file->chunks) {
        if (chunk.fourCC != 0 && chunk.fourCC != fourCC("free") && chunk.fourCC != fourCC("junk")) {
            EXPECT_TRUE(chunk.present) << fourCCText(chunk.fourCC);
        }
    }
    // Entry 0 of the map describes the container itself.
    EXPECT_EQ(file->chunks[0].fourCC, fourCC("RIFX"));
    int castTable = findOwnedChunkOrFirst(*file, 1024, fourCC("CAS*"));
    ASSERT_GE(castTable, 0);
    // 47 members, one 32-bit chunk index each.
    EXPECT_GE(chunkPayload(*file, castTable).size(), 47u * 4);
    // The count of CASt chunks matches the 47 members, while the cast table is only checked for a
    // minimum of 47 * 4 = 188 bytes, as it may have room for more.
    EXPECT_EQ(std::count_if(file->chunks.begin(), file->chunks.end(),
                            [](const ChunkEntry& c) { return c.fourCC == fourCC("CASt"); }),
              47);
}

}  // namespace
}  // namespace tovrank

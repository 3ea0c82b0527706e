// Damaged movies: every truncation and many random corruptions of a small movie holding every
// member kind must load and decode without crashing, hanging or reading outside the file.
#include <gtest/gtest.h>

#include <random>

#include "moviefiles/Movie.h"
#include "moviefiles/MovieFixtures.h"
#include "moviefiles/Sound.h"

namespace tovrank {
namespace {

using testing::appendBE16;
using testing::appendBE32;
using testing::FileShape;
using testing::MovieBuilder;
using testing::TestMember;

using ByteList = std::vector<uint8_t>;

// Builds a small movie in memory with eight members of different kinds, then feeds damaged copies
// of its bytes to the loader and to the decoders. One test first proves that the intact movie
// decodes to known values, so that the damage reaches working decoding paths. The others cut the
// bytes short, overwrite random bytes or plant extreme words, and ignore what loading returns:
// finishing is the whole requirement. The tests share no state, as each one builds its own bytes
// for the file shape it is given.
ByteList everyKindOfMember(FileShape shape) {
    MovieBuilder builder(shape);
    ByteList bitmapData = {0x80, 0x04, 0, 0, 0, 0, 0, 3, 0, 4};
    bitmapData.resize(23, 0);
    bitmapData.insert(bitmapData.end(), {8, 0, 0, 0xFF, 0x9B});
    TestMember bitmap{MemberType::bitmap, "Plaatje", std::nullopt, bitmapData};
    // PackBits data: 0xFE repeats 1 three times, 0x02 copies the next three bytes, and 0xFD
    // repeats 9 four times. That makes 10 of the 12 pixels, so the decoder has to fill the last
    // two with 0.
    bitmap.data.push_back({"BITD", {0xFE, 1, 0x02, 2, 3, 4, 0xFD, 9}});
    builder.add(bitmap);

    TestMember palette{MemberType::palette, "Palet"};
    // Sixty bytes are far too few for 256 colours, so loading has to accept a short table.
    palette.data.push_back({"CLUT", ByteList(60, 0x7F)});
    builder.add(palette);

    // The closing 14 is the offset of the sound header, which equals the length of this list.
    // Adding bytes here means changing it.
    ByteList sound = {0, 2, 0, 0, 0, 1, 0x80, 0x51, 0, 0, 0, 0, 0, 14};
    ByteList header(22, 0);
    // The length field says six samples, matching the six bytes appended after the header.
    header[7] = 6;
    header[8] = 0x2B;
    sound.insert(sound.end(), header.begin(), header.end());
    sound.insert(sound.end(), {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0});
    TestMember soundMember{MemberType::sound, "Geluid"};
    soundMember.data.push_back({"snd ", sound});
    builder.add(soundMember);

    ByteList stxt;
    appendBE32(stxt, 12);
    appendBE32(stxt, 5);
    appendBE32(stxt, 0);
    stxt.insert(stxt.end(), {'H', 'a', 'l', 'l', 'o', 0, 1});
    stxt.resize(stxt.size() + 20, 0);
    // Both indexes count back from the end, so they must follow the resize. They set the style
    // run's font number to 3, the number under which the font map below lists Times.
    stxt[stxt.size() - 12] = 0;
    stxt[stxt.size() - 11] = 3;
    TestMember fieldMember{MemberType::field, "Veld", std::nullopt, ByteList(26, 1)};
    fieldMember.data.push_back({"STXT", stxt});
    builder.add(fieldMember);

    TestMember rich{MemberType::richText, "Rijk", std::nullopt, ByteList(34, 0x40)};
    rich.data.push_back({"RTE1", {'R', 'i', 'j', 'k'}});
    rich.data.push_back({"RTE2", {0, 4, 0, 2, 0, 4, 0x0F, 2, 0x07, 0x1F, 1, 2, 3, 0, 0, 0x0F, 4}});
    builder.add(rich);

    TestMember loop{MemberType::filmLoop, "Lus", std::nullopt, ByteList(8, 0)};
    loop.data.push_back({"VWSC", testing::scoreChunk(24, 6, {{{52, {0, 1}}}, {}})});
    builder.add(loop);
    builder.add({MemberType::shape, "Vlak", std::nullopt, ByteList(17, 2)});
    builder.add({MemberType::script, "Script", std::nullopt, {0, 3}});

    ByteList fontMap(36, 0);
    // 44 plus the first eight bytes gives 52, where the name starts, and 9 covers its four length
    // bytes and five letters. Changing the font name means updating both lengths.
    fontMap[3] = 44;
    fontMap[7] = 9;
    fontMap[19] = 1;
    fontMap.insert(fontMap.end(), {0, 0, 0, 0, 0, 0, 0, 3});
    fontMap.resize(52, 0);
    fontMap.insert(fontMap.end(), {0, 0, 0, 5, 'T', 'i', 'm', 'e', 's'});
    builder.addChunk("Fmap", fontMap, 0);
    const uint16_t recordSize = shape.olderLayout ? 20 : 24;
    // Each inner list is one frame's changes, and an empty list is a frame that changes nothing.
    // This score therefore has three frames, and the label "Einde" marks the last.
    builder.addChunk(
        "VWSC", testing::scoreChunk(recordSize, 12, {{{4, {10}}, {60, {0, 1, 0, 5}}}, {}, {{8, {0, 3}}}}));
    builder.addChunk("VWLB", testing::labelsChunk({{1, "Begin"}, {3, "Einde"}}));
    // The 8 matches the eight members added above. A new member must be counted here and in the
    // tests that expect 8.
    builder.addChunk("MCsL", testing::castListChunk({{"", "", 1, 8, 1024}}));
    return builder.build();
}

// Loads the movie and decodes every member of every kind; returns how many members it found.
int loadAndDecodeEverything(ByteList bytes) {
    auto file = parseChunkFile("damaged/movie.dir", std::move(bytes));
    // -1 means that nothing could be loaded, which stays distinct from a movie that loads with no
    // members.
    if (!file) return -1;
    auto movie = loadMovieFromFile(std::move(file));
    if (!movie) return -1;
    int members = 0;
    for (auto& castLib : movie->castLibs) {
        for (CastMember& member : castLib->members) {
            if (member.type == MemberType::empty) continue;
            ++members;
            // Every decoder gets every member, whatever its type, because damage can change the
            // type field. Each must therefore cope with members of another kind.
            decodeBitmap(*castLib, member);
            loadMemberPalette(*castLib, member);
            decodeSound(*castLib, member);
            decodeText(*castLib, member);
            decodeRichText(*castLib, member);
            filmLoopScore(*castLib, member);
            findMemberByName(*movie, member.name, 0);
        }
    }
    labelFrame(*movie, "Einde");
    return members;
}

class DamagedMovie : public ::testing::TestWithParam<FileShape> {};

TEST_P(DamagedMovie, IntactMovieDecodesEveryKind) {
    auto movie = loadMovieFromFile(parseChunkFile("intact.dir", everyKindOfMember(GetParam())));
    ASSERT_TRUE(movie);
    CastLib& cast = *movie->castLibs.at(0);
    ASSERT_EQ(cast.memberCount(), 8);
    const DecodedBitmap* bitmap = decodeBitmap(cast, cast.members[0]);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pixels, (ByteList{1, 1, 1, 2, 3, 4, 9, 9, 9, 9, 0, 0}));
    EXPECT_TRUE(loadMemberPalette(cast, cast.members[1]));
    ASSERT_TRUE(decodeSound(cast, cast.members[2]));
    EXPECT_EQ(decodeSound(cast, cast.members[2])->frameCount, 6);
    ASSERT_TRUE(decodeText(cast, cast.members[3]));
    EXPECT_EQ(decodeText(cast, cast.members[3])->text, "Hallo");
    EXPECT_EQ(decodeText(cast, cast.members[3])->fontName, "Times");
    ASSERT_TRUE(decodeRichText(cast, cast.members[4]));
    EXPECT_EQ(cast.members[4].richTextPlain, "Rijk");
    EXPECT_EQ(filmLoopScore(cast, cast.members[5])->frameCount(), 2);
    EXPECT_EQ(movie->score.frameCount(), 3);
    EXPECT_EQ(labelFrame(*movie, "einde"), 3);
}

TEST_P(DamagedMovie, EveryTruncationLoads) {
    const ByteList intact = everyKindOfMember(GetParam());
    ASSERT_EQ(loadAndDecodeEverything(intact), 8);
    // The result is ignored: a shortened file may be refused or may lose members. The full length
    // is left out because the assertion above has covered it.
    for (size_t length = 0; length < intact.size(); ++length)
        loadAndDecodeEverything(ByteList(intact.begin(), intact.begin() + ptrdiff_t(length)));
}

TEST_P(DamagedMovie, RandomCorruptionsLoad) {
    const ByteList intact = everyKindOfMember(GetParam());
    // The fixed seed repeats the same damage on each run with a given standard library. Another
    // library may differ, since the distributions' algorithms are not standardised.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<size_t> position(0, intact.size() - 1);
    std::uniform_int_distribution<int> byteValue(0, 255), damageCount(1, 8);
    for (int round = 0; round < 3000; ++round) {
        // A fresh copy each round keeps damage from piling up, so at most eight bytes differ from
        // the intact movie.
        ByteList damaged = intact;
        for (int n = damageCount(random); n > 0; --n)
            damaged[position(random)] = uint8_t(byteValue(random));
        loadAndDecodeEverything(std::move(damaged));
    }
}

TEST_P(DamagedMovie, ExtremeValuesInEveryWordLoad) {
    // Each aligned 16-bit word in turn set to 0xFFFF and to 0x7FFF: counts, offsets and sizes at
    // their largest.
    const ByteList intact = everyKindOfMember(GetParam());
    // 0x8000 adds the lowest signed value, -32768, to the two large ones.
    for (uint16_t extreme : std::initializer_list<uint16_t>{0xFFFF, 0x7FFF, 0x8000}) {
        // Writing at + 1 < size avoids subtracting from an unsigned size and skips a last odd
        // byte.
        for (size_t at = 0; at + 1 < intact.size(); at += 2) {
            ByteList damaged = intact;
            // The high byte goes first. Read as little-endian, 0x7FFF becomes 0xFF7F and 0x8000
            // becomes 0x0080, while 0xFFFF stays the same.
            damaged[at] = uint8_t(extreme >> 8);
            damaged[at + 1] = uint8_t(extreme);
            loadAndDecodeEverything(std::move(damaged));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllShapes, DamagedMovie, ::testing::ValuesIn(testing::allFileShapes()),
                         [](const auto& test) { return testing::describe(test.param); });

}  // namespace
}  // namespace tovrank

/*
 * Checks decodeScore, decodeLabels, labelFrame and filmLoopScore against byte streams built in
 * memory. A frame is listed as a set of change records, each a byte offset into the channel buffer
 * plus the bytes to put there; scoreChunk packs the frames into a payload, and the decoded result
 * is compared field by field. Two helpers turn a sprite number into such an offset for the newer
 * and the older record layout. The last tests go through MovieBuilder instead, to show which
 * chunks a loaded movie or film loop picks up. No state is shared between tests, so they can run
 * in any order.
 */
#include "moviefiles/Score.h"

#include <gtest/gtest.h>

#include "moviefiles/Movie.h"
#include "moviefiles/MovieFixtures.h"

namespace tovrank {
namespace {

using testing::allFileShapes;
using testing::FileShape;
using testing::labelsChunk;
using testing::MovieBuilder;
using testing::scoreChunk;
using testing::TestChange;
using testing::TestFrame;
using testing::TestMember;

using ByteList = std::vector<uint8_t>;

// These sizes are both the stride in the offset helpers and the record size handed to scoreChunk.
// The decoder is told nothing else about the layout, so the size also settles at which offsets
// fields are read.
constexpr uint16_t newerRecordSize = 24;
constexpr uint16_t olderRecordSize = 20;

// Offset of byte `field` of sprite record c (1-based) in the channel buffer.
uint16_t newerSprite(int c, int field = 0) {
    // The 48 bytes before sprite 1 equal two records and hold the frame's own fields. Sprite 48
    // starts at 48 + 24 * 47 = 1176 and ends at 1200, which is 50 * 24, so a channel count of 50
    // covers 48 sprites.
    return uint16_t(48 + newerRecordSize * (c - 1) + field);
}
uint16_t olderSprite(int c, int field = 0) {
    // The frame's own fields take 40 bytes in this layout. Sprite 28 starts at 40 + 20 * 27 = 580,
    // and its member number, at field 6, lies at 586.
    return uint16_t(40 + olderRecordSize * (c - 1) + field);
}

TEST(Score, NewerLayoutFields) {
    // Eight big-endian words with the values 1 to 8, all different, so that two fields read from
    // swapped offsets fail the expectations below.
    const ByteList header = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8};
    const ByteList palette = {0, 9, 0xFF, 0x9B, 12, 13};  // castLib 9, id -101, rate 12, flags 13
    // The second byte packs three fields: 0xC5 is 0x80 (stretch) + 0x40 (trails) + ink 5. The word
    // 0xFFF6 is signed and gives a locV of -10.
    const ByteList sprite = {16,   0xC5, 0, 2,   0, 33, 0, 3,  0, 44, 7, 8,
                             0xFF, 0xF6, 0, 100, 0, 50, 0, 60, 0, 77, 0, 0};
    // The same record goes to the first and the last sprite channel, so an error in the stride
    // shows up at channel 48 even when channel 1 is right.
    auto score = decodeScore(scoreChunk(
        newerRecordSize, 50,
        {{{0, header}, {21, {30}}, {24, palette}, {newerSprite(1), sprite}, {newerSprite(48), sprite}}}));
    ASSERT_EQ(score.frameCount(), 1);
    EXPECT_EQ(score.channelCount, 50u);
    const ScoreFrame& frame = score.frames[0];
    EXPECT_EQ(frame.scriptCastLib, 1);
    EXPECT_EQ(frame.scriptMember, 2);
    EXPECT_EQ(frame.sound1CastLib, 3);
    EXPECT_EQ(frame.sound1Member, 4);
    EXPECT_EQ(frame.sound2CastLib, 5);
    EXPECT_EQ(frame.sound2Member, 6);
    EXPECT_EQ(frame.transitionCastLib, 7);
    EXPECT_EQ(frame.transitionMember, 8);
    EXPECT_EQ(frame.tempo, 30);
    EXPECT_EQ(frame.paletteCastLib, 9);
    EXPECT_EQ(frame.paletteId, -101);
    EXPECT_EQ(frame.paletteRate, 12);
    EXPECT_EQ(frame.paletteFlags, 13);
    EXPECT_EQ(frame.transitionDuration, 0) << "older-layout fields stay 0";
    EXPECT_EQ(frame.transitionChangeArea, 0);

    for (int c : {1, 48}) {
        const ScoreChannel& channel = frame.channels[size_t(c - 1)];
        EXPECT_EQ(channel.spriteType, 16) << c;
        EXPECT_EQ(channel.ink, 5) << c;
        EXPECT_EQ(channel.trails, 1) << c;
        EXPECT_EQ(channel.stretch, 1) << c;
        EXPECT_EQ(channel.castLib, 2) << c;
        EXPECT_EQ(channel.member, 33) << c;
        EXPECT_EQ(channel.scriptCastLib, 3) << c;
        EXPECT_EQ(channel.scriptMember, 44) << c;
        EXPECT_EQ(channel.foreColor, 7) << c;
        EXPECT_EQ(channel.backColor, 8) << c;
        EXPECT_EQ(channel.locV, -10) << c;
        EXPECT_EQ(channel.locH, 100) << c;
        EXPECT_EQ(channel.height, 50) << c;
        EXPECT_EQ(channel.width, 60) << c;
        EXPECT_EQ(channel.blend, 77) << c;
    }
    // Sprite 2 got no change record. A nonzero member here would mean that sprite 1's bytes had
    // spilled into its neighbour.
    EXPECT_EQ(frame.channels[1].member, 0);
}

TEST(Score, OlderLayoutFields) {
    // Offsets differ from the newer layout: byte 2 is the packed transition byte, byte 4 the
    // tempo, bytes 16 and 17 the script member, and bytes 20 and 21 the signed palette id. Flags
    // come before rate here (bytes 24 and 25), the reverse of the newer order.
    const ByteList main = {0, 0, 0x84, 6, 20, 9, 0, 11,   0,    12, 0, 0, 0,
                           0, 0, 0,    0, 13, 0, 0, 0xFF, 0xFF, 0,  0, 3, 4};
    // The 0xEE bytes at 0, 4 and 18 are filler that must not turn up in a decoded field. Byte 5
    // packs 0x40 (trails) + ink 1 with 0x80 clear, so stretch is 0.
    const ByteList sprite = {0xEE, 2,    35, 36, 0xEE, 0x41, 0, 21, 0,    5,
                             0xFF, 0xFB, 0,  30, 0,    40,   0, 17, 0xEE, 90};
    // With 30 channels the last sprite is 30 - 2 = 28, so this record also tests the upper edge of
    // the decoded range.
    auto score = decodeScore(scoreChunk(olderRecordSize, 30, {{{0, main}, {olderSprite(28), sprite}}}));
    ASSERT_EQ(score.frameCount(), 1);
    const ScoreFrame& frame = score.frames[0];
    EXPECT_EQ(frame.transitionDuration, 1000);
    EXPECT_EQ(frame.transitionChangeArea, 0);
    EXPECT_EQ(frame.transitionChunkSize, 6);
    EXPECT_EQ(frame.tempo, 20);
    EXPECT_EQ(frame.transitionType, 9);
    EXPECT_EQ(frame.sound1Member, 11);
    EXPECT_EQ(frame.sound2Member, 12);
    EXPECT_EQ(frame.scriptMember, 13);
    EXPECT_EQ(frame.paletteId, -1);
    EXPECT_EQ(frame.paletteFlags, 3);
    EXPECT_EQ(frame.paletteRate, 4);
    // This layout has no cast library numbers in the frame or the sprite, so those fields are
    // expected to stay 0.
    EXPECT_EQ(frame.scriptCastLib, 0);
    EXPECT_EQ(frame.paletteCastLib, 0);

    const ScoreChannel& channel = frame.channels[27];
    EXPECT_EQ(channel.spriteType, 2);
    EXPECT_EQ(channel.foreColor, 35);
    EXPECT_EQ(channel.backColor, 36);
    EXPECT_EQ(channel.ink, 1);
    EXPECT_EQ(channel.trails, 1);
    EXPECT_EQ(channel.stretch, 0);
    EXPECT_EQ(channel.member, 21);
    EXPECT_EQ(channel.castLib, 0);
    EXPECT_EQ(channel.locV, 5);
    EXPECT_EQ(channel.locH, -5);
    EXPECT_EQ(channel.height, 30);
    EXPECT_EQ(channel.width, 40);
    EXPECT_EQ(channel.scriptMember, 17);
    EXPECT_EQ(channel.blend, 90);
}

TEST(Score, OlderTransitionByte) {
    // The low seven bits count quarter seconds and the top bit, when clear, sets changeArea. 0x84
    // gives 4 * 250 = 1000 ms and area 0, 0x04 the same time with area 1, and 0xFF gives 127 * 250
    // = 31750, which still fits the 16-bit field.
    struct Case {
        uint8_t byte;
        uint16_t duration;
        uint8_t changeArea;
    } cases[] = {{0x84, 1000, 0}, {0x04, 1000, 1}, {0x00, 0, 1}, {0xFF, 31750, 0}};
    for (const Case& c : cases) {
        auto score = decodeScore(scoreChunk(olderRecordSize, 10, {{{2, {c.byte}}}}));
        ASSERT_EQ(score.frameCount(), 1);
        EXPECT_EQ(score.frames[0].transitionDuration, c.duration) << int(c.byte);
        EXPECT_EQ(score.frames[0].transitionChangeArea, c.changeArea) << int(c.byte);
    }
}

TEST(Score, FramesCarryThePreviousStateForward) {
    // Frames hold differences only. The second one is empty and must repeat the first, the third
    // changes sprite 1, and the fourth changes sprite 2 while leaving sprite 1 at 6. Offset 4 in a
    // newer record is the member number.
    auto score = decodeScore(scoreChunk(newerRecordSize, 10,
                                        {{{newerSprite(1, 4), {0, 5}}, {21, {12}}},
                                         {},
                                         {{newerSprite(1, 4), {0, 6}}},
                                         {{newerSprite(2, 4), {0, 9}}}}));
    ASSERT_EQ(score.frameCount(), 4);
    const uint16_t expectedFirst[] = {5, 5, 6, 6};
    const uint16_t expectedSecond[] = {0, 0, 0, 9};
    for (size_t f = 0; f < 4; ++f) {
        EXPECT_EQ(score.frames[f].channels[0].member, expectedFirst[f]) << f;
        EXPECT_EQ(score.frames[f].channels[1].member, expectedSecond[f]) << f;
        // The tempo was written in the first frame alone, so the frame's own fields carry forward
        // just like the sprite channels.
        EXPECT_EQ(score.frames[f].tempo, 12) << f;
    }
}

TEST(Score, ChannelCountLimitsTheSpriteChannels) {
    // The two records' worth of frame fields count as channels: 50 gives 48 sprites and 10 gives
    // 8. Counts of 2 and 1 must both end at 0 sprites, so the subtraction may not wrap below zero.
    struct Case {
        uint16_t recordSize, channelCount;
        int lastDecoded;  // highest sprite channel taken from the buffer
    } cases[] = {{newerRecordSize, 50, 48}, {newerRecordSize, 10, 8},  {newerRecordSize, 2, 0},
                 {newerRecordSize, 1, 0},   {olderRecordSize, 50, 48}, {olderRecordSize, 10, 8}};
    for (const Case& c : cases) {
        TestFrame frame;
        for (int channel = 1; channel <= 48; ++channel) {
            // The member number sits at field 6 in the older record and at field 4 in the newer
            // one.
            const uint16_t at =
                c.recordSize == olderRecordSize ? olderSprite(channel, 6) : newerSprite(channel, 4);
            // Each sprite's member is its own number, so a record that landed in a wrong channel
            // would be noticed as well as one wrongly accepted.
            frame.push_back({at, {0, uint8_t(channel)}});
        }
        auto score = decodeScore(scoreChunk(c.recordSize, c.channelCount, {frame}));
        ASSERT_EQ(score.frameCount(), 1);
        for (int channel = 1; channel <= 48; ++channel) {
            const uint16_t expected = channel <= c.lastDecoded ? uint16_t(channel) : 0;
            EXPECT_EQ(score.frames[0].channels[size_t(channel - 1)].member, expected)
                << c.recordSize << "/" << c.channelCount << " channel " << channel;
        }
    }
}

TEST(Score, ChangeRecordsMustEndWithinTheLimit) {
    // Older layout, 10 channels: the limit is 10 * 20 + 40 = 240; channel 8 starts at 180.
    const ByteList fits(60, 0x01), overruns(61, 0x02);
    auto score = decodeScore(
        scoreChunk(olderRecordSize, 10, {{{olderSprite(8), fits}}, {{olderSprite(8), overruns}}}));
    ASSERT_EQ(score.frameCount(), 2);
    EXPECT_EQ(score.frames[0].channels[7].member, 0x0101);
    // The second record is dropped whole, not cut to the part that fits. A cut one would have left
    // 0x0202 here.
    EXPECT_EQ(score.frames[1].channels[7].member, 0x0101) << "the overrunning record is skipped";

    // Newer layout: the limit is N * R with no room for the extra 64 bytes.
    const uint16_t last = newerSprite(8);  // 216; limit 10 * 24 = 240
    score =
        decodeScore(scoreChunk(newerRecordSize, 10, {{{last, ByteList(24, 3)}}, {{last, ByteList(25, 4)}}}));
    ASSERT_EQ(score.frameCount(), 2);
    // 216 + 24 = 240 is accepted and 216 + 25 = 241 is skipped, so the second frame still shows
    // the first one's fill byte.
    EXPECT_EQ(score.frames[1].channels[7].member, 0x0303);
}

TEST(Score, MalformedStreams) {
    // Each frame takes 7 bytes: a 2-byte length that counts itself, 4 bytes of record header and 1
    // byte of data. After the 20-byte stream header the frames start at 20 and 27, and the data
    // ends at 34.
    ByteList twoFrames = scoreChunk(newerRecordSize, 10, {{{21, {5}}}, {{21, {6}}}});
    // Each damaged case changes its own copy of the well-formed payload, so the cases don't affect
    // one another. The expected count shows how many frames survive: decoding stops at the damage
    // and keeps what came before.
    struct Case {
        const char* what;
        ByteList payload;
        int frames;
    } cases[] = {
        {"well formed", twoFrames, 2},
        {"under 20 bytes", ByteList(19, 0), 0},
        {"no payload", {}, 0},
        {"end of data before the second frame",
         [&] {
             ByteList p = twoFrames;
             p[3] = 28;  // the second frame starts at 27 and needs two bytes
             return p;
         }(),
         1},
        {"end of data beyond the payload is clipped",
         [&] {
             ByteList p = twoFrames;
             // Bytes 0 to 3 hold the end of data, big-endian, so this raises it from 34 to
             // 0x7F000022. Both frames still lie inside the real payload and must be kept.
             p[0] = 0x7F;
             return p;
         }(),
         2},
        {"frame length below 2 stops",
         [&] {
             ByteList p = twoFrames;
             // These two bytes are the second frame's length. A value of 1 can't cover the length
             // word itself, and following it would misplace the next frame.
             p[20 + 7] = 0;
             p[20 + 8] = 1;
             return p;
         }(),
         1},
        {"first frame beyond the data",
         [&] {
             ByteList p = twoFrames;
             // Bytes 4 to 7 hold the offset of the first frame. With a high byte of 0xFF it points
             // far outside the payload, so there is nothing to decode.
             p[4] = 0xFF;
             return p;
         }(),
         0},
        {"frame length beyond the data",
         [&] {
             ByteList p = twoFrames;
             // The first frame's length becomes 0x4007. That frame still counts, but no second one
             // can be found after it.
             p[20] = 0x40;
             return p;
         }(),
         1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeScore(c.payload).frameCount(), c.frames) << c.what;
}

TEST(Score, FrameCountStopsAtTheAuthoringLimit) {
    ByteList payload = scoreChunk(newerRecordSize, 10, {});
    // A length of 2 with nothing after it is a complete empty frame, so each pass adds one more
    // valid frame, 500 past the limit in all.
    for (int f = 0; f < maxScoreFrames + 500; ++f) {
        payload.push_back(0);
        payload.push_back(2);
    }
    // The header was written for a score without frames. Its end-of-data value must grow to the
    // new size, or the frames added above would lie outside the data and the limit would not be
    // reached.
    payload[0] = uint8_t(payload.size() >> 24);
    payload[1] = uint8_t(payload.size() >> 16);
    payload[2] = uint8_t(payload.size() >> 8);
    payload[3] = uint8_t(payload.size());
    EXPECT_EQ(decodeScore(payload).frameCount(), maxScoreFrames);
}

TEST(Score, HugeRecordSizesStayBounded) {
    // A record size and channel count that would ask for gigabytes of channel buffer.
    auto score = decodeScore(scoreChunk(0xFFFF, 0xFFFF, {{{6, {0, 7}}}, {}}));
    ASSERT_EQ(score.frameCount(), 2);
    // The second frame is empty, so the 7 also shows that state is carried forward with the
    // bounded buffer.
    EXPECT_EQ(score.frames[1].sound1Member, 7);
}

TEST(Labels, DecodeInFileOrder) {
    const std::string longName(70, 'L');
    // Names differing only in case both stay in the list, and a 70-character name is cut to 63.
    // The explicit length of 3 is needed to get the embedded zero byte into the string.
    auto labels = decodeLabels(
        labelsChunk({{1, "Start"}, {10, "start"}, {25, longName}, {30, std::string("a\0b", 3)}}));
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].name, "Start");
    EXPECT_EQ(labels[0].frame, 1);
    EXPECT_EQ(labels[1].frame, 10);
    EXPECT_EQ(labels[2].name, std::string(63, 'L'));
    EXPECT_EQ(labels[3].name, "a") << "a zero byte ends the name";
    EXPECT_EQ(labels[3].frame, 30);

    // One byte can't hold the 16-bit count, and a count of 0 has no entries; both give an empty
    // list.
    EXPECT_TRUE(decodeLabels(ByteList{0}).empty());
    EXPECT_TRUE(decodeLabels(ByteList{0, 0}).empty());
    // The count claims 65535 entries, but the four bytes after it have room for one. That entry is
    // kept though its name is empty.
    EXPECT_EQ(decodeLabels(ByteList{0xFF, 0xFF, 0, 7, 0, 0}).size(), 1u)
        << "entries beyond the payload are dropped";
}

TEST(Labels, MovieLabelsAndScore) {
    for (const FileShape& shape : allFileShapes()) {
        MovieBuilder builder(shape);
        // The score's record size has to match the file shape being built.
        const uint16_t recordSize = shape.olderLayout ? olderRecordSize : newerRecordSize;
        builder.addChunk("VWSC", scoreChunk(recordSize, 50, {{}, {}, {}}));
        builder.addChunk("VWLB", labelsChunk({{2, "Menu"}, {3, "MENU"}, {1, "Intro"}}));
        auto movie = builder.load();
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->score.frameCount(), 3);
        ASSERT_EQ(movie->labels.size(), 3u);
        // labelFrame ignores case and returns the first match in file order. 0 means that no label
        // has the name, as for the last lookup.
        EXPECT_EQ(labelFrame(*movie, "menu"), 2) << "the first of two names differing in case";
        EXPECT_EQ(labelFrame(*movie, "INTRO"), 1);
        EXPECT_EQ(labelFrame(*movie, "Einde"), 0);
    }
}

TEST(Labels, MovieChunksMustBeOwnedByTheMovie) {
    MovieBuilder builder({});
    // The last argument replaces the default owner with 7, which is not the movie. The chunks are
    // present and well formed, yet the movie must load without score or labels.
    builder.addChunk("VWSC", scoreChunk(newerRecordSize, 10, {{}}), 7);
    builder.addChunk("VWLB", labelsChunk({{1, "Los"}}), 7);
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->score.frameCount(), 0);
    EXPECT_TRUE(movie->labels.empty());
}

TEST(FilmLoop, OwnScoreIsDecodedOnFirstUse) {
    for (const FileShape& shape : allFileShapes()) {
        MovieBuilder builder(shape);
        TestMember loop{MemberType::filmLoop, "Lus"};
        // The newer record size is used for every file shape, the older ones included.
        loop.data.push_back({"VWSC", scoreChunk(newerRecordSize, 6, {{{newerSprite(1, 4), {0, 3}}}, {}})});
        builder.add(loop);
        builder.add({MemberType::filmLoop, "Leeg"});
        builder.add({MemberType::bitmap, "Plaatje"});
        // The movie's own score has four frames and the loop's has two, so the counts below tell
        // which chunk was decoded.
        builder.addChunk("VWSC", scoreChunk(newerRecordSize, 6, {{}, {}, {}, {}}));
        auto movie = builder.load();
        ASSERT_TRUE(movie);
        CastLib& cast = *movie->castLibs[0];
        EXPECT_FALSE(cast.members[0].filmLoopScore) << "not decoded at load time";
        const Score* score = filmLoopScore(cast, cast.members[0]);
        ASSERT_TRUE(score);
        EXPECT_EQ(score->frameCount(), 2);
        EXPECT_EQ(score->frames[1].channels[0].member, 3);
        // The same pointer on a second call shows that the result is kept in the member and not
        // decoded again.
        EXPECT_EQ(filmLoopScore(cast, cast.members[0]), score);

        const Score* empty = filmLoopScore(cast, cast.members[1]);
        // A film loop without a score chunk gives an empty score, not null. Null is the answer for
        // a member of another type, as the bitmap shows.
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->frameCount(), 0);
        EXPECT_FALSE(filmLoopScore(cast, cast.members[2]));
    }
}

}  // namespace
}  // namespace tovrank

/*
 * Checks decodeSoundResource on hand-built sound resources and decodeSound on cast members of a
 * loaded movie. soundResource joins a format prefix, a command list and one header, which comes
 * from standardHeader or extendedHeader with the sample bytes at its end. The decoder has to
 * follow a command's offset to that header and turn the samples into 16-bit values. The member
 * tests then cover ownership, caching and looping, which depend on the cast and not on the
 * resource bytes.
 */
#include "moviefiles/Sound.h"

#include <gtest/gtest.h>

#include <cmath>

#include "moviefiles/Movie.h"
#include "moviefiles/MovieFixtures.h"

namespace tovrank {
namespace {

using testing::appendBE16;
using testing::appendBE32;
using testing::MovieBuilder;
using testing::TestMember;

using ByteList = std::vector<uint8_t>;

// Header offset of a command naming the header placed right after the commands.
constexpr uint32_t afterCommands = 0xFFFFFFFF;

// One entry of the command list. In the resource it takes 8 bytes: the command, a zero word and
// the header offset.
struct SoundCommand {
    uint16_t command;
    uint32_t headerOffset;
};

// A sound resource: format, its commands, and a sound header placed after them.
ByteList soundResource(uint16_t format, const std::vector<SoundCommand>& commands, const ByteList& header) {
    // Format 1 has one data-format entry (skipped by the reader), format 2 a reference count.
    ByteList out = format == 1 ? ByteList{0, 1, 0, 1, 0, 5, 0, 0, 0, 0x80} : ByteList{0, 2, 0, 0};
    appendBE16(out, uint16_t(commands.size()));
    // The offset is counted from the start of the resource, and the command count is already in
    // the output here. With one command this gives 4 + 2 + 8 = 14 for format 2 and 10 + 2 + 8 = 20
    // for format 1.
    const uint32_t headerAt = uint32_t(out.size() + 8 * commands.size());
    for (const SoundCommand& command : commands) {
        appendBE16(out, command.command);
        appendBE16(out, 0);
        // The marker can only be replaced now that the number of commands is known. Other offsets
        // are written as given, which lets a test point at 0 or past the end.
        appendBE32(out, command.headerOffset == afterCommands ? headerAt : command.headerOffset);
    }
    out.insert(out.end(), header.begin(), header.end());
    return out;
}

// Builds 22 bytes before the samples, with the frame count at 4, the whole part of the rate at 8
// and the encoding at 20. The frame count is independent of the sample bytes, so a test can claim
// more than it supplies.
ByteList standardHeader(uint32_t frames, uint16_t rate, const ByteList& samples, uint8_t encoding = 0) {
    ByteList header;
    appendBE32(header, 0);
    appendBE32(header, frames);
    appendBE16(header, rate);
    appendBE16(header, 0x8000);  // fraction, ignored
    appendBE32(header, 0);
    appendBE32(header, 0);
    header.push_back(encoding);
    header.push_back(60);
    header.insert(header.end(), samples.begin(), samples.end());
    return header;
}

// Offset 4 holds the channel count here, where the standard header has its frame count; the frames
// move to 22. The encoding byte 0xFF at offset 20 tells the two apart. The sample size is at 48
// and the samples start at 64.
ByteList extendedHeader(uint32_t channels, uint32_t frames, uint16_t rate, uint16_t bits,
                        const ByteList& samples) {
    ByteList header;
    appendBE32(header, 0);
    appendBE32(header, channels);
    appendBE16(header, rate);
    appendBE16(header, 0);
    // resize fills the gap with zeros, so the next field lands at its fixed offset. The same step
    // places the fields at 48 and 64.
    header.resize(20, 0);
    header.push_back(0xFF);
    header.push_back(60);
    appendBE32(header, frames);
    header.resize(48, 0);
    appendBE16(header, bits);
    header.resize(64, 0);
    header.insert(header.end(), samples.begin(), samples.end());
    return header;
}

// Splits the unsigned pattern so that negative samples keep their bits: -2 is 0xFFFE and becomes
// FF FE or FE FF.
ByteList sixteenBit(const std::vector<int16_t>& samples, bool bigEndian) {
    ByteList out;
    for (int16_t sample : samples) {
        const uint16_t v = uint16_t(sample);
        if (bigEndian) {
            out.push_back(uint8_t(v >> 8));
            out.push_back(uint8_t(v));
        } else {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        }
    }
    return out;
}

// A step of 0.05 radians at amplitude 12000 keeps neighbouring samples within about 600 of each
// other. With the bytes swapped they would jump far more, which is what the byte-order test relies
// on.
std::vector<int16_t> sineWave(size_t count) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = int16_t(12000 * std::sin(double(i) * 0.05));
    return samples;
}

TEST(Sound, StandardHeaderGivesEightBitMono) {
    const ByteList samples = {0x80, 0xFF, 0x00, 0x7F};
    for (uint16_t format : std::initializer_list<uint16_t>{1, 2}) {
        // The commands 0x50 and 0x51 must be accepted with and without the high bit 0x8000.
        for (uint16_t command : std::initializer_list<uint16_t>{0x8051, 0x8050, 0x0051, 0x0050}) {
            auto sound = decodeSoundResource(
                soundResource(format, {{command, afterCommands}}, standardHeader(4, 22050, samples)), 0);
            ASSERT_TRUE(sound) << format << " " << command;
            EXPECT_EQ(sound->sampleRate, 22050);
            EXPECT_EQ(sound->bitsPerSample, 8);
            EXPECT_EQ(sound->channelCount, 1);
            EXPECT_EQ(sound->frameCount, 4);
            // Eight-bit samples are unsigned around 0x80 and are widened by (byte - 0x80) * 256.
            // 0xFF gives 127 * 256 = 0x7F00, and 0x7F gives -0x100.
            EXPECT_EQ(sound->samples, (std::vector<int16_t>{0, 0x7F00, -0x8000, -0x100}));
            // The second argument of decodeSoundResource holds the member's flags. With 0 the
            // sound loops.
            EXPECT_TRUE(sound->loops);
        }
    }
}

TEST(Sound, LastSoundCommandWins) {
    // Command 0x0003 between the two sound commands is passed over, and its offset of 4 must not
    // be taken for a header.
    ByteList resource = soundResource(2, {{0x8051, afterCommands}, {0x0003, 4}, {0x8051, afterCommands}},
                                      standardHeader(1, 11025, {0x90}));
    auto sound = decodeSoundResource(resource, 0);
    ASSERT_TRUE(sound);
    // 0x90 - 0x80 = 0x10, which widens to 0x1000.
    EXPECT_EQ(sound->samples, std::vector<int16_t>{0x1000});

    // The last command wins even when the header it names lies outside the payload.
    resource = soundResource(2, {{0x8051, afterCommands}, {0x8051, 200}}, standardHeader(1, 11025, {0x90}));
    // The whole resource is 45 bytes long, so offset 200 is outside it. The valid header named by
    // the first command is no fallback.
    EXPECT_FALSE(decodeSoundResource(resource, 0));
}

TEST(Sound, RefusedResources) {
    const ByteList header = standardHeader(2, 11025, {1, 2});
    // Each entry is refused for a reason of its own and must give no sound at all, not an empty
    // one. The cut header keeps 21 of its 22 bytes, and the 4-bit case has a valid layout apart
    // from its sample size.
    struct Case {
        const char* what;
        ByteList resource;
    } cases[] = {
        {"no sound command", soundResource(2, {{0x0003, afterCommands}}, header)},
        {"no commands", soundResource(2, {}, header)},
        {"header offset 0", soundResource(2, {{0x8051, 0}}, header)},
        {"header beyond the payload", soundResource(2, {{0x8051, 200}}, header)},
        {"header cut short",
         soundResource(2, {{0x8051, afterCommands}}, ByteList(header.begin(), header.begin() + 21))},
        {"compressed encoding",
         soundResource(2, {{0x8051, afterCommands}}, standardHeader(2, 11025, {1, 2}, 0xFE))},
        {"extended header with 4-bit samples",
         soundResource(2, {{0x8051, afterCommands}}, extendedHeader(1, 2, 8000, 4, {1}))},
        {"shorter than 20 bytes", ByteList(19, 0)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(decodeSoundResource(c.resource, 0)) << c.what;
}

TEST(Sound, FrameCountIsClippedToTheData) {
    // The claimed 100000 frames shrink to what the bytes can hold: 1000 bytes of 16-bit stereo are
    // 500 samples, or 250 frames. With 1002 bytes the 501st sample stays in the list though it
    // fills no whole frame. A count that fits limits the samples instead: 10 frames * 2 channels =
    // 20.
    struct Case {
        const char* what;
        ByteList header;
        int32_t frames;
        size_t samples;
    } cases[] = {
        {"8-bit", standardHeader(100000, 11025, ByteList(1000, 0x80)), 1000, 1000},
        {"16-bit mono", extendedHeader(1, 100000, 11025, 16, ByteList(1000, 0)), 500, 500},
        {"16-bit stereo", extendedHeader(2, 100000, 11025, 16, ByteList(1000, 0)), 250, 500},
        {"odd sample count in stereo", extendedHeader(2, 100000, 11025, 16, ByteList(1002, 0)), 250, 501},
        {"counts that fit are kept", extendedHeader(2, 10, 11025, 16, ByteList(1000, 0)), 10, 20},
    };
    for (const Case& c : cases) {
        auto sound = decodeSoundResource(soundResource(1, {{0x8051, afterCommands}}, c.header), 0);
        ASSERT_TRUE(sound) << c.what;
        EXPECT_EQ(sound->frameCount, c.frames) << c.what;
        EXPECT_EQ(sound->samples.size(), c.samples) << c.what;
    }
}

TEST(Sound, SixteenBitByteOrderIsTheSmootherOne) {
    // The resource carries no mark for its byte order, so the decoder has to judge from the data.
    // The same wave is stored both ways and must come back identical.
    const std::vector<int16_t> wave = sineWave(6000);
    for (bool bigEndian : {true, false}) {
        auto sound = decodeSoundResource(
            soundResource(2, {{0x8051, afterCommands}},
                          extendedHeader(1, 6000, 44100, 16, sixteenBit(wave, bigEndian))),
            0);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->bitsPerSample, 16);
        EXPECT_EQ(sound->samples, wave) << (bigEndian ? "big-endian" : "little-endian");
    }
    // Silence reads the same in either order, so neither is smoother. This tie must still give a
    // sound.
    auto silent = decodeSoundResource(
        soundResource(2, {{0x8051, afterCommands}}, extendedHeader(1, 3, 8000, 16, ByteList(6, 0))), 0);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->samples, std::vector<int16_t>(3, 0));
}

TEST(Sound, ExtendedHeaderChannels) {
    // Only 2 is taken as stereo. The stored values 0 and 6 fall back to one channel.
    struct Case {
        uint32_t stored;
        int32_t channels;
    } cases[] = {{1, 1}, {2, 2}, {6, 1}, {0, 1}};
    for (const Case& c : cases) {
        // Sixteen bytes are enough for 8 stereo frames, so the frame count isn't clipped for any
        // of these channel counts.
        auto sound =
            decodeSoundResource(soundResource(2, {{0x8051, afterCommands}},
                                              extendedHeader(c.stored, 8, 22050, 8, ByteList(16, 0x80))),
                                0);
        ASSERT_TRUE(sound) << c.stored;
        EXPECT_EQ(sound->channelCount, c.channels) << c.stored;
        EXPECT_EQ(sound->frameCount, 8) << c.stored;
        EXPECT_EQ(sound->bitsPerSample, 8);
    }
}

// Slots without a record have no owner id of their own: a chunk keyed to owner 0 belongs to none of
// them (otherwise every empty slot would decode and keep its own copy of it).
TEST(Sound, EmptySlotsOwnNoSound) {
    const ByteList resource =
        soundResource(2, {{0x8051, afterCommands}}, standardHeader(3, 11025, {1, 2, 3}));
    testing::ContainerBuilder container;
    // The configuration and the cast table below share owner 1024, while the sound is keyed to
    // owner 0, the value that the empty slots hold in the table.
    container.key(container.add("VWCF", testing::configChunk({}, true)), 1024, "VWCF");
    container.key(container.add("snd ", resource), 0, "snd ");
    ByteList table;
    // Three zero entries make three slots without a record. They still count as members, so each
    // of them can be asked for its sound.
    for (int slot = 0; slot < 3; ++slot)
        appendBE32(table, 0);
    container.key(container.add("CAS*", table), 1024, "CAS*");
    auto movie = loadMovieFromFile(parseChunkFile("m.dir", container.build()));
    ASSERT_TRUE(movie);
    CastLib& cast = *movie->castLibs[0];
    ASSERT_EQ(cast.memberCount(), 3);
    for (CastMember& member : cast.members)
        EXPECT_EQ(decodeSound(cast, member), nullptr);
}

TEST(Sound, MemberSoundIsDecodedOnceAndLoopsUnlessFlagged) {
    for (const auto& shape : testing::allFileShapes()) {
        MovieBuilder builder(shape);
        const ByteList resource =
            soundResource(2, {{0x8051, afterCommands}}, standardHeader(3, 11025, {1, 2, 3}));
        TestMember looping{MemberType::sound, "Lus"};
        looping.data.push_back({"snd ", resource});
        // The last value is the member's flags. Both members have identical sound bytes, so only
        // this flag can make their loops fields differ.
        TestMember once{MemberType::sound, "Eenmaal", std::nullopt, {}, soundPlaysOnceFlag};
        once.data.push_back({"snd ", resource});
        builder.add(looping);
        builder.add(once);
        // This member has the sound type but no chunk, and decodeSound must return null for it.
        builder.add({MemberType::sound, "Stil"});
        auto movie = builder.load();
        ASSERT_TRUE(movie);
        CastLib& cast = *movie->castLibs[0];
        const SoundSample* first = decodeSound(cast, cast.members[0]);
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->loops);
        EXPECT_EQ(first->frameCount, 3);
        // Comparing pointers shows that the second call returns the stored sample and doesn't
        // decode it again.
        EXPECT_EQ(decodeSound(cast, cast.members[0]), first);
        ASSERT_TRUE(decodeSound(cast, cast.members[1]));
        EXPECT_FALSE(decodeSound(cast, cast.members[1])->loops);
        EXPECT_FALSE(decodeSound(cast, cast.members[2]));
    }
}

}  // namespace
}  // namespace tovrank

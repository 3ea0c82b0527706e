/*
 * Feeds WAVE files built in memory to decodeWaveFile and checks the samples and counts that come
 * back, or that nothing does. WaveBuilder collects chunks in call order and build puts the RIFF
 * header in front, so a test can reorder, repeat, shorten or misdeclare chunks. Accepted sound
 * comes out as signed 16-bit samples, whether the file held 8 or 16 bits. The sox tests at the end
 * compare against generated files and are skipped when those were not built.
 */
#include "audio/WaveFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Files.h"
#include "support/Fixtures.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

using ByteList = std::vector<uint8_t>;

void appendLE16(ByteList& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// The lowest byte goes first: 11025 is 0x2B11 and becomes 11 2B 00 00.
void appendLE32(ByteList& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(v >> shift));
}

// Copies exactly four characters, so a shorter code needs its spaces: "fmt " and not "fmt", which
// would put the terminating zero in the file.
void appendCode(ByteList& out, const char* code) {
    out.insert(out.end(), code, code + 4);
}

// The tests fill this by position as tag, channels, rate, bits, so the order of the fields
// matters. An empty {} gives mono 8-bit PCM at 11025 Hz.
struct WaveFormatFields {
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t rate = 11025;
    uint16_t bits = 8;
};

ByteList formatPayload(const WaveFormatFields& format) {
    ByteList out;
    appendLE16(out, format.formatTag);
    appendLE16(out, format.channels);
    appendLE32(out, format.rate);
    // Bytes per second: 22050 Hz stereo at 16 bits gives 88200. The arithmetic is unsigned, so the
    // huge rate among the refused files wraps and does not overflow.
    appendLE32(out, format.rate * format.channels * format.bits / 8);
    // Bytes per frame, 4 for 16-bit stereo. With the bits field the payload comes to 16 bytes, the
    // shortest format chunk that is accepted.
    appendLE16(out, uint16_t(format.channels * format.bits / 8));
    appendLE16(out, format.bits);
    return out;
}

// A RIFF/WAVE file built chunk by chunk; each chunk may declare a size other than its payload's.
class WaveBuilder {
  public:
    WaveBuilder& chunk(const char* code, const ByteList& payload, bool padOddSize = true) {
        return chunkDeclaring(code, uint32_t(payload.size()), payload, padOddSize);
    }
    // The declared size goes into the file unchecked, while the padding follows the real payload.
    // The chunk after this one therefore starts where the payload ends, whatever the size field
    // claims.
    WaveBuilder& chunkDeclaring(const char* code, uint32_t declared, const ByteList& payload,
                                bool padOddSize = true) {
        appendCode(body_, code);
        appendLE32(body_, declared);
        body_.insert(body_.end(), payload.begin(), payload.end());
        // RIFF chunks start on even offsets, and the pad byte is not counted in the declared size.
        // Its value is not zero, so it shows up if it is read as sound.
        if (padOddSize && payload.size() % 2 == 1) body_.push_back(0xEE);
        return *this;
    }
    WaveBuilder& format(const WaveFormatFields& fields) { return chunk("fmt ", formatPayload(fields)); }
    WaveBuilder& data(const ByteList& bytes) { return chunk("data", bytes); }

    ByteList build(const char* riff = "RIFF", const char* wave = "WAVE") const {
        ByteList out;
        appendCode(out, riff);
        // The RIFF size leaves out its own 8-byte header but counts the four letters of the form
        // type, hence the 4.
        appendLE32(out, uint32_t(body_.size() + 4));
        appendCode(out, wave);
        out.insert(out.end(), body_.begin(), body_.end());
        return out;
    }

  private:
    ByteList body_;
};

ByteList sixteenBitLE(const std::vector<int16_t>& samples) {
    ByteList out;
    // The cast keeps the two's complement bits: -1 is written as FF FF.
    for (int16_t sample : samples)
        appendLE16(out, uint16_t(sample));
    return out;
}

// Enough sample bytes that every file is longer than a bare header.
const ByteList eightBitRamp = {128, 255, 0, 1, 127, 129, 64, 192, 10, 20, 30, 40};

TEST(WaveFile, EightBitBytesBecomeSignedSixteenBit) {
    auto sound = decodeWaveFile(WaveBuilder().format({}).data(eightBitRamp).build());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->sampleRate, 11025);
    EXPECT_EQ(sound->bitsPerSample, 16);
    EXPECT_EQ(sound->channelCount, 1);
    EXPECT_EQ(sound->frameCount, 12);
    EXPECT_FALSE(sound->loops);
    ASSERT_EQ(sound->samples.size(), 12u);
    // A byte b becomes (b - 128) * 256: 128 gives 0, 255 gives 127 * 256 = 32512, and 0 gives
    // -32768. The top value is thus 32512 and not 32767.
    EXPECT_EQ(sound->samples[0], 0);
    EXPECT_EQ(sound->samples[1], 32512);
    EXPECT_EQ(sound->samples[2], -32768);
    EXPECT_EQ(sound->samples[3], -32512);
    EXPECT_EQ(sound->samples[4], -256);
    EXPECT_EQ(sound->samples[5], 256);
}

TEST(WaveFile, SixteenBitSamplesAreCopiedLittleEndian) {
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 0x1234, -300, 4000, 5, 6, 7, 8};
    auto sound = decodeWaveFile(WaveBuilder().format({1, 1, 44100, 16}).data(sixteenBitLE(samples)).build());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->samples, samples);
    EXPECT_EQ(sound->frameCount, 12);
    EXPECT_EQ(sound->sampleRate, 44100);
}

TEST(WaveFile, FrameCountFollowsTheSamplesPresent) {
    // Samples and frames are counted apart. 26 bytes of 16-bit stereo are 13 samples, and 13 / 2
    // leaves 6 whole frames: the unpaired sample stays in the list but is not counted as a frame.
    // Of 25 bytes in 16-bit mono the last one is half a sample and is dropped, leaving 12.
    struct Case {
        const char* what;
        WaveFormatFields format;
        ByteList data;
        size_t samples;
        int32_t frames;
    } cases[] = {
        {"stereo 16-bit with an odd number of samples", {1, 2, 22050, 16}, ByteList(26, 1), 13, 6},
        {"stereo 8-bit with an odd number of samples", {1, 2, 22050, 8}, ByteList(13, 128), 13, 6},
        {"16-bit data with a trailing odd byte", {1, 1, 22050, 16}, ByteList(25, 1), 12, 12},
        {"an empty data chunk", {1, 1, 22050, 16}, ByteList{}, 0, 0},
    };
    for (const Case& c : cases) {
        // A trailing chunk keeps even the empty-data file longer than a bare header.
        auto sound = decodeWaveFile(
            WaveBuilder().format(c.format).data(c.data).chunk("junk", ByteList(16, 0)).build());
        ASSERT_TRUE(sound) << c.what;
        EXPECT_EQ(sound->samples.size(), c.samples) << c.what;
        EXPECT_EQ(sound->frameCount, c.frames) << c.what;
        EXPECT_EQ(sound->channelCount, c.format.channels) << c.what;
    }
}

TEST(WaveFile, ADataChunkClaimingMoreThanTheFilePlaysWhatIsThere) {
    // The chunk claims 100000 bytes, but only 14 follow, enough for 7 samples. The frame count has
    // to come from those, or a player would read past the end of the list.
    auto sound = decodeWaveFile(WaveBuilder()
                                    .format({1, 1, 8000, 16})
                                    .chunkDeclaring("data", 100000, sixteenBitLE({1, 2, 3, 4, 5, 6, 7}))
                                    .build());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(sound->frameCount, 7);
}

TEST(WaveFile, ChunkWalk) {
    // Eleven bytes, an odd number, so a pad byte follows in the file; if it were taken for sound
    // there would be twelve samples. Both length and content differ from the ramp, which shows
    // which of two data chunks was used.
    const ByteList first = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    // expectedBytes holds the bytes as they stand in the file; the loop below converts them before
    // comparing.
    struct Case {
        const char* what;
        ByteList file;
        int32_t rate;
        ByteList expectedBytes;
    } cases[] = {
        {"odd-sized chunks before the format are followed by a pad byte",
         WaveBuilder()
             .chunk("LIST", ByteList(5, 'x'))
             .format({1, 1, 8000, 8})
             .chunk("note", {1, 2, 3})
             .data(eightBitRamp)
             .build(),
         8000, eightBitRamp},
        {"an odd-sized data chunk keeps all its bytes",
         WaveBuilder().format({1, 1, 8000, 8}).data(first).build(), 8000, first},
        {"the later data chunk counts",
         WaveBuilder().format({1, 1, 8000, 8}).data(first).data(eightBitRamp).build(), 8000, eightBitRamp},
        {"the later format chunk counts",
         WaveBuilder().format({1, 1, 8000, 8}).format({1, 1, 16000, 8}).data(eightBitRamp).build(), 16000,
         eightBitRamp},
        {"data before the format chunk", WaveBuilder().data(eightBitRamp).format({1, 1, 8000, 8}).build(),
         8000, eightBitRamp},
        {"a format chunk shorter than 16 bytes is passed over",
         WaveBuilder().format({1, 1, 8000, 8}).chunk("fmt ", ByteList(14, 0)).data(eightBitRamp).build(),
         8000, eightBitRamp},
        {"a longer format chunk (with extra bytes) is read",
         WaveBuilder()
             .chunk("fmt ",
                    [] {
                        // Three extra bytes make 19, so this case also needs the pad byte to be
                        // skipped before the data chunk is found.
                        ByteList payload = formatPayload({1, 1, 8000, 8});
                        payload.insert(payload.end(), {0, 0, 9});
                        return payload;
                    }())
             .data(eightBitRamp)
             .build(),
         8000, eightBitRamp},
        {"a trailing piece shorter than a chunk header ends the walk",
         [&] {
             ByteList file = WaveBuilder().format({1, 1, 8000, 8}).data(eightBitRamp).build();
             // Seven bytes: a chunk code and three of the four size bytes. The walk has to stop
             // without reading the size and keep the data chunk it already has.
             file.insert(file.end(), {'d', 'a', 't', 'a', 1, 0, 0});
             return file;
         }(),
         8000, eightBitRamp},
    };
    for (const Case& c : cases) {
        auto sound = decodeWaveFile(c.file);
        ASSERT_TRUE(sound) << c.what;
        EXPECT_EQ(sound->sampleRate, c.rate) << c.what;
        // Has to be fatal, because the loop below indexes both lists up to the same count.
        ASSERT_EQ(sound->samples.size(), c.expectedBytes.size()) << c.what;
        // Moving the byte up and flipping the top bit equals (b - 128) * 256: 1 becomes 0x0100,
        // then 0x8100, which is -32512 as a signed number.
        for (size_t i = 0; i < c.expectedBytes.size(); ++i)
            EXPECT_EQ(sound->samples[i], int16_t(uint16_t(c.expectedBytes[i] << 8) ^ 0x8000))
                << c.what << " " << i;
    }
}

TEST(WaveFile, RefusedFiles) {
    const ByteList data = eightBitRamp;
    // 12 bytes of RIFF header, 24 of format chunk, 8 of data header and 12 of sound make 56. The
    // first 44 are therefore the headers with no sound behind them.
    const ByteList good = WaveBuilder().format({}).data(data).build();
    // In the case of the cut format chunk, the chunk declares 16 bytes and has 10, and it stands
    // last so that the file ends inside it.
    struct Case {
        const char* what;
        ByteList file;
    } cases[] = {
        {"empty", {}},
        {"a bare 44-byte file", ByteList(good.begin(), good.begin() + 44)},
        {"not RIFF", WaveBuilder().format({}).data(data).build("RIFX")},
        {"not WAVE", WaveBuilder().format({}).data(data).build("RIFF", "AVI ")},
        {"no format chunk", WaveBuilder().chunk("junk", ByteList(20, 0)).data(data).build()},
        {"no data chunk", WaveBuilder().format({}).chunk("junk", ByteList(20, 0)).build()},
        {"only a short format chunk", WaveBuilder().chunk("fmt ", ByteList(14, 1)).data(data).build()},
        {"format cut short by the end of the file",
         WaveBuilder().data(data).chunkDeclaring("fmt ", 16, ByteList(10, 1)).build()},
        {"not PCM (a-law)", WaveBuilder().format({6, 1, 8000, 8}).data(data).build()},
        {"extensible format", WaveBuilder().format({0xFFFE, 1, 8000, 16}).data(data).build()},
        {"no channels", WaveBuilder().format({1, 0, 8000, 8}).data(data).build()},
        {"three channels", WaveBuilder().format({1, 3, 8000, 8}).data(data).build()},
        {"4-bit", WaveBuilder().format({1, 1, 8000, 4}).data(data).build()},
        {"24-bit", WaveBuilder().format({1, 1, 8000, 24}).data(data).build()},
        {"rate 0", WaveBuilder().format({1, 1, 0, 8}).data(data).build()},
        // A rate beyond the signed range would turn negative and run the mixer backwards.
        {"rate above 2^31 - 1", WaveBuilder().format({1, 1, 0x80000000u, 8}).data(data).build()},
    };
    // The unaltered file has to decode first; otherwise the refusals below could have some cause
    // other than the change each case makes.
    ASSERT_TRUE(decodeWaveFile(good));
    for (const Case& c : cases)
        EXPECT_FALSE(decodeWaveFile(c.file)) << c.what;
}

TEST(WaveFile, HostileChunkSizesNeitherCrashNorHang) {
    // Sizes picked for 32-bit arithmetic: 0xFFFFFFF8 plus the 8-byte chunk header wraps to 0,
    // which would keep a walk on the same chunk for ever, and 0x80000000 is negative as a signed
    // number. With 0 and 1 the next header is looked for inside the junk payload.
    for (uint32_t declared : {0xFFFFFFFFu, 0xFFFFFFF8u, 0x7FFFFFFFu, 0x80000000u, 0u, 1u}) {
        const ByteList file = WaveBuilder()
                                  .format({})
                                  .chunkDeclaring("junk", declared, ByteList(9, 0))
                                  .data(eightBitRamp)
                                  .build();
        // Tries the file cut off at every length, the empty and the whole file included, so the
        // end falls once at each point of each header.
        for (size_t length = 0; length <= file.size(); ++length) {
            auto sound = decodeWaveFile(Bytes(file.data(), length));
            // Whether a given cut still decodes is left open. What must hold is the bound: a
            // sample takes at least one byte of the file, so there can be no more samples than
            // bytes.
            if (sound) {
                EXPECT_LE(sound->samples.size(), length) << declared;
            }
        }
    }
}

TEST(WaveFile, LoadsThroughTheGameFileReader) {
    TempFolder folder;
    const ByteList bytes = WaveBuilder().format({1, 1, 8000, 8}).data(eightBitRamp).build();
    const std::string path = folder.write("Sounds/Klik.WAV", std::string(bytes.begin(), bytes.end()));
    // The path differs from the written one in upper and lower case, so on a case-sensitive file
    // system the reader has to find the match itself.
    auto sound = loadWaveFile(folder.path() + "/sounds/klik.wav");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->frameCount, int32_t(eightBitRamp.size()));
    EXPECT_FALSE(loadWaveFile(folder.path() + "/sounds/missing.wav"));
}

// Files written by sox at build time, with sox's own 16-bit little-endian reading beside them.
ByteList readFixture(const std::string& name) {
    auto bytes = readWholeFile(generatedFixturePath("audio/" + name));
    return bytes ? *bytes : ByteList{};
}

TEST(SoxWaveFiles, SamplesMatchSoxsOwnConversion) {
#ifndef TOVRANK_SOX_FIXTURES
    // GTEST_SKIP returns from the test, so the code below it is still compiled but does not run.
    GTEST_SKIP() << "sox was not found when the build was configured";
#endif
    struct Case {
        const char* name;
        int32_t rate;
        int32_t channels;
        int32_t frames;
    } cases[] = {
        {"mono8", 22050, 1, 2205},  // 2205 data bytes: an odd chunk with a pad byte
        {"stereo16", 11025, 2, 441},
    };
    for (const Case& c : cases) {
        const ByteList wave = readFixture(std::string(c.name) + ".wav");
        const ByteList raw = readFixture(std::string(c.name) + ".raw");
        ASSERT_FALSE(wave.empty()) << c.name;
        auto sound = decodeWaveFile(wave);
        ASSERT_TRUE(sound) << c.name;
        EXPECT_EQ(sound->sampleRate, c.rate) << c.name;
        EXPECT_EQ(sound->channelCount, c.channels) << c.name;
        EXPECT_EQ(sound->frameCount, c.frames) << c.name;
        // The raw file has no header and two bytes per sample. The check is fatal because the loop
        // indexes raw by the number of decoded samples.
        ASSERT_EQ(raw.size(), 2 * sound->samples.size()) << c.name;
        for (size_t i = 0; i < sound->samples.size(); ++i)
            ASSERT_EQ(sound->samples[i], int16_t(raw[2 * i] | raw[2 * i + 1] << 8)) << c.name << " " << i;
    }
}

TEST(SoxWaveFiles, FormatsOtherThanPlainPcmAreRefused) {
#ifndef TOVRANK_SOX_FIXTURES
    GTEST_SKIP() << "sox was not found when the build was configured";
#endif
    for (const char* name : {"alaw.wav", "pcm24.wav", "quad16.wav"}) {
        const ByteList wave = readFixture(name);
        // decodeWaveFile refuses empty input too, so without this check a missing fixture would
        // pass as a refused format.
        ASSERT_FALSE(wave.empty()) << name;
        EXPECT_FALSE(decodeWaveFile(wave)) << name;
    }
}

}  // namespace
}  // namespace tovrank

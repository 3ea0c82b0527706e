/*
 * Builds AVI files in memory, opens them and checks the header values, timing, decoded frames and
 * sound that come out. Most tests go through simpleAvi and open, while those with sound or unusual
 * chunks put the header list and the "movi" children together themselves. An opened file keeps a
 * current frame, a picture and codebooks, so the order of decode calls is part of what is tested.
 * The tests near the end damage files systematically and at random, and the last one reads a file
 * from disk.
 */
#include "video/VideoFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "video/VideoBytes.h"

namespace tovrank {
namespace {

using namespace testing;

constexpr uint8_t v1FullGrey = 0x26;
constexpr uint8_t blocksAllV1 = 0x32;
constexpr uint8_t blocksSkippedOrCoded = 0x31;

// A 4 x 4 frame painting the whole picture one grey level.
ByteList flatFrame(uint8_t level) {
    // One V1 entry with four equal pixels covers the single block. The frame comes to 35 bytes, an
    // odd number, so its RIFF chunk also exercises the pad byte.
    return cinepakFrame(0, 4, 4,
                        {cinepakStrip({0, 0, 4, 4}, {cinepakChunk(v1FullGrey, {level, level, level, level}),
                                                     cinepakChunk(blocksAllV1, {0})})});
}

// A 4 x 4 frame that only draws with the strip's current V1 book: shows whether the books survived
// from the frame before.
ByteList redrawFrame() {
    // The flag bits start 1, 0: the block is coded and uses V1, here with entry 0. No book is
    // loaded, so the colour comes from whatever was decoded before.
    return cinepakFrame(
        1, 4, 4, {cinepakStrip({0, 0, 4, 4}, {cinepakChunk(blocksSkippedOrCoded, {0x80, 0, 0, 0, 0})})});
}

ByteList videoChunks(const std::vector<ByteList>& frames) {
    ByteList out;
    // The order of the chunks is the order of the frames.
    for (const ByteList& frame : frames)
        appendBytes(out, riffChunk("00dc", frame));
    return out;
}

ByteList headers(const AviFields& fields, const ByteList& soundList = {}) {
    // The video stream comes first and is stream 0, with sound as stream 1, matching the "00dc"
    // and "01wb" chunks used below. An empty sound list adds nothing, which leaves the file
    // silent.
    return riffList("hdrl", {aviMainHeader(fields), videoStreamList(fields), soundList});
}

ByteList simpleAvi(const std::vector<ByteList>& frames, const AviFields& fields = {}) {
    return aviFile(headers(fields), videoChunks(frames));
}

std::shared_ptr<VideoFile> open(const ByteList& bytes) {
    // The name appears in the log line that the refusal test compares.
    return openVideoBytes(bytes, "test.avi");
}

TEST(VideoFile, ReadsPictureSizeFramesAndRate) {
    AviFields fields;
    fields.aviWidth = 640;  // the stream format's size wins
    fields.width = 8;
    fields.height = 4;
    auto video = open(simpleAvi({flatFrame(1), flatFrame(2), flatFrame(3)}, fields));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->width, 8);
    EXPECT_EQ(video->height, 4);
    EXPECT_EQ(video->frameCount, 3);
    EXPECT_DOUBLE_EQ(video->microsecondsPerFrame, 66667);
    // Opening decodes nothing yet, so there is no current frame; the image already has its 8 * 4 =
    // 32 pixels, one 32-bit value each.
    EXPECT_EQ(video->currentFrame, -1);
    EXPECT_EQ(video->argbImage.size(), 32u);
    EXPECT_EQ(videoSound(*video), nullptr);
}

// The sources are tried in order: scale / rate of the stream, then the main header, then 15 frames
// per second. With 100 and 2997 a frame lasts about 33367 microseconds. A rate of 0 has to be
// passed over even when the scale is set, as it would be a division by zero.
TEST(VideoFile, FrameDuration) {
    struct Case {
        const char* name;
        uint32_t aviMicroseconds;
        uint32_t scale;
        uint32_t rate;
        double expected;
    } cases[] = {
        {"stream rate replaces the main header", 66667, 1, 12, 1000000.0 / 12},
        {"scale and rate", 0, 100, 2997, 100 * 1000000.0 / 2997},
        {"main header when the stream has no rate", 50000, 1, 0, 50000},
        {"15 per second when nothing is known", 0, 0, 0, 1000000.0 / 15},
    };
    for (const Case& c : cases) {
        AviFields fields;
        fields.aviMicroseconds = c.aviMicroseconds;
        fields.scale = c.scale;
        fields.rate = c.rate;
        auto video = open(simpleAvi({flatFrame(1)}, fields));
        ASSERT_TRUE(video) << c.name;
        EXPECT_DOUBLE_EQ(video->microsecondsPerFrame, c.expected) << c.name;
    }
}

// A second has 60 ticks, so 30 frames at 15 per second last 120 ticks and each frame 4. Tick 59
// falls in frame 59 / 4 = 14. Negative ticks give the first frame, and ticks past the end the
// last.
TEST(VideoFile, TicksAndFrames) {
    AviFields fields;
    fields.scale = 1;
    fields.rate = 15;
    auto video = open(simpleAvi(std::vector<ByteList>(30, flatFrame(1)), fields));
    ASSERT_TRUE(video);
    EXPECT_EQ(videoDurationTicks(*video), 120);
    const struct {
        int64_t ticks;
        int32_t frame;
    } cases[] = {{0, 0}, {3, 0}, {5, 1}, {59, 14}, {200, 29}, {-5, 0}, {int64_t(1) << 40, 29}};
    for (const auto& c : cases)
        EXPECT_EQ(videoFrameAtTicks(*video, c.ticks), c.frame) << c.ticks;
}

TEST(VideoFile, AbsurdFrameDurationsDoNotOverflow) {
    AviFields fields;
    // Each frame now lasts 4294967295 seconds. Three of them make over 773 billion ticks, so the
    // duration has to stop at INT32_MAX.
    fields.scale = 0xFFFFFFFF;
    fields.rate = 1;
    auto slow = open(simpleAvi(std::vector<ByteList>(3, flatFrame(1)), fields));
    ASSERT_TRUE(slow);
    EXPECT_EQ(videoDurationTicks(*slow), INT32_MAX);
    EXPECT_EQ(videoFrameAtTicks(*slow, 1000), 0);
    fields.scale = 1;
    // The opposite extreme: all three frames together last under a nanosecond, so the duration
    // rounds to 0 and tick 1 is already past the last frame.
    fields.rate = 0xFFFFFFFF;
    auto fast = open(simpleAvi(std::vector<ByteList>(3, flatFrame(1)), fields));
    ASSERT_TRUE(fast);
    EXPECT_EQ(videoDurationTicks(*fast), 0);
    EXPECT_EQ(videoFrameAtTicks(*fast, 1), 2);
}

TEST(VideoFile, DecodesForwardIncrementallyAndRestartsWhenGoingBack) {
    auto video = open(simpleAvi({flatFrame(10), redrawFrame(), flatFrame(30), redrawFrame(), {1, 2, 3}}));
    ASSERT_TRUE(video);
    // The frames are flat, so pixel 0 stands for the whole picture. It is an opaque ARGB value:
    // grey 10 reads 0xFF0A0A0A.
    const auto level = [&](int32_t frame) { return decodeVideoFrame(*video, frame)[0]; };
    EXPECT_EQ(level(0), 0xFF0A0A0Au);
    EXPECT_EQ(level(1), 0xFF0A0A0Au);  // drawn again from the book kept since frame 0
    // Frame 2 was never asked for, yet its book is needed to draw frame 3. This passes only if
    // skipped frames are decoded on the way.
    EXPECT_EQ(level(3), 0xFF1E1E1Eu);
    EXPECT_EQ(level(4), 0xFF1E1E1Eu);  // a chunk of 9 bytes or fewer keeps the picture
    EXPECT_EQ(level(99), 0xFF1E1E1Eu);
    // The request for frame 99 was limited to the last of the five frames.
    EXPECT_EQ(video->currentFrame, 4);
    EXPECT_EQ(level(1), 0xFF0A0A0Au);  // decoded again from frame 0
    EXPECT_EQ(video->currentFrame, 1);
    EXPECT_EQ(level(-3), 0xFF0A0A0Au);
    EXPECT_EQ(video->currentFrame, 0);
}

TEST(VideoFile, GoingBackClearsPictureAndBooks) {
    // Frame 0 only redraws: from a fresh start its book is empty, so the picture is black.
    auto video = open(simpleAvi({redrawFrame(), flatFrame(50), redrawFrame()}));
    ASSERT_TRUE(video);
    EXPECT_EQ(decodeVideoFrame(*video, 0)[0], 0xFF000000u);
    EXPECT_EQ(decodeVideoFrame(*video, 2)[0], 0xFF323232u);
    // Frame 1 has loaded a book of grey 50 by now. If going back kept the books, frame 0 would
    // draw 0xFF323232 here and not black.
    EXPECT_EQ(decodeVideoFrame(*video, 0)[0], 0xFF000000u);
}

// Sound comes out as signed 16-bit samples whatever the file holds. An 8-bit value b becomes (b -
// 128) * 256, so 0x81 gives 256 and 0x00 gives -32768; 16-bit data is little-endian, so 34 12
// gives 0x1234. In the joined case the first chunk is one byte long, and its pad byte must not
// turn into a sample.
TEST(VideoFile, SoundTrack) {
    const ByteList eightBit{0x80, 0xFF, 0x00, 0x81, 0x7F};
    const ByteList sixteenBitStereo{0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12, 0x00, 0x00};
    struct Case {
        const char* name;
        ByteList soundList;
        std::vector<ByteList> soundChunks;
        int32_t rate;
        int32_t channels;
        std::vector<int16_t> samples;  // empty: silent
    } cases[] = {
        {"8-bit mono",
         soundStreamList(1, 1, 11025, 8),
         {eightBit},
         11025,
         1,
         {0, 127 * 256, -32768, 256, -256}},
        {"16-bit stereo",
         soundStreamList(1, 2, 22050, 16),
         {sixteenBitStereo},
         22050,
         2,
         {1, -1, -32768, 32767, 0x1234, 0}},
        {"chunks joined in order",
         soundStreamList(1, 1, 8000, 8),
         {{0x80}, {0x00, 0xFF}},
         8000,
         1,
         {0, -32768, 127 * 256}},
        {"a third sample of a stereo frame is dropped",
         soundStreamList(1, 2, 8000, 16),
         {{1, 0, 2, 0, 3, 0}},
         8000,
         2,
         {1, 2}},
        {"more than two channels play as mono",
         soundStreamList(1, 6, 8000, 8),
         {{0x80, 0x80}},
         8000,
         1,
         {0, 0}},
        {"4-bit ADPCM is silent", soundStreamList(0x11, 1, 22050, 4), {eightBit}, 0, 0, {}},
        {"24-bit is silent", soundStreamList(1, 1, 22050, 24), {eightBit}, 0, 0, {}},
        {"rate 0 is silent", soundStreamList(1, 1, 0, 8), {eightBit}, 0, 0, {}},
        {"no sound chunks", soundStreamList(1, 1, 8000, 8), {}, 0, 0, {}},
        {"one byte of 16-bit sound", soundStreamList(1, 1, 8000, 16), {{7}}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        ByteList movi = videoChunks({flatFrame(1)});
        for (const ByteList& chunk : c.soundChunks)
            appendBytes(movi, riffChunk("01wb", chunk));
        auto video = open(aviFile(headers({}, c.soundList), movi));
        ASSERT_TRUE(video) << c.name;
        const SoundSample* sound = videoSound(*video);
        // An empty sample list marks the silent cases, for which a null pointer is expected and
        // not an empty sound.
        if (c.samples.empty()) {
            EXPECT_EQ(sound, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(sound, nullptr) << c.name;
        EXPECT_EQ(sound->sampleRate, c.rate) << c.name;
        EXPECT_EQ(sound->channelCount, c.channels) << c.name;
        EXPECT_EQ(sound->bitsPerSample, 16) << c.name;
        // A sound frame is one sample for each channel: six stereo samples make three frames.
        EXPECT_EQ(sound->frameCount, int32_t(c.samples.size()) / c.channels) << c.name;
        EXPECT_EQ(sound->samples, c.samples) << c.name;
        EXPECT_FALSE(sound->loops) << c.name;
    }
}

// The two digits in a chunk code don't matter here: "00dc" and "03db" both count as frames, "01wb"
// and "02wb" both add to the one sound track. That makes three frames and 2 + 1 = 3 samples, with
// "JUNK" and "ix00" passed over. Frame 1 is the "03db" chunk, hence the level of 2.
TEST(VideoFile, MoviChunksOfEveryStreamAndInsideRecordLists) {
    const ByteList movi = concatenated({
        riffList("rec ", {riffChunk("00dc", flatFrame(1)), riffChunk("01wb", {0x80, 0x80})}),
        riffList("rec ",
                 {riffChunk("03db", flatFrame(2)), riffChunk("02wb", {0x80}), riffChunk("JUNK", {1, 2, 3})}),
        riffChunk("ix00", ByteList(12, 0)),
        riffChunk("00dc", flatFrame(3)),
    });
    auto video = open(aviFile(headers({}, soundStreamList(1, 1, 8000, 8)), movi));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->frameCount, 3);
    ASSERT_NE(videoSound(*video), nullptr);
    EXPECT_EQ(videoSound(*video)->frameCount, 3);
    EXPECT_EQ(decodeVideoFrame(*video, 1)[0], 0xFF020202u);
}

TEST(VideoFile, TruncatedChunkEndsTheScan) {
    ByteList file = simpleAvi({flatFrame(1), flatFrame(2)});
    // The sizes in the RIFF and "movi" headers now also reach past the end of the file, and the
    // first frame must still be found.
    file.resize(file.size() - 16 - 8 - 10);  // idx1 gone and the second frame cut short
    auto video = open(file);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->frameCount, 1);
}

TEST(VideoFile, RefusedFiles) {
    AviFields wide;
    wide.width = 2000;
    AviFields tall;
    tall.height = 1025;
    AviFields negative;
    negative.height = -16;
    AviFields otherCodec;
    // Handler and compression both have to name another codec, since either one alone is enough
    // for the file to open.
    otherCodec.handler = "MSVC";
    otherCodec.compression = "CRAM";
    AviFields handlerOnly;  // the stream handler alone marks Cinepak
    handlerOnly.compression = "\0\0\0\0";
    AviFields formatOnly;  // and so does the format's compression alone
    formatOnly.handler = "none";

    // Refusals come in two kinds: an AVI that can't be used is logged, while a file that isn't
    // recognised as an AVI, or is too short to be one, is refused without a message.
    struct Case {
        const char* name;
        ByteList file;
        bool opens;
        bool logged;
    } cases[] = {
        {"2000 pixels wide", simpleAvi({flatFrame(1)}, wide), false, true},
        {"1025 pixels tall", simpleAvi({flatFrame(1)}, tall), false, true},
        {"negative height", simpleAvi({flatFrame(1)}, negative), false, true},
        {"not Cinepak", simpleAvi({flatFrame(1)}, otherCodec), false, true},
        {"no frames", simpleAvi({}), false, true},
        {"Cinepak by handler", simpleAvi({flatFrame(1)}, handlerOnly), true, false},
        {"Cinepak by compression", simpleAvi({flatFrame(1)}, formatOnly), true, false},
        {"not RIFF",
         [] {
             auto f = simpleAvi({flatFrame(1)});
             f[0] = 'X';
             return f;
         }(),
         false, false},
        {"not AVI",
         [] {
             auto f = simpleAvi({flatFrame(1)});
             f[8] = 'W';
             return f;
         }(),
         false, false},
        {"shorter than 64 bytes",
         [] {
             auto f = simpleAvi({flatFrame(1)});
             // One byte below the 64 that the case names; the first bytes still read as a proper
             // AVI.
             f.resize(63);
             return f;
         }(),
         false, false},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto video = open(c.file);
        EXPECT_EQ(video != nullptr, c.opens) << c.name;
        EXPECT_EQ(log.text(), c.logged ? "video test.avi: geen Cinepak-AVI\n" : "") << c.name;
    }
}

// The text stream carries a valid 8-bit mono format, and there is a "01wb" chunk to go with it.
// Only the stream type keeps the file silent.
TEST(VideoFile, StreamTypeOtherThanVideoOrSoundIgnoresItsFormat) {
    AviFields fields;
    const ByteList textStream =
        riffList("strl", {streamHeader("txts", "none", 0, 0), soundFormat(1, 1, 8000, 8)});
    const ByteList movi = concatenated({videoChunks({flatFrame(1)}), riffChunk("01wb", {1, 2, 3})});
    auto video = open(aviFile(headers(fields, textStream), movi));
    ASSERT_TRUE(video);
    EXPECT_EQ(videoSound(*video), nullptr);
}

// Each must be refused or opened without reading outside the file (checked by the sanitizer build),
// without hanging and without allocating beyond the file's own size.
TEST(VideoFile, HostileFilesNeitherCrashNorHang) {
    const ByteList valid = simpleAvi({flatFrame(1), flatFrame(2)});
    std::vector<ByteList> cases;
    // Every chunk size field in turn set to something absurd.
    for (size_t at = 16; at + 4 <= valid.size(); ++at) {
        for (uint32_t size : {0xFFFFFFFFu, 0x7FFFFFFFu, 0u, 1u, 3u}) {
            ByteList file = valid;
            file[at] = uint8_t(size);
            file[at + 1] = uint8_t(size >> 8);
            file[at + 2] = uint8_t(size >> 16);
            file[at + 3] = uint8_t(size >> 24);
            cases.push_back(file);
        }
    }
    // A movi list of nothing but nested lists.
    ByteList nested;
    // Each list opens inside the one before and claims far more bytes than are left. Reading them
    // with one recursive call per list would go 20000 calls deep.
    for (int depth = 0; depth < 20000; ++depth) {
        appendCode(nested, "LIST");
        appendLE(nested, 0xFFFFFFF0u, 4);
        appendCode(nested, "rec ");
    }
    cases.push_back(aviFile(headers({}), nested));
    // Header chunks cut off by the end of the file.
    ByteList cut = aviFile({}, {});
    // Keeps just "RIFF", the size and "AVI ", so that the next chunk stands directly behind them.
    cut.resize(12);
    appendBytes(cut, riffChunk("strh", ByteList(64, 0)));
    cut.resize(12 + 8 + 6);
    // The zeros bring the file up to 64 bytes so that it isn't refused for its length. The chunk
    // still declares 64 bytes of data, and only 44 follow its header.
    cut.resize(64, 0);
    cases.push_back(cut);

    LogCapture quiet;
    for (const ByteList& file : cases) {
        auto video = open(file);
        if (!video) continue;
        // The undamaged file has two frames, and no wrong size may produce more.
        EXPECT_LE(video->frameCount, 2);
        // Starts one past the last frame and counts down, so the file is asked for a frame out of
        // range and then for repeated jumps back.
        for (int32_t frame = video->frameCount; frame >= 0; --frame)
            decodeVideoFrame(*video, frame);
    }
}

// The length stays the same and four random bytes change in each round, in headers or in data.
// Asking for frame 2 makes the decoder work through the frames before it as well, and the fixed
// seed lets a failing round be repeated.
TEST(VideoFile, RandomlyDamagedFilesOpenOrAreRefusedWithoutFault) {
    const ByteList valid = aviFile(headers({}, soundStreamList(1, 2, 8000, 16)),
                                   concatenated({videoChunks({flatFrame(1), redrawFrame(), flatFrame(3)}),
                                                 riffChunk("01wb", ByteList(40, 9))}));
    std::mt19937 random(7);
    LogCapture quiet;
    for (int round = 0; round < 3000; ++round) {
        ByteList damaged = valid;
        for (int change = 0; change < 4; ++change)
            damaged[random() % damaged.size()] = uint8_t(random());
        auto video = open(damaged);
        if (video) decodeVideoFrame(*video, 2);
    }
    SUCCEED();
}

TEST(VideoFile, OpensThroughTheGameFileReader) {
    TempFolder folder;
    const ByteList bytes = simpleAvi({flatFrame(1)});
    folder.write("Video/Intro.AVI", std::string(bytes.begin(), bytes.end()));
    // The folder and file were written with capitals and are opened in lower case, so on a
    // case-sensitive file system this passes only if the reader ignores case.
    auto video = openVideoFile(folder.path() + "/video/intro.avi");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->frameCount, 1);
    // Made after the first file was opened, so it covers the missing file alone: that gives null
    // and no message.
    LogCapture log;
    EXPECT_FALSE(openVideoFile(folder.path() + "/video/missing.avi"));
    EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace tovrank

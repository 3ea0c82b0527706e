// AVI files written by ffmpeg's Cinepak encoder at build time, compared with ffmpeg's own decoding
// of the same files (pictures as 24-bit RGB, sound as signed 16-bit little-endian samples).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Files.h"
#include "support/Fixtures.h"
#include "video/VideoFile.h"

namespace tovrank {
namespace {

std::vector<uint8_t> readFixture(const std::string& name) {
    auto bytes = readWholeFile(generatedFixturePath("video/" + name));
    return bytes ? *bytes : std::vector<uint8_t>{};
}

struct FfmpegCase {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t frames;
    double framesPerSecond;
    int32_t soundRate;  // 0: silent
    int32_t soundChannels;
};

const FfmpegCase ffmpegCases[] = {
    {"colour", 160, 120, 20, 10, 22050, 2},  // key frame every 8 frames, up to 3 strips, 16-bit stereo
    {"strips", 96, 64, 12, 15, 11025, 1},    // 4 to 8 strips per frame, 16-bit mono
    {"grey", 64, 48, 12, 12, 11025, 1},      // grey codebooks, 8-bit mono
    {"adpcm", 32, 32, 8, 15, 0, 0},          // 4-bit ADPCM sound: silent
};

// The frame's first differing pixel, or an empty text when it equals ffmpeg's.
std::string firstDifference(const std::vector<uint32_t>& argb, const std::vector<uint8_t>& rgb,
                            size_t frameAt, int32_t width) {
    for (size_t pixel = 0; pixel < argb.size(); ++pixel) {
        const uint8_t* expected = rgb.data() + frameAt + 3 * pixel;
        const uint32_t want =
            0xFF000000u | uint32_t(expected[0]) << 16 | uint32_t(expected[1]) << 8 | expected[2];
        if (argb[pixel] != want) {
            char text[96];
            std::snprintf(text, sizeof text, "pixel %d,%d is %08X, ffmpeg %08X", int(pixel % size_t(width)),
                          int(pixel / size_t(width)), argb[pixel], want);
            return text;
        }
    }
    return "";
}

TEST(FfmpegVideos, HeadersMatchWhatFfmpegWrote) {
#ifndef TOVRANK_FFMPEG_FIXTURES
    GTEST_SKIP() << "ffmpeg was not found when the build was configured";
#endif
    for (const FfmpegCase& c : ffmpegCases) {
        auto video = openVideoBytes(readFixture(std::string(c.name) + ".avi"), c.name);
        ASSERT_TRUE(video) << c.name;
        EXPECT_EQ(video->width, c.width) << c.name;
        EXPECT_EQ(video->height, c.height) << c.name;
        EXPECT_EQ(video->frameCount, c.frames) << c.name;
        EXPECT_NEAR(video->microsecondsPerFrame, 1000000.0 / c.framesPerSecond, 1e-6) << c.name;
        EXPECT_EQ(videoDurationTicks(*video), int32_t(c.frames * 60 / c.framesPerSecond + 0.5)) << c.name;
    }
}

// Cinepak stores ready RGB in its codebooks with one fixed conversion, the same as ffmpeg's, so the
// pictures agree exactly, forward and after every jump back.
TEST(FfmpegVideos, EveryFrameEqualsFfmpegsDecoding) {
#ifndef TOVRANK_FFMPEG_FIXTURES
    GTEST_SKIP() << "ffmpeg was not found when the build was configured";
#endif
    for (const FfmpegCase& c : ffmpegCases) {
        auto video = openVideoBytes(readFixture(std::string(c.name) + ".avi"), c.name);
        const std::vector<uint8_t> rgb = readFixture(std::string(c.name) + ".rgb");
        ASSERT_TRUE(video) << c.name;
        const size_t frameBytes = size_t(c.width) * size_t(c.height) * 3;
        ASSERT_EQ(rgb.size(), frameBytes * size_t(c.frames)) << c.name;

        std::vector<int32_t> order;
        for (int32_t frame = 0; frame < c.frames; ++frame)
            order.push_back(frame);
        for (int32_t frame = c.frames - 1; frame >= 0; frame -= 3)
            order.push_back(frame);  // backwards: each jump restarts from frame 0
        for (int32_t frame : order) {
            const std::vector<uint32_t>& picture = decodeVideoFrame(*video, frame);
            EXPECT_EQ(firstDifference(picture, rgb, frameBytes * size_t(frame), c.width), "")
                << c.name << " frame " << frame;
        }
    }
}

TEST(FfmpegVideos, SoundEqualsFfmpegsSamples) {
#ifndef TOVRANK_FFMPEG_FIXTURES
    GTEST_SKIP() << "ffmpeg was not found when the build was configured";
#endif
    for (const FfmpegCase& c : ffmpegCases) {
        auto video = openVideoBytes(readFixture(std::string(c.name) + ".avi"), c.name);
        ASSERT_TRUE(video) << c.name;
        const SoundSample* sound = videoSound(*video);
        if (c.soundRate == 0) {
            EXPECT_EQ(sound, nullptr) << c.name;
            continue;
        }
        const std::vector<uint8_t> pcm = readFixture(std::string(c.name) + ".pcm");
        ASSERT_NE(sound, nullptr) << c.name;
        EXPECT_EQ(sound->sampleRate, c.soundRate) << c.name;
        EXPECT_EQ(sound->channelCount, c.soundChannels) << c.name;
        ASSERT_EQ(sound->samples.size(), pcm.size() / 2) << c.name;
        EXPECT_EQ(sound->frameCount * c.soundChannels, int32_t(pcm.size() / 2)) << c.name;
        for (size_t i = 0; i < sound->samples.size(); ++i)
            ASSERT_EQ(sound->samples[i], int16_t(pcm[2 * i] | pcm[2 * i + 1] << 8))
                << c.name << " sample " << i;
    }
}

}  // namespace
}  // namespace tovrank

// A video's picture and its sound, measured together: an ffmpeg-made clip whose frame n is grey level
// 16 + 32 (n mod 8) and whose sound during frame n is the steady level 0.1 (n mod 8 + 1), played
// through SDL's disk audio driver (which writes what it plays into a file at the pace of a device).
// Each time a picture is chosen, the sound being heard is what the file holds at that moment.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "audio/AudioOutput.h"
#include "audio/Mixer.h"
#include "audio/SoundChannels.h"
#include "base/Files.h"
#include "platform/Platform.h"
#include "shell/AudioServices.h"
#include "shell/VideoServices.h"
#include "support/Environment.h"
#include "support/Fixtures.h"
#include "support/TempFolder.h"
#include "video/VideoFile.h"

namespace tovrank {
namespace {

using namespace std::chrono_literals;

constexpr int32_t markerCount = 8;
constexpr int64_t bytesPerOutputFrame = 4;

int32_t pictureMarker(const std::vector<uint32_t>& picture, int32_t width, int32_t height) {
    const uint32_t grey = picture[size_t(height / 2) * size_t(width) + size_t(width / 2)] & 0xFF;
    return int32_t(std::lround((double(grey) - 16) / 32)) % markerCount;
}

// -1 for silence (before the clip is heard).
int32_t soundMarker(int16_t sample) {
    const int32_t level = int32_t(std::lround(sample / 3276.7));
    return level >= 1 && level <= markerCount ? level - 1 : -1;
}

// The distance in frames between two markers, -4 ... 3.
int32_t markerDistance(int32_t picture, int32_t sound) {
    return (picture - sound + markerCount + markerCount / 2) % markerCount - markerCount / 2;
}

struct Shown {
    int64_t writtenFrames;  // output frames in the device's file when the picture was chosen
    int32_t followingMarker;
    int32_t clockMarker;  // what the engine clock alone would have shown
};

TEST(VideoSyncTest, PictureAndSoundStayWithinOneFrameOverTheClip) {
#if !defined(TOVRANK_FFMPEG_FIXTURES) || defined(_WIN32)
    GTEST_SKIP() << "needs ffmpeg's clip and SDL's disk audio driver";
#endif
    const auto bytes = readWholeFile(generatedFixturePath("video/sync.avi"));
    ASSERT_TRUE(bytes);
    auto video = openVideoBytes(*bytes, "sync.avi");
    ASSERT_TRUE(video);
    const SoundSample* sound = videoSound(*video);
    ASSERT_NE(sound, nullptr);

    TempFolder folder;
    const std::string played = folder.path() + "/played.raw";
    ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    ScopedEnvironment file("SDL_DISKAUDIOFILE", played);
    idleMixer();
    ASSERT_EQ(openAudioOutput(false, platformAudioDevice()), 0);
    std::this_thread::sleep_for(100ms);  // the device runs

    const uint32_t start = platform::tickCount();
    startVideoSound(sound, 0);
    const double clipMilliseconds = video->frameCount * video->microsecondsPerFrame / 1000;
    std::vector<Shown> shown;
    for (;;) {
        const uint32_t elapsed = platform::tickCount() - start;
        if (elapsed > clipMilliseconds + 300) break;
        // Only moments at which the device wrote nothing while the picture was chosen count.
        std::error_code before, after;
        const auto sizeBefore = std::filesystem::file_size(played, before);
        const int32_t ticks = int32_t(elapsed * 60 / 1000);
        const int32_t frame = videoFrameToShow(*video, ticks);
        const int32_t clockFrame = videoFrameAtTicks(*video, ticks);
        const auto sizeAfter = std::filesystem::file_size(played, after);
        if (!before && !after && sizeBefore == sizeAfter) {
            const int32_t marker =
                pictureMarker(decodeVideoFrame(*video, frame), video->width, video->height);
            const int32_t clockMarker =
                pictureMarker(decodeVideoFrame(*video, clockFrame), video->width, video->height);
            shown.push_back({int64_t(sizeBefore) / bytesPerOutputFrame, marker, clockMarker});
        }
        std::this_thread::sleep_for(4ms);
    }
    stopAudioOutput();
    stopVideoSound();

    std::ifstream in(played, std::ios::binary);
    std::vector<int16_t> left;
    int16_t pair[2];
    while (in.read(reinterpret_cast<char*>(pair), sizeof pair))
        left.push_back(pair[0]);
    ASSERT_FALSE(left.empty());

    // The file grows by one device buffer at a time, each heard over the time after it is written:
    // the sound heard when a picture is chosen is the middle of the last buffer written.
    const int64_t halfBuffer = 512;
    int32_t compared = 0, worstFollowing = 0, worstClock = 0;
    std::array<int32_t, markerCount> followingCounts{}, clockCounts{};
    for (const Shown& s : shown) {
        const int64_t heard = s.writtenFrames - halfBuffer;
        if (heard < 0 || heard >= int64_t(left.size())) continue;
        const int32_t soundAt = soundMarker(left[size_t(heard)]);
        if (soundAt < 0) continue;
        ++compared;
        worstFollowing = std::max(worstFollowing, std::abs(markerDistance(s.followingMarker, soundAt)));
        worstClock = std::max(worstClock, std::abs(markerDistance(s.clockMarker, soundAt)));
        ++followingCounts[size_t(markerDistance(s.followingMarker, soundAt) + markerCount / 2)];
        ++clockCounts[size_t(markerDistance(s.clockMarker, soundAt) + markerCount / 2)];
    }
    std::printf(
        "[ sync     ] %d pictures compared with the sound heard: at most %d frame(s) apart "
        "following the sound, %d by the engine clock alone\n",
        compared, worstFollowing, worstClock);
    for (int32_t d = 0; d < markerCount; ++d)
        std::printf("[ sync     ] %+d frames: %d following the sound, %d by the clock\n", d - markerCount / 2,
                    followingCounts[size_t(d)], clockCounts[size_t(d)]);
    EXPECT_GT(compared, 20);
    EXPECT_LE(worstFollowing, 1);
}

}  // namespace
}  // namespace tovrank

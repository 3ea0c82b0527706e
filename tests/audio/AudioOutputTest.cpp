// The mixer thread over a recording fake device, and over the system's own device.
#include "audio/AudioOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "audio/AudioLayer.h"
#include "audio/SoundChannels.h"
#include "base/Session.h"
#include "shell/AudioServices.h"
#include "shell/ProcessState.h"
#include "shell/StartupServices.h"
#include "support/Environment.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

using namespace std::chrono_literals;

// A device that plays nothing by itself: the test finishes buffers with `finish`, and the
// finished ones become done together at the start of the thread's next sweep (when it asks for
// buffer 0), as if the device had played them between two sweeps.
struct FakeDevice {
    std::mutex mutex;
    std::array<bool, outputBufferCount> done{};
    std::vector<int32_t> pending;
    std::vector<int32_t> writes;       // buffer indices in the order they were written
    std::vector<int16_t> firstValues;  // the first sample of each written buffer
    OutputBuffers buffers{};
    int32_t openResult = 0;
    int32_t opened = 0;
    int32_t closed = 0;
    std::atomic<int64_t> played = 0;  // what framesPlayed reports

    AudioDevice device() {
        AudioDevice device;
        device.open = [this](const OutputBuffers& given) {
            std::lock_guard lock(mutex);
            ++opened;
            buffers = given;
            done.fill(true);
            return openResult;
        };
        device.isDone = [this](int32_t buffer) {
            std::lock_guard lock(mutex);
            if (buffer == 0) {
                for (int32_t finished : pending)
                    done[size_t(finished)] = true;
                pending.clear();
            }
            return done[size_t(buffer)];
        };
        device.write = [this](int32_t buffer) {
            std::lock_guard lock(mutex);
            done[size_t(buffer)] = false;
            writes.push_back(buffer);
            firstValues.push_back(buffers[size_t(buffer)][0]);
        };
        device.close = [this] {
            std::lock_guard lock(mutex);
            ++closed;
        };
        device.framesPlayed = [this] { return played.load(); };
        return device;
    }

    void finish(std::vector<int32_t> buffersPlayed) {
        std::lock_guard lock(mutex);
        pending = std::move(buffersPlayed);
    }
    size_t writeCount() {
        std::lock_guard lock(mutex);
        return writes.size();
    }
    // Waits (at most some seconds) until `count` buffers have been written.
    bool waitForWrites(size_t count) {
        for (int32_t i = 0; i < 1000 && writeCount() < count; ++i)
            std::this_thread::sleep_for(5ms);
        return writeCount() >= count;
    }
};

// A ramp whose value tells the frame: frame k holds k.
SoundSample rampSample(int32_t frames) {
    SoundSample sample;
    sample.sampleRate = outputFrameRate;
    sample.channelCount = 1;
    sample.frameCount = frames;
    for (int32_t frame = 0; frame < frames; ++frame)
        sample.samples.push_back(int16_t(frame));
    return sample;
}

class AudioOutputTest : public ::testing::Test {
  protected:
    void SetUp() override { resetAudioLayer(); }
    void TearDown() override {
        stopAudioOutput();
        resetAudioLayer();
    }

    // Members, so that the thread is stopped (TearDown) before they go.
    FakeDevice fake;
    FakeDevice other;
};

TEST_F(AudioOutputTest, TheThreadFillsAllFourBuffersThenRefillsFinishedOnesInIndexOrder) {
    const SoundSample ramp = rampSample(10 * mixBlockFrames);
    playSample(1, ramp);
    ASSERT_EQ(openAudioOutput(false, fake.device()), 0);
    EXPECT_TRUE(mixerState().outputOpen);
    ASSERT_TRUE(fake.waitForWrites(4));
    std::this_thread::sleep_for(30ms);  // several sweeps: nothing is done, nothing more is written
    EXPECT_EQ(fake.writeCount(), 4u);

    fake.finish({2, 0});
    ASSERT_TRUE(fake.waitForWrites(6));
    fake.finish({3, 1});
    ASSERT_TRUE(fake.waitForWrites(8));
    stopAudioOutput();

    EXPECT_EQ(fake.writes, (std::vector<int32_t>{0, 1, 2, 3, 0, 2, 1, 3}));
    // Each write carries the next block of the sound.
    std::vector<int16_t> expectedFirstValues;
    for (int32_t block = 0; block < 8; ++block)
        expectedFirstValues.push_back(int16_t(block * mixBlockFrames));
    EXPECT_EQ(fake.firstValues, expectedFirstValues);
    EXPECT_EQ(fake.closed, 1);
    EXPECT_FALSE(mixerState().outputOpen);
}

// The video's sound as heard: its start position until the device plays the block it starts in,
// then moving with the device's played frames at the sample's own rate; nothing for another sample,
// past its end, or without a device that reports its position.
TEST_F(AudioOutputTest, TheHeardVideoSoundFollowsTheDevicesPlayedFrames) {
    SoundSample track = rampSample(3 * outputFrameRate);
    SoundSample halfRate = rampSample(3 * outputFrameRate / 2);
    halfRate.sampleRate = outputFrameRate / 2;
    SoundSample otherSample = rampSample(outputFrameRate);
    EXPECT_FALSE(heardVideoSoundSeconds(&track));  // no output open
    ASSERT_EQ(openAudioOutput(false, fake.device()), 0);
    ASSERT_TRUE(fake.waitForWrites(4));  // the sound starts in the fifth block
    const int64_t startFrame = 4 * mixBlockFrames;

    struct Case {
        const SoundSample* sample;
        int64_t played;
        std::optional<double> heard;
    };
    const Case cases[] = {
        {&track, 0, 0.5},
        {&track, startFrame, 0.5},
        {&track, startFrame + outputFrameRate, 1.5},
        {&halfRate, startFrame + outputFrameRate / 2, 1.0},
        {&track, startFrame + 3 * outputFrameRate, std::nullopt},  // heard to its end
    };
    for (const Case& c : cases) {
        startVideoSound(c.sample, 0.5);
        fake.played = c.played;
        const std::optional<double> heard = heardVideoSoundSeconds(c.sample);
        ASSERT_EQ(heard.has_value(), c.heard.has_value()) << c.played;
        if (c.heard) {
            EXPECT_NEAR(*heard, *c.heard, 1e-9) << c.played;
        }
        EXPECT_FALSE(heardVideoSoundSeconds(&otherSample)) << c.played;
    }
    stopVideoSound();
    EXPECT_FALSE(heardVideoSoundSeconds(&track));
}

TEST_F(AudioOutputTest, WithoutAPlayedPositionTheVideoSoundIsNotFollowed) {
    AudioDevice device = fake.device();
    device.framesPlayed = nullptr;
    ASSERT_EQ(openAudioOutput(false, device), 0);
    const SoundSample track = rampSample(outputFrameRate);
    startVideoSound(&track, 0);
    EXPECT_FALSE(heardVideoSoundSeconds(&track));
}

TEST_F(AudioOutputTest, WithTheOutputOpenTheMixerDecidesWhetherAChannelIsBusy) {
    const SoundSample shortSound = rampSample(100);
    ASSERT_EQ(openAudioOutput(false, fake.device()), 0);
    ASSERT_TRUE(fake.waitForWrites(4));  // nothing more is mixed until the device finishes a buffer
    playSample(2, shortSound);
    EXPECT_EQ(isChannelBusy(2), 1);
    fake.finish({0, 1, 2, 3});
    ASSERT_TRUE(fake.waitForWrites(8));
    EXPECT_EQ(isChannelBusy(2), 0);
}

TEST_F(AudioOutputTest, NoDeviceAndNoThreadInAHeadlessRunOrWhenTheDeviceFails) {
    FakeDevice& headless = fake;
    EXPECT_EQ(openAudioOutput(true, headless.device()), 0);
    EXPECT_EQ(headless.opened, 0);
    EXPECT_FALSE(mixerState().outputOpen);

    FakeDevice& missing = other;
    missing.openResult = 2;  // the wave-out "bad device" code
    EXPECT_EQ(openAudioOutput(false, missing.device()), 2);
    EXPECT_EQ(missing.opened, 1);
    EXPECT_FALSE(mixerState().outputOpen);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(missing.writeCount(), 0u);
    stopAudioOutput();
    EXPECT_EQ(missing.closed, 0);  // never opened, never closed

    // Without an output the clock answers.
    session().headlessMode = true;
    const SoundSample ramp = rampSample(44100);
    playSample(3, ramp);
    EXPECT_EQ(isChannelBusy(3), 1);
}

TEST_F(AudioOutputTest, OpeningTwiceKeepsTheFirstDevice) {
    ASSERT_EQ(openAudioOutput(false, fake.device()), 0);
    EXPECT_EQ(openAudioOutput(false, other.device()), 0);
    EXPECT_EQ(other.opened, 0);
    ASSERT_TRUE(fake.waitForWrites(4));
}

TEST_F(AudioOutputTest, TheStartUpServiceOpensNoDeviceInAHeadlessRun) {
    resetProcessState();
    installAudioServices();
    startupServices().openAudioOutput(true);
    EXPECT_FALSE(mixerState().outputOpen);
    resetProcessState();
}

// ---- the system's device ----------------------------------------------------------------------------

// Plays a sound through the system's device to its end; skipped where the system has no device.
bool playToTheEnd(const SoundSample& sound) {
    playSample(1, sound);
    // Generous: a device under an emulator can take seconds to start.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (isChannelBusy(1) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return !isChannelBusy(1);
}

#ifdef _WIN32
TEST_F(AudioOutputTest, TheWaveOutDevicePlaysASoundToItsEnd) {
    const int32_t error = openAudioOutput(false, platformAudioDevice());
    if (error != 0) GTEST_SKIP() << "no wave-out device (error " << error << ")";
    EXPECT_TRUE(mixerState().outputOpen);
    EXPECT_TRUE(playToTheEnd(rampSample(6 * mixBlockFrames)));
}
#else
// SDL's disk driver writes what the device plays into a file: the sound must come out whole, in
// order, on both sides, with at most gaps of silence where the mixer fell behind.
TEST_F(AudioOutputTest, TheSdlDeviceWritesTheMixedStreamInOrder) {
    TempFolder folder;
    const std::string outputFile = folder.path() + "/played.raw";
    ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    ScopedEnvironment file("SDL_DISKAUDIOFILE", outputFile);
    SoundSample sound = rampSample(8 * mixBlockFrames);
    for (int16_t& value : sound.samples)
        value = int16_t(value % 2000 + 1);  // never 0, so that gaps can be told apart
    ASSERT_EQ(openAudioOutput(false, platformAudioDevice()), 0);
    ASSERT_TRUE(playToTheEnd(sound));
    std::this_thread::sleep_for(150ms);  // the last buffers reach the file
    stopAudioOutput();

    std::ifstream played(outputFile, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t value = 0;
    while (played.read(reinterpret_cast<char*>(&value), sizeof value))
        samples.push_back(value);
    ASSERT_EQ(samples.size() % 2, 0u);
    std::vector<int16_t> sounding;
    for (size_t i = 0; i < samples.size(); i += 2) {
        ASSERT_EQ(samples[i], samples[i + 1]);
        if (samples[i] != 0) sounding.push_back(samples[i]);
    }
    EXPECT_EQ(sounding, sound.samples);
}

TEST_F(AudioOutputTest, TheSdlDummyDeviceOpensAgainAfterAStop) {
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    for (int32_t round = 0; round < 2; ++round) {
        ASSERT_EQ(openAudioOutput(false, platformAudioDevice()), 0);
        EXPECT_TRUE(playToTheEnd(rampSample(3 * mixBlockFrames)));
        stopAudioOutput();
        EXPECT_FALSE(mixerState().outputOpen);
    }
}

TEST_F(AudioOutputTest, AnUnknownSdlDriverIsAFailedOpen) {
    ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_NE(openAudioOutput(false, platformAudioDevice()), 0);
    EXPECT_FALSE(mixerState().outputOpen);
}
#endif

}  // namespace
}  // namespace tovrank

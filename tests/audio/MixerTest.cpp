// The mixer's blocks computed from the slot records, without a device or a thread.
#include "audio/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/AudioLayer.h"
#include "audio/SoundChannels.h"
#include "base/Session.h"

namespace tovrank {
namespace {

SoundSample makeSample(int32_t rate, int32_t channels, std::vector<int16_t> samples, bool loops = false) {
    SoundSample sample;
    sample.sampleRate = rate;
    sample.channelCount = channels;
    // Counts the frames while the samples are still here, as the move on the next line empties the
    // vector. Five stereo values give 2 frames; the half frame is not counted.
    sample.frameCount = int32_t(samples.size()) / channels;
    sample.samples = std::move(samples);
    sample.loops = loops;
    return sample;
}

MixerChannel& slot(int32_t number) {
    return mixerState().channels[size_t(number)];
}

std::vector<int16_t> mixOneBlock() {
    std::vector<int16_t> block(mixBlockSamples);
    mixBlock(mixerState(), MixBlock(block.data(), mixBlockSamples));
    return block;
}

// Left and right of every frame, for a mono expectation.
std::vector<int16_t> bothSides(const std::vector<int16_t>& mono) {
    std::vector<int16_t> stereo;
    for (int16_t value : mono) {
        stereo.push_back(value);
        stereo.push_back(value);
    }
    return stereo;
}

class MixerTest : public ::testing::Test {
  protected:
    // The mixer state is shared between tests, so each one clears it before and after itself.
    void SetUp() override { resetAudioLayer(); }
    void TearDown() override { resetAudioLayer(); }
};

struct SlotCase {
    std::string name;
    SoundSample sample;
    int32_t volume = fullChannelVolume;
    int32_t soundLevel = 7;
    std::vector<int16_t> expected;  // the block's first samples, left and right interleaved; the rest is 0
    bool activeAfterBlock = false;
};

// A 22050 Hz sample moves half a frame per output frame, so {0, 1000, -1000} is read at 0, 0.5, 1
// and 1.5, giving 0, 500, 1000, 0. When it loops, position 2.5 lies between -1000 and frame 0,
// giving -500. At 132300 Hz the step is 3; in a loop of two frames that leads from frame 0 to 1
// and back to 0, so 7 and 9 alternate. Volume 128 turns 1000 into 1000 * 128 / 255 = 501.
std::vector<SlotCase> slotCases() {
    return {
        {"MonoAtTheOutputRatePlaysEachFrameOnBothSides", makeSample(44100, 1, {1000, -2000, 3000, 32767}),
         255, 7, bothSides({1000, -2000, 3000, 32767}), false},
        {"StereoKeepsItsSides",
         makeSample(44100, 2, {100, -100, 200, -200, 300, -300}),
         255,
         7,
         {100, -100, 200, -200, 300, -300},
         false},
        // Every second frame is the midpoint (fraction 128); the last frame is held, never read past.
        {"HalfRateInterpolatesAndHoldsTheLastFrame", makeSample(22050, 1, {0, 1000, -1000}), 255, 7,
         bothSides({0, 500, 1000, 0, -1000, -1000}), false},
        {"HalfRateStereo",
         makeSample(22050, 2, {0, 100, 1000, 300}),
         255,
         7,
         {0, 100, 500, 200, 1000, 300, 1000, 300},
         false},
        // The 8-bit fraction is shifted arithmetically: half of -1 is -1, not 0.
        {"InterpolationShiftsTowardMinusInfinity", makeSample(22050, 1, {0, -1}), 255, 7,
         bothSides({0, -1, -1, -1}), false},
        // The looping sample interpolates its last frame toward frame 0 and starts again.
        {"LoopingSampleWrapsToItsStart", makeSample(22050, 1, {0, 1000, -1000}, true), 255, 7,
         bothSides({0, 500, 1000, 0, -1000, -500, 0, 500, 1000}), true},
        // Division by 255 truncates toward zero on both signs.
        {"Volume128", makeSample(44100, 1, {1000, -1000, 255, -255}), 128, 7,
         bothSides({501, -501, 128, -128}), false},
        {"Volume0IsSilent", makeSample(44100, 1, {1000, -1000}), 0, 7, bothSides({0, 0}), false},
        // Level 4 is master 146 of 256.
        {"SoundLevel4", makeSample(44100, 1, {1000, -1000, 32767}), 255, 4, bothSides({570, -570, 18687}),
         false},
        {"SoundLevel0SilencesEverything", makeSample(44100, 1, {1000, -1000}), 255, 0, bothSides({0, 0}),
         false},
        // A step longer than the whole looping sample still lands inside it.
        {"StepLongerThanALoopingSample", makeSample(132300, 1, {7, 9}, true), 255, 7,
         bothSides({7, 9, 7, 9, 7, 9}), true},
    };
}

TEST_F(MixerTest, OneSlotMixesAsTheTableSays) {
    // A playing slot points at the sample and makes no copy. The returned vector lives as long as
    // the loop, so each sample outlasts its mixing.
    for (const SlotCase& test : slotCases()) {
        SCOPED_TRACE(test.name);
        resetAudioLayer();
        setChannelVolume(2, test.volume);
        setSoundLevel(test.soundLevel);
        playSample(2, test.sample);
        const std::vector<int16_t> block = mixOneBlock();
        const std::vector<int16_t> head(block.begin(), block.begin() + ptrdiff_t(test.expected.size()));
        EXPECT_EQ(head, test.expected);
        // A looping sample fills the whole block, so silence after the listed values is expected
        // just for the others.
        if (!test.sample.loops) {
            const bool restSilent = std::all_of(block.begin() + ptrdiff_t(test.expected.size()), block.end(),
                                                [](int16_t value) { return value == 0; });
            EXPECT_TRUE(restSilent);
        }
        EXPECT_EQ(slot(2).active.load(), test.activeAfterBlock);
    }
}

TEST_F(MixerTest, PositionAdvancesByTheStepAcrossBlocks) {
    const SoundSample sample = makeSample(22050, 1, std::vector<int16_t>(3000, 5));
    playSample(1, sample);
    mixOneBlock();
    // At half a frame per output frame, the 1024 frames of a block move the position by 512. The
    // step 0.5 is exact in binary, so an exact comparison works.
    EXPECT_EQ(slot(1).position, 512.0);
    mixOneBlock();
    EXPECT_EQ(slot(1).position, 1024.0);
    EXPECT_TRUE(slot(1).active);
}

TEST_F(MixerTest, AFadeOf1000MsRampsOver44100FramesAndStopsTheSlot) {
    // 25500 at gain g gives 100 * g: the output shows the gain of every frame.
    const SoundSample loud = makeSample(44100, 1, std::vector<int16_t>(64, 25500), true);
    // The 64-frame sample loops, so that the fade is what stops the slot and not the end of the
    // sound.
    playSample(3, loud);
    fadeOutChannel(3, 1000);
    ASSERT_EQ(slot(3).fadeTotal, 44100);

    std::vector<int16_t> left;
    // 43 blocks would be 44032 frames, short of the fade; the 44th covers its end and the silence
    // after it.
    for (int32_t block = 0; block < 44; ++block) {  // 45056 frames
        const std::vector<int16_t> samples = mixOneBlock();
        for (size_t i = 0; i < samples.size(); i += 2) {
            ASSERT_EQ(samples[i], samples[i + 1]);
            left.push_back(samples[i]);
        }
    }
    // The gain is a whole number, rounded down from the share of frames left: 255 at frame 0, 254
    // at frame 1 and 127 at frame 22050, which gives 25500, 25400 and 12700.
    for (int32_t frame = 0; frame < 44100; ++frame)
        ASSERT_EQ(left[size_t(frame)], 100 * (255 * (44100 - frame) / 44100)) << "frame " << frame;
    for (size_t frame = 44100; frame < left.size(); ++frame)
        ASSERT_EQ(left[frame], 0) << "frame " << frame;
    EXPECT_FALSE(slot(3).active);
    EXPECT_EQ(slot(3).fadeTotal, 0);
    mixerState().outputOpen = true;  // with an output the mixer's word counts
    EXPECT_EQ(isChannelBusy(3), 0);
}

TEST_F(MixerTest, AFadeStartsFromTheChannelVolume) {
    const SoundSample loud = makeSample(44100, 1, std::vector<int16_t>(2048, 25500));
    setChannelVolume(4, 102);
    playSample(4, loud);
    fadeOutChannel(4, 10);  // 441 frames
    const std::vector<int16_t> block = mixOneBlock();
    // The fade starts at gain 102, not 255: 25500 * 102 / 255 = 10200. Indexes are doubled because
    // left and right alternate.
    EXPECT_EQ(block[0], 10200);
    EXPECT_EQ(block[2 * 220], 5100);  // gain 102 * 221 / 441 = 51
    EXPECT_EQ(block[2 * 440], 0);     // gain 102 * 1 / 441 = 0
    // The sample has 2048 frames, so there is sound left here; the finished fade is what silences
    // it.
    EXPECT_EQ(block[2 * 441], 0);
    EXPECT_FALSE(slot(4).active);
}

struct ClipCase {
    std::string name;
    int16_t value;
    int32_t soundLevel;
    int16_t expected;
};

// Both slots play the same sample, so the sum is twice the value. The master level must be applied
// before clipping: at level 3 the sum 60000 becomes 60000 * 109 / 256 = 25546, while clipping
// first would give 13951.
TEST_F(MixerTest, SumsBeyond16BitsClipInsteadOfWrapping) {
    const std::vector<ClipCase> cases = {
        {"LoudPositive", 30000, 7, 32767},
        {"LoudNegative", -30000, 7, -32768},
        {"ScaledBackIntoRange", 30000, 3, 60000 * 109 / 256},
        {"ExtremesOfBothSlots", -32768, 7, -32768},
    };
    for (const ClipCase& test : cases) {
        SCOPED_TRACE(test.name);
        resetAudioLayer();
        setSoundLevel(test.soundLevel);
        const SoundSample sample = makeSample(44100, 1, std::vector<int16_t>(2048, test.value));
        playSample(1, sample);
        playSample(8, sample);
        const std::vector<int16_t> block = mixOneBlock();
        EXPECT_EQ(block.front(), test.expected);
        EXPECT_EQ(block.back(), test.expected);
    }
}

TEST_F(MixerTest, TheVideoSoundOnSlot9PlaysAtFullVolume) {
    const SoundSample track = makeSample(44100, 2, {1000, -1000, 2000, -2000, 3000, -3000});
    setChannelVolume(9, 10);  // slot 9 is not a sound channel: its volume stays 255
    startVideoSound(&track, 0.0);
    const std::vector<int16_t> block = mixOneBlock();
    EXPECT_EQ(std::vector<int16_t>(block.begin(), block.begin() + 8),
              (std::vector<int16_t>{1000, -1000, 2000, -2000, 3000, -3000, 0, 0}));
    EXPECT_FALSE(slot(videoSoundSlot).active);
}

TEST_F(MixerTest, SlotsAddUpAndIdleOrEmptySlotsAreSkipped) {
    const SoundSample a = makeSample(44100, 1, std::vector<int16_t>(2048, 1000));
    const SoundSample b = makeSample(44100, 2, std::vector<int16_t>(4096, -300));
    playSample(1, a);
    playSample(5, b);
    // Set to 0 after the start and back to 255 before mixing: the block uses the volume in force
    // when it is mixed.
    setChannelVolume(5, 0);
    playSample(7, a);
    stopChannel(7);
    slot(6).active = true;  // no sample: nothing to read
    setChannelVolume(5, 255);
    const std::vector<int16_t> block = mixOneBlock();
    // 1000 from slot 1 and -300 from slot 5; the stopped slot 7 and slot 6 without a sample add
    // nothing.
    EXPECT_EQ(block[0], 700);
    EXPECT_EQ(block[mixBlockSamples - 1], 700);
}

TEST_F(MixerTest, AHeaderClaimingMoreFramesThanStoredEndsAtTheStoredOnes) {
    SoundSample sample = makeSample(44100, 2, {10, 20, 30, 40, 50});  // two whole frames and a half
    // The header now claims 1000 frames over 5 stored values. Mixing has to stop after 2 whole
    // frames: the lone 50 is not played, and going on would read past the vector.
    sample.frameCount = 1000;
    playSample(1, sample);
    const std::vector<int16_t> block = mixOneBlock();
    EXPECT_EQ(std::vector<int16_t>(block.begin(), block.begin() + 6),
              (std::vector<int16_t>{10, 20, 30, 40, 0, 0}));
    EXPECT_FALSE(slot(1).active);
}

// Adds 1000 to every sum, as a playing CD track of constant samples would.
void addConstantCdAudio(MixSums sums) {
    for (int32_t& sum : sums)
        sum += 1000;
}

TEST_F(MixerTest, TheCdStreamAddsAtUnityGainAndFollowsTheMasterLevel) {
    // With no slot playing and the default hook, which adds nothing, the block is silent.
    std::vector<int16_t> block = mixOneBlock();
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t value) { return value == 0; }));

    mixerState().addCdAudio = addConstantCdAudio;
    setChannelVolume(1, 0);  // channel volumes do not reach the CD stream
    block = mixOneBlock();
    EXPECT_EQ(block.front(), 1000);
    EXPECT_EQ(block.back(), 1000);
    setSoundLevel(0);
    block = mixOneBlock();
    EXPECT_EQ(block.front(), 0);

    // The reset must put the default hook back, or this one would sound in later tests.
    resetAudioLayer();
    EXPECT_EQ(mixerState().addCdAudio, addNoCdAudio);
}

}  // namespace
}  // namespace tovrank

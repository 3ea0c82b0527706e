/*
 * Checks that the audio operations installed in the engine's services reach the shared mixer
 * state. A test starts the movie or calls engineServices().audio, then looks at the mixer slot or
 * level that the call should have changed. The fixture installs the services after the engine's
 * own setup and resets the audio layer before the engine's teardown. Results are read from the
 * slot records; no test mixes a block itself.
 */
#include "shell/AudioServices.h"

#include <gtest/gtest.h>

#include "audio/AudioLayer.h"
#include "audio/Mixer.h"
#include "engine/PlaybackFixture.h"
#include "moviefiles/Sound.h"
#include "support/TempFolder.h"

namespace tovrank::playbacktest {
namespace {

class AudioServicesTest : public PlaybackTest {
  protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        installAudioServices();
    }
    void TearDown() override {
        resetAudioLayer();
        PlaybackTest::TearDown();
    }

    static const SoundSample* beep() {
        // The reference packs the cast library number in its upper 16 bits and the member number
        // in its lower 16, so it is split again for findMember.
        const int32_t reference = findMemberByName(*stageContext().movie, "beep", 0);
        CastLib* castLib = nullptr;
        CastMember* member = findMember(*stageContext().movie, reference >> 16, reference & 0xFFFF, &castLib);
        return member && castLib ? decodeSound(*castLib, *member) : nullptr;
    }
    static const MixerChannel& slot(int32_t number) { return mixerState().channels[size_t(number)]; }
};

TEST_F(AudioServicesTest, TheScoresSoundChannelPlaysTheMemberInTheMixer) {
    play("channels");
    ASSERT_TRUE(beep());
    playerTick();  // frame 2 starts the sound
    EXPECT_TRUE(slot(1).active);
    EXPECT_EQ(slot(1).sample, beep());
    EXPECT_TRUE(engineServices().audio.isChannelBusy(1));
    playerTick();
    playerTick();  // frame 4: the channel is empty
    EXPECT_FALSE(slot(1).active);
    EXPECT_FALSE(engineServices().audio.isChannelBusy(1));
}

TEST_F(AudioServicesTest, TheEngineReachesEveryOperation) {
    play("channels");
    AudioService& audio = engineServices().audio;
    const int32_t reference = findMemberByName(*stageContext().movie, "beep", 0);
    audio.playMemberSound(5, reference >> 16, reference & 0xFFFF);
    EXPECT_EQ(slot(5).sample, beep());
    audio.fadeOutChannel(5, 100);
    // 100 ms at 44100 output frames per second are 4410 frames.
    EXPECT_EQ(slot(5).fadeTotal, 4410);
    audio.stopChannel(5);
    EXPECT_FALSE(slot(5).active);

    audio.setChannelVolume(2, 400);
    EXPECT_EQ(audio.getChannelVolume(2), 255);
    audio.setChannelVolume(2, 40);
    EXPECT_EQ(audio.getChannelVolume(2), 40);
    audio.setSoundLevel(4);
    EXPECT_EQ(mixerState().masterLevel, 146);

    TempFolder folder;
    // The explicit lengths 36 and 8 keep the zero bytes, at which a plain literal would end. The
    // RIFF size 0x2E is 46: 4 for WAVE, 24 for the format chunk, 8 for the data header and 10 for
    // the mono 8-bit frames.
    const std::string wave =
        std::string("RIFF\x2E\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0", 36) +
        std::string("data\x0A\0\0\0", 8) + std::string(10, '\x80');
    auto sample = audio.loadWaveFile(folder.write("klik.wav", wave));
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->frameCount, 10);
    audio.playSample(6, *sample);
    EXPECT_EQ(slot(6).sample, sample.get());
    audio.stopChannel(6);

    audio.startVideoSound(sample.get(), 0.0);
    EXPECT_TRUE(slot(videoSoundSlot).active);
    audio.stopVideoSound();
    EXPECT_EQ(slot(videoSoundSlot).sample, nullptr);
}

TEST_F(AudioServicesTest, InstallingStartsWithIdleSlots) {
    play("channels");
    playerTick();
    ASSERT_TRUE(slot(1).active);
    installAudioServices();
    EXPECT_FALSE(slot(1).active);
    EXPECT_EQ(slot(1).sample, nullptr);
}

}  // namespace
}  // namespace tovrank::playbacktest

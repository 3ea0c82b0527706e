/*
 * Drives the sound channels through their public calls and then looks straight into the global
 * mixer state, with no audio device. The fixture resets that state around a test and turns on
 * headless mode, in which a channel counts as busy according to a clock the test sets by hand;
 * once outputOpen is set, the active flag decides instead. Slots hold a pointer to the sample they
 * play, so a sample has to outlive its playing. The last tests build a small movie in memory, play
 * its sound members on the same channels and compare the slot's pointer with what decodeSound
 * returns.
 */
#include "audio/SoundChannels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/AudioLayer.h"
#include "audio/Mixer.h"
#include "base/Session.h"
#include "moviefiles/Movie.h"
#include "moviefiles/MovieFixtures.h"
#include "moviefiles/Sound.h"

namespace tovrank {
namespace {

// The sample values are all zero, because the tests look at rates, lengths and slot state and not
// at the sound itself. A frame holds one value per channel, so 10 stereo frames take 20 values.
SoundSample makeSample(int32_t rate, int32_t frames, bool loops = false, int32_t channels = 1) {
    SoundSample sample;
    sample.sampleRate = rate;
    sample.channelCount = channels;
    sample.frameCount = frames;
    sample.samples.assign(size_t(frames) * size_t(channels), 0);
    sample.loops = loops;
    return sample;
}

// The channel number is the array index, with nothing subtracted: slots 0 and 9 exist as well,
// next to the sound channels 1 to 8. The reference is to live state, so a test can hold it and
// watch later calls change it. The number is not checked here.
MixerChannel& slot(int32_t number) {
    return mixerState().channels[size_t(number)];
}

// A headless run without an output device: the simulated clock is set by hand.
class SoundChannelsTest : public ::testing::Test {
  protected:
    // The clock is not set here, so a test whose result depends on a particular time has to call
    // setClock before it starts a sound.
    void SetUp() override {
        resetAudioLayer();
        session().headlessMode = true;
    }
    // Runs before the fixture's members are destroyed, so no slot is left pointing at one of their
    // samples.
    void TearDown() override { resetAudioLayer(); }

    static void setClock(uint32_t now) { session().simulatedClock = now; }

    // 44100 frames at 22050 Hz last exactly 2000 ms, a length that the clock tests rely on.
    const SoundSample twoSeconds = makeSample(22050, 44100);
    // 100 frames at 11025 Hz last about 9 ms, so when this sound is still busy much later, that
    // can only come from its looping.
    const SoundSample looping = makeSample(11025, 100, true);
};

TEST_F(SoundChannelsTest, PlayingASampleSetsUpItsSlot) {
    setClock(5000);
    playSample(4, twoSeconds);
    const MixerChannel& channel = slot(4);
    EXPECT_EQ(channel.sample, &twoSeconds);
    EXPECT_TRUE(channel.active);
    EXPECT_EQ(channel.position, 0.0);
    // The step is source frames per output frame at an output rate of 44100 Hz: 22050 / 44100 =
    // 0.5.
    EXPECT_EQ(channel.step, 0.5);
    EXPECT_EQ(channel.startTime, 5000u);
    EXPECT_EQ(channel.durationMs, 2000);
    EXPECT_EQ(channel.fadeTotal, 0);
    EXPECT_FALSE(slot(3).active);
    EXPECT_FALSE(slot(5).active);

    // A new sound replaces the old one from its start, and a running fade ends.
    fadeOutChannel(4, 500);
    setClock(7000);
    const SoundSample other = makeSample(8000, 1001);
    playSample(4, other);
    EXPECT_EQ(channel.sample, &other);
    EXPECT_EQ(channel.startTime, 7000u);
    EXPECT_EQ(channel.durationMs, 125);  // 125.125 truncated
    EXPECT_EQ(channel.fadeTotal, 0);
    EXPECT_DOUBLE_EQ(channel.step, 8000.0 / 44100.0);
}

TEST_F(SoundChannelsTest, SamplesWithoutAUsableRateNeverStart) {
    for (int32_t rate : {0, -1, std::numeric_limits<int32_t>::min()}) {
        // This sample lives for one pass of the loop. A refused start must leave the slot's
        // pointer null, or the slot would refer to a destroyed sample.
        const SoundSample sample = makeSample(rate, 10);
        playSample(1, sample);
        EXPECT_FALSE(slot(1).active) << rate;
        EXPECT_EQ(slot(1).sample, nullptr) << rate;
        startVideoSound(&sample, 0);
        EXPECT_FALSE(slot(videoSoundSlot).active) << rate;
    }
}

TEST_F(SoundChannelsTest, SlotsOutsideOneToEightAreIgnored) {
    // Moves channels 1 to 8 away from the default, so the 255 read below cannot come from a wrong
    // number being clamped onto a real channel, which would give 100.
    for (int32_t number = 1; number <= 8; ++number)
        setChannelVolume(number, 100);
    for (int32_t number : {0, 9, -1, 10, 1000, std::numeric_limits<int32_t>::min()}) {
        playSample(number, twoSeconds);
        setChannelVolume(number, 7);
        fadeOutChannel(number, 100);
        stopChannel(number);
        EXPECT_EQ(isChannelBusy(number), 0) << number;
        EXPECT_EQ(getChannelVolume(number), 255) << number;
    }
    for (const MixerChannel& channel : mixerState().channels)
        EXPECT_FALSE(channel.active);
    // Slots 0 and 9 do have a stored volume, so a check against the array's size alone would have
    // let the 7 through to them.
    EXPECT_EQ(mixerState().channelVolume[0], 255);
    EXPECT_EQ(mixerState().channelVolume[9], 255);
}

TEST_F(SoundChannelsTest, AFadeRunsItsLengthAndThenTheSlotIsIdle) {
    setClock(10000);
    playSample(3, looping);
    setClock(20000);
    // The fade counts from this call and not from the start of the sound: 20000 + 1000 = 21000.
    // Its length is also kept in output frames, 1000 * 44100 / 1000 = 44100.
    fadeOutChannel(3, 1000);
    MixerChannel& channel = slot(3);
    EXPECT_EQ(channel.fadeTotal, 44100);
    EXPECT_EQ(channel.fadeRemaining, 44100);
    EXPECT_EQ(channel.fadeEndTime, 21000u);

    setClock(20999);
    EXPECT_EQ(isChannelBusy(3), 1);
    EXPECT_TRUE(channel.active);
    setClock(21000);
    // Without output, asking is what ends the fade: the call finds the end time reached and clears
    // the slot. The checks of active and fadeTotal therefore have to come after it.
    EXPECT_EQ(isChannelBusy(3), 0);
    EXPECT_FALSE(channel.active);
    EXPECT_EQ(channel.fadeTotal, 0);
    // Back inside the fade's time span the channel stays idle, which shows that the slot was
    // really stopped and that the answer was not just worked out from the clock.
    setClock(20000);
    EXPECT_EQ(isChannelBusy(3), 0);
}

TEST_F(SoundChannelsTest, ANewFadeStartsAgainFromFullVolume) {
    playSample(2, looping);
    fadeOutChannel(2, 1000);
    slot(2).fadeRemaining = 100;  // as the mixer leaves it part-way through
    setClock(50000);
    fadeOutChannel(2, 10);
    // 10 ms give 10 * 44100 / 1000 = 441 frames. The 100 frames left over from the first fade play
    // no part.
    EXPECT_EQ(slot(2).fadeTotal, 441);
    EXPECT_EQ(slot(2).fadeRemaining, 441);
    EXPECT_EQ(slot(2).fadeEndTime, 50010u);

    // Long fades keep their length (the product needs 64 bits).
    fadeOutChannel(2, std::numeric_limits<int32_t>::max());
    // The result is 94704028832 frames, so the stored length needs more than 32 bits as well, not
    // just the product.
    EXPECT_EQ(slot(2).fadeTotal, int64_t(std::numeric_limits<int32_t>::max()) * 44100 / 1000);
}

TEST_F(SoundChannelsTest, AFadeOnAnIdleSlotIsIgnored) {
    fadeOutChannel(6, 1000);
    EXPECT_EQ(slot(6).fadeTotal, 0);
    // The ignored fade must not be remembered either: a sound started afterwards plays without
    // one.
    playSample(6, twoSeconds);
    EXPECT_EQ(slot(6).fadeTotal, 0);
    EXPECT_EQ(getChannelVolume(6), 255);
    EXPECT_EQ(isChannelBusy(6), 1);
}

TEST_F(SoundChannelsTest, AFadeOfNoTimeStopsAtOnce) {
    // A fadeTotal of 0 marks a slot without a fade, so a fade of no length cannot be stored as one
    // and has to stop the sound straight away. Negative times take the same path.
    for (int32_t milliseconds : {0, -1, -5000}) {
        playSample(7, looping);
        fadeOutChannel(7, milliseconds);
        EXPECT_FALSE(slot(7).active) << milliseconds;
        EXPECT_EQ(slot(7).fadeTotal, 0) << milliseconds;
    }
}

TEST_F(SoundChannelsTest, StoppingClearsTheSlotAndItsFade) {
    playSample(8, looping);
    fadeOutChannel(8, 300);
    stopChannel(8);
    EXPECT_FALSE(slot(8).active);
    EXPECT_EQ(slot(8).fadeTotal, 0);
    EXPECT_EQ(isChannelBusy(8), 0);
}

TEST_F(SoundChannelsTest, WithoutOutputBusyFollowsTheClock) {
    setClock(1000000);
    playSample(1, twoSeconds);
    playSample(2, looping);
    // 1999 ms after the start is the last busy moment of a 2000 ms sound; at exactly 2000 ms it is
    // done.
    setClock(1001999);
    EXPECT_EQ(isChannelBusy(1), 1);
    setClock(1002000);
    EXPECT_EQ(isChannelBusy(1), 0);
    EXPECT_EQ(isChannelBusy(2), 1);  // a looping sound plays on until stopped
    setClock(1000000 + 3600000);
    EXPECT_EQ(isChannelBusy(2), 1);
    stopChannel(2);
    EXPECT_EQ(isChannelBusy(2), 0);

    // The time since the start is unsigned: a clock behind the start reads as long past.
    setClock(1000000);
    playSample(1, twoSeconds);
    // 999000 - 1000000 wraps to 4294966296 ms, far more than the sound's 2000.
    setClock(999000);
    EXPECT_EQ(isChannelBusy(1), 0);
}

TEST_F(SoundChannelsTest, BusyByClockAcrossTheClockWrapping) {
    // This is 256 ms before the 32-bit clock wraps to 0. Elapsed time has to be found by unsigned
    // subtraction, since comparing start and end times directly would fail across the wrap.
    setClock(0xFFFFFF00u);
    playSample(5, twoSeconds);
    playSample(6, looping);
    setClock(0xFFFFFF00u);
    fadeOutChannel(6, 0x200);  // ends at 0x100, after the wrap
    setClock(0x100);           // 512 ms after the start
    EXPECT_EQ(isChannelBusy(5), 1);
    EXPECT_EQ(isChannelBusy(6), 0);
    // The sum wraps to 1744, exactly 2000 ms after the start.
    setClock(0xFFFFFF00u + 2000);
    EXPECT_EQ(isChannelBusy(5), 0);
}

TEST_F(SoundChannelsTest, WithTheOutputOpenBusyIsTheActiveFlag) {
    // Setting the flag by hand is enough to change how busy is decided.
    mixerState().outputOpen = true;
    setClock(1000);
    playSample(1, twoSeconds);
    fadeOutChannel(1, 10);
    setClock(100000);  // the clock says done; only the mixer ends a sound
    EXPECT_EQ(isChannelBusy(1), 1);
    EXPECT_TRUE(slot(1).active);
    slot(1).active = false;  // as the mixer does at the end of the sample
    EXPECT_EQ(isChannelBusy(1), 0);
}

TEST_F(SoundChannelsTest, ChannelVolumesAreClamped) {
    struct Case {
        int32_t given;
        int32_t stored;
    } cases[] = {{300, 255}, {-5, 0},    {128, 128},
                 {0, 0},     {255, 255}, {std::numeric_limits<int32_t>::min(), 0}};
    for (const Case& c : cases) {
        setChannelVolume(3, c.given);
        EXPECT_EQ(getChannelVolume(3), c.stored) << c.given;
    }
    // The neighbours still have their default, so the writes reached channel 3 alone.
    EXPECT_EQ(getChannelVolume(2), 255);
    EXPECT_EQ(getChannelVolume(4), 255);
}

TEST_F(SoundChannelsTest, SoundLevelsGiveTheMasterLevel) {
    EXPECT_EQ(mixerState().masterLevel, 256);
    // Levels are clamped to 0 to 7 and scaled as level * 256 / 7, truncated: level 3 gives 768 / 7
    // = 109.7, so 109. The clamp has to come before the product, or the largest int32_t would
    // overflow.
    struct Case {
        int32_t level;
        int32_t master;
    } cases[] = {{0, 0},
                 {1, 36},
                 {2, 73},
                 {3, 109},
                 {4, 146},
                 {5, 182},
                 {6, 219},
                 {7, 256},
                 {9, 256},
                 {-3, 0},
                 {std::numeric_limits<int32_t>::max(), 256}};
    for (const Case& c : cases) {
        setSoundLevel(c.level);
        EXPECT_EQ(mixerState().masterLevel, c.master) << c.level;
    }
}

TEST_F(SoundChannelsTest, VideoSoundUsesSlotNine) {
    const SoundSample track = makeSample(10, 10);
    MixerChannel& video = slot(videoSoundSlot);
    // A marker value: the test can tell from it whether starting the video sound writes the start
    // time.
    video.startTime = 77;
    startVideoSound(&track, 0.5);
    EXPECT_EQ(video.sample, &track);
    // The position is in source frames: 0.5 s at 10 Hz is frame 5.
    EXPECT_EQ(video.position, 5.0);
    EXPECT_DOUBLE_EQ(video.step, 10.0 / 44100.0);
    EXPECT_TRUE(video.active);
    EXPECT_EQ(video.startTime, 77u);  // start, duration and fade belong to the sound channels
    // The slot is active here and still reports 0, because the busy and volume queries answer only
    // for channels 1 to 8.
    EXPECT_EQ(isChannelBusy(videoSoundSlot), 0);
    EXPECT_EQ(getChannelVolume(videoSoundSlot), 255);

    stopVideoSound();
    EXPECT_FALSE(video.active);
    EXPECT_EQ(video.sample, nullptr);
}

TEST_F(SoundChannelsTest, VideoSoundStartingPoints) {
    const SoundSample track = makeSample(10, 10);
    // The position is seconds times rate, and the slot is active only while that lies below the 10
    // frames. At 0.95 s the position is 9.5, inside the last frame, so it still plays; at 1.0 s it
    // is 10.0 and nothing is left. A position past the end is stored all the same.
    struct Case {
        const char* what;
        double seconds;
        bool active;
        double position;
    } cases[] = {
        {"the last frame", 0.95, true, 9.5},
        {"exactly the end", 1.0, false, 10.0},
        {"past the end", 30.0, false, 300.0},
        {"before the start plays from the start", -2.0, true, 0.0},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left, so the active flag checked below comes from this
        // start.
        stopVideoSound();
        startVideoSound(&track, c.seconds);
        EXPECT_EQ(slot(videoSoundSlot).active, c.active) << c.what;
        EXPECT_DOUBLE_EQ(slot(videoSoundSlot).position, c.position) << c.what;
    }
    // Ordered comparisons with NaN are false, so a test for "past the end" alone would let it
    // through as a playable position.
    startVideoSound(&track, std::nan(""));
    EXPECT_FALSE(slot(videoSoundSlot).active);

    // No sample: slot 9 is left as it was.
    startVideoSound(&track, 0);
    startVideoSound(nullptr, 0);
    EXPECT_TRUE(slot(videoSoundSlot).active);
    EXPECT_EQ(slot(videoSoundSlot).sample, &track);
}

TEST_F(SoundChannelsTest, ResetLeavesEverySlotIdleAtFullVolume) {
    playSample(1, looping);
    startVideoSound(&looping, 0);
    setChannelVolume(1, 3);
    setSoundLevel(2);
    mixerState().outputOpen = true;
    resetAudioLayer();
    // Runs over the whole array, slots 0 and 9 included.
    for (int32_t number = 0; number < mixerSlotCount; ++number) {
        EXPECT_FALSE(slot(number).active) << number;
        EXPECT_EQ(slot(number).sample, nullptr) << number;
        EXPECT_EQ(mixerState().channelVolume[size_t(number)], 255) << number;
    }
    EXPECT_EQ(mixerState().masterLevel, 256);
    EXPECT_FALSE(mixerState().outputOpen);
}

// ---- sound members ----

using testing::appendBE16;
using testing::appendBE32;

// An "snd " resource of format 2 with one buffer command and a standard 8-bit header.
std::vector<uint8_t> soundResource(uint16_t rate, const std::vector<uint8_t>& samples) {
    // Format 2, a reference count of 0 and one command, each as a big-endian 16-bit number.
    std::vector<uint8_t> out = {0, 2, 0, 0, 0, 1};
    appendBE16(out, 0x8051);
    appendBE16(out, 0);
    // The offset counts from the start of the resource: 6 bytes above plus the 8-byte command make
    // 14. It has to change when anything is added before the header.
    appendBE32(out, 14);  // the header follows the command
    appendBE32(out, 0);
    appendBE32(out, uint32_t(samples.size()));
    // The rate is a 16.16 fixed-point number; this is its whole part in Hz.
    appendBE16(out, rate);
    // Two bytes of fraction and two 4-byte loop points. The loop points are zero, so a member's
    // looping does not come from this header.
    out.resize(out.size() + 10, 0);  // rate fraction, loop points
    out.push_back(0);                // standard encoding
    out.push_back(60);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

class MemberSoundTest : public SoundChannelsTest {
  protected:
    // Members are numbered from 1 in the order they are added: looping, plays once, rate 0, no
    // sound data, bitmap. The tests use these numbers, so a new member belongs at the end.
    void SetUp() override {
        SoundChannelsTest::SetUp();
        testing::MovieBuilder builder({});
        testing::TestMember loopingMember{MemberType::sound, "lus"};
        // 22050 bytes at 11025 Hz last 2000 ms; 0x80 is silence in unsigned 8-bit sound.
        loopingMember.data.push_back({"snd ", soundResource(11025, std::vector<uint8_t>(22050, 0x80))});
        testing::TestMember once{MemberType::sound, "eenmaal", std::nullopt, {}, soundPlaysOnceFlag};
        once.data.push_back({"snd ", soundResource(11025, std::vector<uint8_t>(22050, 0x80))});
        testing::TestMember rateless{MemberType::sound, "zonder tempo"};
        rateless.data.push_back({"snd ", soundResource(0, std::vector<uint8_t>(100, 0x80))});
        builder.add(loopingMember);
        builder.add(once);
        builder.add(rateless);
        builder.add({MemberType::sound, "stil"});
        builder.add({MemberType::bitmap, "plaatje"});
        movie = builder.load();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // movie without checking it.
        ASSERT_TRUE(movie);
    }

    // Takes the member number counted from 1. The tests compare this pointer with the one in a
    // slot, which works only because decodeSound returns the same object when asked again for a
    // member.
    const SoundSample* decoded(int32_t member) {
        CastLib& cast = *movie->castLibs[0];
        return decodeSound(cast, cast.members[size_t(member - 1)]);
    }

    std::unique_ptr<Movie> movie;
};

TEST_F(MemberSoundTest, AMemberPlaysItsDecodedSound) {
    setClock(3000);
    playMemberSound(2, *movie, 1, 1);
    const MixerChannel& channel = slot(2);
    ASSERT_TRUE(channel.active);
    EXPECT_EQ(channel.sample, decoded(1));
    EXPECT_EQ(channel.durationMs, 2000);
    EXPECT_DOUBLE_EQ(channel.step, 0.25);
    EXPECT_EQ(channel.startTime, 3000u);

    // Library 0 names the first library; the plays-once member ends by the clock.
    playMemberSound(3, *movie, 0, 2);
    EXPECT_EQ(slot(3).sample, decoded(2));
    // Exactly 2000 ms after both starts: the looping member goes on, the plays-once member is
    // over.
    setClock(5000);
    EXPECT_EQ(isChannelBusy(2), 1);
    EXPECT_EQ(isChannelBusy(3), 0);
}

TEST_F(MemberSoundTest, MembersWithoutAPlayableSoundLeaveTheSlotAlone) {
    struct Case {
        const char* what;
        int32_t slot;
        int32_t castLib;
        int32_t member;
    } cases[] = {
        {"rate 0", 1, 1, 3},          {"no snd chunk", 1, 1, 4},    {"a bitmap", 1, 1, 5},
        {"no such member", 1, 1, 99}, {"no such library", 1, 5, 1}, {"slot 9", 9, 1, 1},
        {"slot 0", 0, 1, 1},
    };
    // A sound already playing makes a wrong stop or replacement visible. It is declared outside
    // the loop because the slot keeps pointing at it from case to case.
    const SoundSample playing = makeSample(8000, 8000, true);
    for (const Case& c : cases) {
        // Slots 0 and 9 take no sound from playSample, so for them the test checks only that they
        // stay empty.
        if (isSoundChannel(c.slot)) playSample(c.slot, playing);
        playMemberSound(c.slot, *movie, c.castLib, c.member);
        if (isSoundChannel(c.slot)) {
            EXPECT_EQ(slot(c.slot).sample, &playing) << c.what;
        }
        EXPECT_EQ(slot(9).sample, nullptr) << c.what;
        EXPECT_EQ(slot(0).sample, nullptr) << c.what;
    }
}

}  // namespace
}  // namespace tovrank

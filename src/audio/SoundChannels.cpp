/*
 * Starts, stops, fades and scales sounds by writing the mixer's slot records under the audio lock.
 * While an output is open, the mixer advances those records and clears `active` at the end of a
 * sound or fade. Without one, the busy query works from the clock times stored when the sound or
 * fade began. Calls for sound channels ignore slots outside 1 to 8, while the video calls go
 * straight to slot 9.
 */
#include "audio/SoundChannels.h"

#include <algorithm>

#include "audio/Mixer.h"
#include "base/Session.h"
#include "moviefiles/Movie.h"
#include "moviefiles/Sound.h"

namespace tovrank {

namespace {

constexpr int32_t highestSoundLevel = 7;

MixerChannel& slotRecord(int32_t slot) {
    return mixerState().channels[size_t(slot)];
}

// A rate of 0 (or one that overflowed into the sign) would never advance or run backwards.
bool isPlayable(const SoundSample& sample) {
    return sample.sampleRate > 0;
}

// A 22050 Hz sample gives 0.5, so each source frame spans two output frames.
double stepOf(const SoundSample& sample) {
    return double(sample.sampleRate) / outputFrameRate;
}

// Callers check `isPlayable` first, because the duration divides by the sample rate. Clearing the
// fade keeps one left from the previous sound from silencing this one.
void startSound(int32_t slot, const SoundSample& sample) {
    AudioLockScope lock;
    MixerChannel& channel = slotRecord(slot);
    channel.sample = &sample;
    channel.position = 0;
    channel.step = stepOf(sample);
    channel.startTime = engineClock();
    channel.durationMs = int64_t(sample.frameCount) * 1000 / sample.sampleRate;
    channel.fadeTotal = 0;
    channel.active = true;
}

// Caller holds the lock, or no mixer thread runs.
void silence(MixerChannel& channel) {
    channel.active = false;
    channel.fadeTotal = 0;
}

// Without an output nothing advances the slots, so the clock tells whether the sound still plays.
int32_t isBusyByClock(MixerChannel& channel) {
    if (!channel.active) return 0;
    const uint32_t now = engineClock();
    // The fade is tested before looping, since a looping sound would otherwise stay busy after
    // fading out.
    if (channel.fadeTotal != 0 && clockDifference(now, channel.fadeEndTime) >= 0) {
        silence(channel);
        return 0;
    }
    if (channel.sample && channel.sample->loops) return 1;
    // Unsigned subtraction keeps the elapsed time right when the 32-bit clock wraps.
    return int64_t(uint32_t(now - channel.startTime)) < channel.durationMs ? 1 : 0;
}

}  // namespace

void playMemberSound(int32_t slot, Movie& movie, int32_t castLibNumber, int32_t memberNumber) {
    if (!isSoundChannel(slot)) return;
    CastLib* castLib = nullptr;
    CastMember* member = findMember(movie, castLibNumber, memberNumber, &castLib);
    if (!member || !castLib) return;
    const SoundSample* sample = decodeSound(*castLib, *member);
    // If decoding yields nothing playable, the slot keeps its current sound.
    if (sample && isPlayable(*sample)) startSound(slot, *sample);
}

void playSample(int32_t slot, const SoundSample& sample) {
    if (isSoundChannel(slot) && isPlayable(sample)) startSound(slot, sample);
}

void stopChannel(int32_t slot) {
    if (!isSoundChannel(slot)) return;
    AudioLockScope lock;
    silence(slotRecord(slot));
}

void fadeOutChannel(int32_t slot, int32_t milliseconds) {
    if (!isSoundChannel(slot)) return;
    if (milliseconds <= 0) {
        // Must run before the lock is taken below: `stopChannel` locks the same non-recursive
        // mutex.
        stopChannel(slot);
        return;
    }
    AudioLockScope lock;
    MixerChannel& channel = slotRecord(slot);
    if (!channel.active) return;
    // 500 ms gives 22050 frames. Even 1 ms gives 44, so the total cannot become 0, which would
    // mean no fade.
    channel.fadeTotal = int64_t(milliseconds) * outputFrameRate / 1000;
    channel.fadeRemaining = channel.fadeTotal;
    channel.fadeEndTime = engineClock() + uint32_t(milliseconds);
}

int32_t isChannelBusy(int32_t slot) {
    if (!isSoundChannel(slot)) return 0;
    MixerChannel& channel = slotRecord(slot);
    if (mixerState().outputOpen) return channel.active ? 1 : 0;
    return isBusyByClock(channel);
}

void setChannelVolume(int32_t slot, int32_t volume) {
    if (!isSoundChannel(slot)) return;
    AudioLockScope lock;
    mixerState().channelVolume[size_t(slot)] = std::clamp(volume, 0, fullChannelVolume);
}

int32_t getChannelVolume(int32_t slot) {
    if (!isSoundChannel(slot)) return fullChannelVolume;
    return mixerState().channelVolume[size_t(slot)];
}

void setSoundLevel(int32_t level) {
    const int32_t clamped = std::clamp(level, 0, highestSoundLevel);
    AudioLockScope lock;
    // Integer division: level 3 gives 109, level 7 the full 256.
    mixerState().masterLevel = clamped * fullMasterLevel / highestSoundLevel;
}

void startVideoSound(const SoundSample* sample, double seconds) {
    if (!sample || !isPlayable(*sample)) return;
    // A start before the beginning would make the mixer read before the first frame.
    const double position = std::max(seconds, 0.0) * sample->sampleRate;
    AudioLockScope lock;
    MixerChannel& channel = slotRecord(videoSoundSlot);
    channel.sample = sample;
    channel.position = position;
    channel.step = stepOf(*sample);
    // A start at or past the last frame leaves the slot inactive.
    channel.active = double(sample->frameCount) > position;
    MixerState& state = mixerState();
    state.videoStartFrame = state.mixedFrames;
    state.videoStartPosition = position;
}

// A sample playing in two slots is listed twice.
std::vector<const SoundSample*> soundingSamples() {
    std::vector<const SoundSample*> samples;
    AudioLockScope lock;
    for (const MixerChannel& channel : mixerState().channels)
        if (channel.active && channel.sample) samples.push_back(channel.sample);
    return samples;
}

void stopVideoSound() {
    AudioLockScope lock;
    MixerChannel& channel = slotRecord(videoSoundSlot);
    channel.active = false;
    channel.sample = nullptr;
}

}  // namespace tovrank

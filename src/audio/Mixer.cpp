#include "audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace tovrank {

namespace {

std::mutex& audioMutex() {
    static std::mutex mutex;
    return mutex;
}

void clearChannel(MixerChannel& channel) {
    channel.sample = nullptr;
    channel.position = 0;
    channel.step = 0;
    channel.active = false;
    channel.startTime = 0;
    channel.durationMs = 0;
    channel.fadeTotal = 0;
    channel.fadeRemaining = 0;
    channel.fadeEndTime = 0;
}

// Frames the mixer may read: never more than the sample array holds, whatever the header says.
int32_t playableFrames(const SoundSample& sample) {
    if (sample.channelCount < 1) return 0;
    const size_t stored = sample.samples.size() / size_t(sample.channelCount);
    return int32_t(std::min<size_t>(size_t(std::max(sample.frameCount, 0)), stored));
}

// The read position of the output frame about to be mixed, wrapped to frame 0 for a looping
// sample; nothing when the slot has reached its end.
std::optional<int32_t> frameToRead(MixerChannel& channel, int32_t frames) {
    if (!(channel.position >= 0)) return std::nullopt;  // also a position that is not a number
    if (channel.position < frames) return int32_t(channel.position);
    if (frames < 1 || !channel.sample->loops) return std::nullopt;
    channel.position -= frames;
    // One wrap is enough unless a step is longer than the whole sample; never read past its end.
    if (channel.position >= frames) channel.position = std::fmod(channel.position, double(frames));
    return int32_t(channel.position);
}

// Linear interpolation with an 8-bit fraction.
int32_t interpolate(int32_t from, int32_t to, int32_t fraction) {
    return from + (((to - from) * fraction) >> 8);
}

// Adds one sounding slot's block to the sums; stops the slot at the end of its sample or fade.
void mixSlot(MixerChannel& channel, int32_t volume, MixSums sums) {
    const SoundSample& sample = *channel.sample;
    const int32_t frames = playableFrames(sample);
    const size_t stride = size_t(std::max(sample.channelCount, 1));
    const size_t rightOffset = sample.channelCount >= 2 ? 1 : 0;  // mono: one value for both sides
    const int16_t* samples = sample.samples.data();
    int64_t gain = volume;
    for (size_t frame = 0; frame < size_t(mixBlockFrames); ++frame) {
        const std::optional<int32_t> index = frameToRead(channel, frames);
        if (!index) {
            channel.active = false;
            return;
        }
        if (channel.fadeTotal != 0) {
            if (channel.fadeRemaining <= 0) {
                channel.active = false;
                channel.fadeTotal = 0;
                return;
            }
            gain = volume * channel.fadeRemaining / channel.fadeTotal;
            --channel.fadeRemaining;
        }
        int32_t next = *index + 1;
        if (next >= frames) next = sample.loops ? 0 : *index;  // the last frame is held
        const auto fraction = int32_t((channel.position - *index) * 256);
        const int16_t* here = samples + size_t(*index) * stride;
        const int16_t* there = samples + size_t(next) * stride;
        const int32_t left = interpolate(here[0], there[0], fraction);
        const int32_t right = interpolate(here[rightOffset], there[rightOffset], fraction);
        sums[2 * frame] += int32_t(left * gain / fullChannelVolume);
        sums[2 * frame + 1] += int32_t(right * gain / fullChannelVolume);
        channel.position += channel.step;
    }
}

int16_t scaleAndClip(int32_t sum, int32_t masterLevel) {
    const int64_t scaled = int64_t(sum) * masterLevel / fullMasterLevel;
    return int16_t(std::clamp<int64_t>(scaled, std::numeric_limits<int16_t>::min(),
                                       std::numeric_limits<int16_t>::max()));
}

}  // namespace

void addNoCdAudio(MixSums) {}

void mixBlock(MixerState& state, MixBlock output) {
    std::array<int32_t, mixBlockSamples> sums{};
    int32_t masterLevel = 0;
    {
        AudioLockScope lock;
        for (int32_t slot = firstSoundChannel; slot <= videoSoundSlot; ++slot) {
            MixerChannel& channel = state.channels[size_t(slot)];
            if (channel.active && channel.sample) mixSlot(channel, state.channelVolume[size_t(slot)], sums);
        }
        state.addCdAudio(sums);
        masterLevel = state.masterLevel;
        state.mixedFrames += mixBlockFrames;
    }
    for (size_t i = 0; i < mixBlockSamples; ++i)
        output[i] = scaleAndClip(sums[i], masterLevel);
}

MixerState::MixerState() {
    channelVolume.fill(fullChannelVolume);
}

MixerState& mixerState() {
    static MixerState state;
    return state;
}

void idleMixer() {
    AudioLockScope lock;
    MixerState& state = mixerState();
    for (MixerChannel& channel : state.channels)
        clearChannel(channel);
    state.channelVolume.fill(fullChannelVolume);
    state.masterLevel = fullMasterLevel;
    state.outputOpen = false;
    state.addCdAudio = addNoCdAudio;
    state.mixedFrames = 0;
    state.videoStartFrame = 0;
    state.videoStartPosition = 0;
}

void audioLock() {
    audioMutex().lock();
}

void audioUnlock() {
    audioMutex().unlock();
}

}  // namespace tovrank

// The mixer's state: ten slots, their volumes, the master level and the one lock that guards them.
// Slots 1 to 8 are the movie's sound channels, slot 9 carries a video's sound track, slot 0 is
// never used. The main thread changes slots under the lock; the mixer thread reads and advances
// them under the lock; `active` and the volumes may be peeked at without it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "moviefiles/SoundSample.h"

namespace tovrank {

constexpr int32_t mixerSlotCount = 10;
constexpr int32_t firstSoundChannel = 1;
constexpr int32_t lastSoundChannel = 8;
constexpr int32_t videoSoundSlot = 9;
constexpr int32_t outputFrameRate = 44100;
constexpr int32_t fullChannelVolume = 255;
constexpr int32_t fullMasterLevel = 256;

// One mixed block: 1024 stereo frames of signed 16-bit samples, left and right interleaved.
constexpr int32_t mixBlockFrames = 1024;
constexpr size_t mixBlockSamples = size_t(mixBlockFrames) * 2;
using MixBlock = std::span<int16_t, mixBlockSamples>;
using MixSums = std::span<int32_t, mixBlockSamples>;

// The CD-audio stream's share of a block: adds the samples it reads at unity gain to `sums` and
// moves its read position on. Called by the mixer under the audio lock.
using CdAudioStream = void (*)(MixSums sums);
// The stream before a CD track table is loaded: it adds silence.
void addNoCdAudio(MixSums sums);

inline bool isSoundChannel(int32_t slot) {
    return slot >= firstSoundChannel && slot <= lastSoundChannel;
}

struct MixerChannel {
    const SoundSample* sample = nullptr;  // borrowed; its owner stops the slot before freeing it
    double position = 0;                  // read position in source frames
    double step = 0;                      // source frames per output frame
    // Atomic because the main thread peeks at it without the lock while the mixer clears it.
    std::atomic<bool> active = false;
    uint32_t startTime = 0;  // engine clock when the sound started
    int64_t durationMs = 0;  // length of the sample
    int64_t fadeTotal = 0;   // fade length in output frames; 0: no fade
    int64_t fadeRemaining = 0;
    uint32_t fadeEndTime = 0;  // engine clock at which the fade ends
};

struct MixerState {
    std::array<MixerChannel, mixerSlotCount> channels;
    std::array<int32_t, mixerSlotCount> channelVolume;  // 0 ... 255; only the main thread writes
    int32_t masterLevel = fullMasterLevel;              // 0 ... 256
    bool outputOpen = false;                            // the output device is open and the mixer thread runs
    CdAudioStream addCdAudio = addNoCdAudio;
    // Output frames mixed since the output opened, and where slot 9's sound joined that stream: the
    // output frame of its start and its read position there (for following the sound being heard).
    int64_t mixedFrames = 0;
    int64_t videoStartFrame = 0;
    double videoStartPosition = 0;

    MixerState();
};

MixerState& mixerState();
// Idle slots, full volumes and level, no output: where the audio services are installed, and in the
// audio layer's reset. Never while the mixer runs.
void idleMixer();

// Mixes the next block of every sounding slot and the CD stream into `output`, scaled by the master
// level and clipped to 16 bits. Advances the slots' positions and fades and stops the slots that
// reach the end of a non-looping sample or of a fade. Takes the audio lock while it reads the slots.
void mixBlock(MixerState& state, MixBlock output);

// The process-wide lock over all mixer state, created on first use.
void audioLock();
void audioUnlock();

class AudioLockScope {
  public:
    AudioLockScope() { audioLock(); }
    ~AudioLockScope() { audioUnlock(); }
    AudioLockScope(const AudioLockScope&) = delete;
    AudioLockScope& operator=(const AudioLockScope&) = delete;
};

}  // namespace tovrank

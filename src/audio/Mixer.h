// The mixer's state: ten slots, their volumes, the master level and the one lock that guards them.
// Slots 1 to 8 are the movie's sound channels, slot 9 carries a video's sound track, slot 0 is
// never used. The main thread changes slots under the lock; the mixer thread reads and advances
// them under the lock; `active` and the volumes may be peeked at without it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "moviefiles/SoundSample.h"

namespace tovrank {

constexpr int32_t mixerSlotCount = 10;
constexpr int32_t firstSoundChannel = 1;
constexpr int32_t lastSoundChannel = 8;
constexpr int32_t videoSoundSlot = 9;
constexpr int32_t outputFrameRate = 44100;
constexpr int32_t fullChannelVolume = 255;
constexpr int32_t fullMasterLevel = 256;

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

    MixerState();
};

MixerState& mixerState();
// Idle slots, full volumes and level, no output (tests and start-up; never while the mixer runs).
void resetMixerState();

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

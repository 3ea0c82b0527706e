#include "audio/Mixer.h"

#include <mutex>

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

}  // namespace

MixerState::MixerState() {
    channelVolume.fill(fullChannelVolume);
}

MixerState& mixerState() {
    static MixerState state;
    return state;
}

void resetMixerState() {
    AudioLockScope lock;
    MixerState& state = mixerState();
    for (MixerChannel& channel : state.channels)
        clearChannel(channel);
    state.channelVolume.fill(fullChannelVolume);
    state.masterLevel = fullMasterLevel;
    state.outputOpen = false;
}

void audioLock() {
    audioMutex().lock();
}

void audioUnlock() {
    audioMutex().unlock();
}

}  // namespace tovrank

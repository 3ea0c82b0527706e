#include "audio/AudioOutput.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace tovrank {

namespace {

struct AudioOutputState {
    AudioDevice device;
    std::array<std::array<int16_t, mixBlockSamples>, outputBufferCount> buffers{};
    std::thread thread;
    std::atomic<bool> stopRequested = false;

    // Built after the mixer's state and lock, so that it is destroyed before them and its thread
    // never outlives what the thread reads.
    AudioOutputState() {
        mixerState();
        AudioLockScope lock;
    }
    ~AudioOutputState() { stop(); }
    AudioOutputState(const AudioOutputState&) = delete;
    AudioOutputState& operator=(const AudioOutputState&) = delete;

    void stop() {
        if (!thread.joinable()) return;
        stopRequested = true;
        thread.join();
        stopRequested = false;
        if (device.close) device.close();
        mixerState().outputOpen = false;
    }
};

AudioOutputState& audioOutput() {
    static AudioOutputState state;
    return state;
}

void mixerThread() {
    AudioOutputState& output = audioOutput();
    while (!output.stopRequested) {
        refillDoneBuffers();
        std::this_thread::sleep_for(std::chrono::milliseconds(mixerPollMilliseconds));
    }
}

OutputBuffers bufferPointers(AudioOutputState& output) {
    OutputBuffers pointers{};
    for (int32_t i = 0; i < outputBufferCount; ++i)
        pointers[size_t(i)] = output.buffers[size_t(i)].data();
    return pointers;
}

}  // namespace

int32_t openAudioOutput(bool headless, const AudioDevice& device) {
    if (headless) return 0;
    AudioOutputState& output = audioOutput();
    if (output.thread.joinable()) return 0;
    output.device = device;
    if (const int32_t error = output.device.open(bufferPointers(output)); error != 0) return error;
    {
        AudioLockScope lock;
        mixerState().mixedFrames = 0;  // the device counts its played frames from its opening
    }
    mixerState().outputOpen = true;
    output.thread = std::thread(mixerThread);
    return 0;
}

int32_t refillDoneBuffers() {
    AudioOutputState& output = audioOutput();
    int32_t written = 0;
    for (int32_t i = 0; i < outputBufferCount; ++i) {
        if (!output.device.isDone(i)) continue;
        mixBlock(mixerState(), output.buffers[size_t(i)]);
        output.device.write(i);
        ++written;
    }
    return written;
}

void stopAudioOutput() {
    audioOutput().stop();
}

std::optional<double> heardVideoSoundSeconds(const SoundSample* sample) {
    AudioOutputState& output = audioOutput();
    MixerState& state = mixerState();
    if (!sample || sample->sampleRate <= 0 || !state.outputOpen || !output.device.framesPlayed)
        return std::nullopt;
    const int64_t played = output.device.framesPlayed();
    AudioLockScope lock;
    const MixerChannel& channel = state.channels[size_t(videoSoundSlot)];
    // The mixer clears `active` at the sample's end while its last blocks still wait at the device;
    // the sample stays in the slot until it is stopped or replaced.
    if (channel.sample != sample) return std::nullopt;
    const int64_t heardFrames = std::max<int64_t>(0, played - state.videoStartFrame);
    const double position = state.videoStartPosition + double(heardFrames) * channel.step;
    if (position >= double(sample->frameCount)) return std::nullopt;
    return position / sample->sampleRate;
}

}  // namespace tovrank

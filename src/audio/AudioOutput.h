// The output side of the mixer: the device that plays the mixed stream and the thread that feeds it.
// The stream is 44100 Hz signed 16-bit stereo in four rotating buffers of 4096 bytes (1024 frames,
// about 23 ms each); the thread refills every buffer the device has finished, in index order, and
// then sleeps 5 ms. Once open, the output runs until the process ends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "audio/Mixer.h"

namespace tovrank {

constexpr int32_t outputBufferCount = 4;
constexpr size_t outputBufferBytes = mixBlockSamples * sizeof(int16_t);
constexpr int32_t mixerPollMilliseconds = 5;

using OutputBuffers = std::array<int16_t*, outputBufferCount>;

// An output device as the mixer thread drives it. The buffers stay where they are while the device
// is open; each has a "done" flag that the device sets once it has played the buffer.
struct AudioDevice {
    // Opens the device over the buffers and marks all of them done; 0, or the device's error code.
    std::function<int32_t(const OutputBuffers& buffers)> open;
    std::function<bool(int32_t buffer)> isDone;
    // Clears the buffer's done flag and queues it to be played after the buffers queued before it.
    std::function<void(int32_t buffer)> write;
    // Stops playing and releases the device (only when the output is stopped, see below).
    std::function<void()> close;
    // Frames of the written buffers played so far: the frame being heard now. Empty: not known.
    std::function<int64_t()> framesPlayed;
};

// Opens the device and starts the mixer thread, unless the run is headless (no device, no thread)
// or the output is already open. Returns the device's error code when it cannot be opened; the
// engine then runs silently and `outputOpen` stays clear.
int32_t openAudioOutput(bool headless, const AudioDevice& device);

// One sweep of the mixer thread: mixes into and writes every buffer whose done flag is set, in
// index order. Returns the number of buffers written.
int32_t refillDoneBuffers();

// Ends the mixer thread and closes the device. The game never stops its output; this is for tests
// and for the end of the process, when the thread must be gone before the mixer's state.
void stopAudioOutput();

// The moment of `sample` being heard now, in seconds into it, while slot 9 plays it through an open
// output that reports how far it has played: the sound queued at the device lags the mixer, and the
// device's clock is not the engine's. Nothing otherwise, and once the sample has been heard to its end.
std::optional<double> heardVideoSoundSeconds(const SoundSample* sample);

}  // namespace tovrank

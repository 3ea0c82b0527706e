// The sound output device: one stream of 44100 Hz signed 16-bit stereo PCM (4 bytes a frame), fed
// through a fixed set of buffers that the caller owns and refills. Each buffer has a "done" flag:
// set while the device does not hold the buffer (at open, and once it has played it), cleared when
// the buffer is written. Written buffers are played in the order they were written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovrank::platform {

constexpr int32_t audioDeviceBufferCount = 4;
constexpr size_t audioDeviceBufferBytes = 4096;
constexpr int32_t audioDeviceFrameRate = 44100;

// Opens the system's default output device over `buffers` (audioDeviceBufferCount pointers to
// audioDeviceBufferBytes each, which must stay valid while the device is open) and marks every
// buffer done. 0 on success, otherwise the device's error code (never 0).
int32_t openAudioDevice(int16_t* const* buffers);
bool isAudioBufferDone(int32_t buffer);
// Clears the buffer's done flag and queues it behind the buffers written before it.
void writeAudioBuffer(int32_t buffer);
// Stops playing at once and releases the device; every buffer is done afterwards.
void closeAudioDevice();
// How far the device has played into the written buffers since it was opened, in frames: the frame
// of the stream being heard now (the silence played while nothing is queued does not count).
int64_t audioFramesPlayed();

}  // namespace tovrank::platform

// The sound output through SDL2: SDL pulls the stream from a callback, which plays the written
// buffers in order and marks each one done once it has copied all of it. When nothing is queued the
// callback plays silence.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "platform/Audio.h"

namespace tovrank::platform {

namespace {

constexpr int32_t callbackFrames = 1024;

struct SdlAudio {
    SDL_AudioDeviceID device = 0;
    std::array<const uint8_t*, audioDeviceBufferCount> buffers{};
    std::array<std::atomic<bool>, audioDeviceBufferCount> done{};
    // Written buffers not yet played, oldest first; changed only under SDL's device lock.
    std::array<int32_t, audioDeviceBufferCount> queue{};
    int32_t queueStart = 0;
    int32_t queueLength = 0;
    size_t playedBytes = 0;  // of the oldest queued buffer
    std::atomic<int64_t> framesPlayed = 0;
    int32_t deviceFrames = 0;  // the frames SDL takes per callback, played after it returns
};

SdlAudio& sdlAudio() {
    static SdlAudio state;
    return state;
}

bool isBufferIndex(int32_t buffer) {
    return buffer >= 0 && buffer < audioDeviceBufferCount;
}

void markAllDone(SdlAudio& audio) {
    for (std::atomic<bool>& flag : audio.done)
        flag = true;
    audio.queueStart = 0;
    audio.queueLength = 0;
    audio.playedBytes = 0;
}

void SDLCALL fillStream(void*, Uint8* stream, int length) {
    SdlAudio& audio = sdlAudio();
    size_t wanted = size_t(std::max(length, 0));
    while (wanted > 0) {
        if (audio.queueLength == 0) {  // the mixer fell behind: a gap of silence
            std::memset(stream, 0, wanted);
            return;
        }
        const int32_t buffer = audio.queue[size_t(audio.queueStart)];
        const size_t count = std::min(wanted, audioDeviceBufferBytes - audio.playedBytes);
        std::memcpy(stream, audio.buffers[size_t(buffer)] + audio.playedBytes, count);
        stream += count;
        wanted -= count;
        audio.playedBytes += count;
        audio.framesPlayed += int64_t(count / 4);
        if (audio.playedBytes == audioDeviceBufferBytes) {
            audio.playedBytes = 0;
            audio.queueStart = (audio.queueStart + 1) % audioDeviceBufferCount;
            --audio.queueLength;
            audio.done[size_t(buffer)] = true;
        }
    }
}

}  // namespace

int32_t openAudioDevice(int16_t* const* buffers) {
    SdlAudio& audio = sdlAudio();
    if (audio.device != 0) return -1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return -1;
    SDL_AudioSpec wanted{};
    wanted.freq = audioDeviceFrameRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = callbackFrames;
    wanted.callback = fillStream;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts when the hardware wants another format.
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (audio.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    for (int32_t i = 0; i < audioDeviceBufferCount; ++i)
        audio.buffers[size_t(i)] = reinterpret_cast<const uint8_t*>(buffers[i]);
    markAllDone(audio);
    audio.framesPlayed = 0;
    audio.deviceFrames = obtained.samples;
    SDL_PauseAudioDevice(audio.device, 0);
    return 0;
}

bool isAudioBufferDone(int32_t buffer) {
    return isBufferIndex(buffer) && sdlAudio().done[size_t(buffer)];
}

void writeAudioBuffer(int32_t buffer) {
    SdlAudio& audio = sdlAudio();
    if (audio.device == 0 || !isBufferIndex(buffer) || !audio.done[size_t(buffer)]) return;
    SDL_LockAudioDevice(audio.device);
    audio.done[size_t(buffer)] = false;
    audio.queue[size_t((audio.queueStart + audio.queueLength) % audioDeviceBufferCount)] = buffer;
    ++audio.queueLength;
    SDL_UnlockAudioDevice(audio.device);
}

int64_t audioFramesPlayed() {
    const SdlAudio& audio = sdlAudio();
    // What a callback copies is heard over the time of one device buffer after it: its middle.
    return std::max<int64_t>(0, audio.framesPlayed - audio.deviceFrames / 2);
}

void closeAudioDevice() {
    SdlAudio& audio = sdlAudio();
    if (audio.device == 0) return;
    SDL_CloseAudioDevice(audio.device);  // returns once the callback has finished
    audio.device = 0;
    markAllDone(audio);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace tovrank::platform

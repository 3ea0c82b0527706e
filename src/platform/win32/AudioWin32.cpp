// The sound output through the Windows wave-out device (the device mapper, no callback): four
// prepared headers over the caller's buffers; the device sets a header's WHDR_DONE flag once it has
// played the buffer.
#include <windows.h>
// mmsystem.h needs the types of windows.h.
#include <mmsystem.h>

#include <array>

#include "platform/Audio.h"

namespace tovrank::platform {

namespace {

struct WaveOut {
    HWAVEOUT device = nullptr;
    std::array<WAVEHDR, audioDeviceBufferCount> headers{};
    uint32_t lastPosition = 0;  // the device's played-sample count when asked last
    int64_t positionWraps = 0;
};

WaveOut& waveOut() {
    static WaveOut state;
    return state;
}

bool isBufferIndex(int32_t buffer) {
    return buffer >= 0 && buffer < audioDeviceBufferCount;
}

WAVEFORMATEX outputFormat() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = audioDeviceFrameRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = audioDeviceFrameRate * 4;
    format.cbSize = 0;
    return format;
}

// The device sets the flag from its own thread.
DWORD headerFlags(const WAVEHDR& header) {
    return *static_cast<const volatile DWORD*>(&header.dwFlags);
}

}  // namespace

int32_t openAudioDevice(int16_t* const* buffers) {
    WaveOut& state = waveOut();
    if (state.device) return int32_t(MMSYSERR_ALLOCATED);
    WAVEFORMATEX format = outputFormat();
    HWAVEOUT device = nullptr;
    const MMRESULT result = waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) return int32_t(result);
    state.device = device;
    state.lastPosition = 0;
    state.positionWraps = 0;
    for (int32_t i = 0; i < audioDeviceBufferCount; ++i) {
        WAVEHDR& header = state.headers[size_t(i)];
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(buffers[i]);
        header.dwBufferLength = DWORD(audioDeviceBufferBytes);
        waveOutPrepareHeader(device, &header, sizeof(WAVEHDR));
        header.dwFlags |= WHDR_DONE;  // the first sweep fills every buffer
    }
    return 0;
}

bool isAudioBufferDone(int32_t buffer) {
    return isBufferIndex(buffer) && (headerFlags(waveOut().headers[size_t(buffer)]) & WHDR_DONE) != 0;
}

void writeAudioBuffer(int32_t buffer) {
    WaveOut& state = waveOut();
    if (!state.device || !isBufferIndex(buffer)) return;
    WAVEHDR& header = state.headers[size_t(buffer)];
    header.dwFlags &= ~DWORD(WHDR_DONE);
    waveOutWrite(state.device, &header, sizeof(WAVEHDR));
}

int64_t audioFramesPlayed() {
    WaveOut& state = waveOut();
    if (!state.device) return 0;
    MMTIME position{};
    position.wType = TIME_SAMPLES;
    if (waveOutGetPosition(state.device, &position, sizeof(position)) != MMSYSERR_NOERROR ||
        position.wType != TIME_SAMPLES)
        return 0;
    // The count is 32 bits wide: it wraps after 27 hours of output, which the caller's differences
    // over one video do not notice once it is widened past the last value.
    const uint32_t samples = position.u.sample;
    if (samples < uint32_t(state.lastPosition)) state.positionWraps += int64_t(1) << 32;
    state.lastPosition = samples;
    return state.positionWraps + samples;
}

void closeAudioDevice() {
    WaveOut& state = waveOut();
    if (!state.device) return;
    waveOutReset(state.device);  // hands every queued buffer back, done
    for (WAVEHDR& header : state.headers)
        waveOutUnprepareHeader(state.device, &header, sizeof(WAVEHDR));
    waveOutClose(state.device);
    state.device = nullptr;
    for (WAVEHDR& header : state.headers)
        header.dwFlags = WHDR_DONE;
}

}  // namespace tovrank::platform

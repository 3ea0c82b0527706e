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

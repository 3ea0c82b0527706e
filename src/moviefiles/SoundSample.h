// Decoded audio as the mixer plays it: signed 16-bit samples, interleaved when stereo. Filled by
// the sound member decoder, the WAV reader and the video reader.
#pragma once

#include <cstdint>
#include <vector>

namespace tovrank {

struct SoundSample {
    int32_t sampleRate = 0;
    int32_t bitsPerSample = 16;  // sample size of the source; `samples` are always 16-bit
    int32_t channelCount = 1;
    int32_t frameCount = 0;
    std::vector<int16_t> samples;  // frameCount * channelCount values
    bool loops = false;
};

}  // namespace tovrank

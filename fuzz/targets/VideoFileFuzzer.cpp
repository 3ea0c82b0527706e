// AVI files with Cinepak pictures and PCM sound: opened from bytes, every frame decoded in turn onto
// one picture, then decoding restarted from the first frame and run again to the middle.
#include <cstdlib>

#include "FuzzSupport.h"
#include "video/VideoFile.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    auto video = openVideoBytes(std::vector<uint8_t>(data, data + size), "fuzz.avi");
    if (!video) return 0;
    if (const SoundSample* sound = videoSound(*video)) {
        if (sound->samples.size() != size_t(sound->frameCount) * size_t(sound->channelCount)) std::abort();
    }
    const int32_t lastFrame = videoFrameAtTicks(*video, videoDurationTicks(*video));
    const size_t pixelCount = size_t(video->width) * size_t(video->height);
    for (int32_t frame : {video->frameCount - 1, 0, lastFrame / 2}) {
        if (decodeVideoFrame(*video, frame).size() != pixelCount) std::abort();
    }
    return 0;
}

// One mixed block (1024 frames, 23.2 ms of sound) against the real time it plays for: every slot
// sounding, resampled from 22050 Hz, half of them stereo and fading, at a master level below full.
// The counter "soundSecondsPerSecond" is how many seconds of sound one second of mixing makes: the
// thread keeps up while it is well above 1.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/AudioLayer.h"
#include "audio/Mixer.h"
#include "audio/SoundChannels.h"

namespace tovrank {
namespace {

SoundSample noise(int32_t channels) {
    SoundSample sample;
    sample.sampleRate = 22050;
    sample.channelCount = channels;
    sample.frameCount = 22050;
    sample.loops = true;
    uint32_t seed = 12345;
    for (int32_t i = 0; i < sample.frameCount * channels; ++i) {
        seed = seed * 1103515245u + 12345u;
        sample.samples.push_back(int16_t(seed >> 16));
    }
    return sample;
}

void MixBlockAllSlotsSounding(benchmark::State& state) {
    resetAudioLayer();
    const SoundSample mono = noise(1), stereo = noise(2);
    for (int32_t slot = firstSoundChannel; slot <= lastSoundChannel; ++slot) {
        playSample(slot, slot % 2 ? mono : stereo);
        if (slot % 2) fadeOutChannel(slot, 1000000);  // a fade that outlasts the benchmark
    }
    startVideoSound(&stereo, 0.0);
    setSoundLevel(5);
    std::vector<int16_t> block(mixBlockSamples);
    for (auto _ : state) {
        mixBlock(mixerState(), MixBlock(block.data(), mixBlockSamples));
        benchmark::DoNotOptimize(block.data());
    }
    const double blockSeconds = double(mixBlockFrames) / outputFrameRate;
    state.counters["soundSecondsPerSecond"] =
        benchmark::Counter(double(state.iterations()) * blockSeconds, benchmark::Counter::kIsRate);
    resetAudioLayer();
}
BENCHMARK(MixBlockAllSlotsSounding)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovrank

BENCHMARK_MAIN();

// The CD stream: one mixed block read from a raw image on disk (4096 bytes of a track) and added to
// the sums, against the 23.2 ms it plays for. "costPerAudioSecond" is the time spent per second of
// CD audio, a ratio to real time: the stream keeps up while it is far below 1. The image file is
// small enough to stay in the system's file cache, so this is the engine's share, not the disk's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/AudioLayer.h"
#include "audio/CdAudio.h"
#include "audio/Mixer.h"

namespace tovrank {
namespace {

constexpr size_t trackSectors = 75 * 20;  // 20 seconds

// A BIN of one 20-second track of noise and its sheet, in the system's temporary folder.
std::string writeImage() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tovrank-cd-bench";
    std::filesystem::create_directories(folder);
    std::ofstream bin(folder / "bench.bin", std::ios::binary);
    uint32_t seed = 12345;
    std::vector<char> sector(cdSectorBytes);
    for (size_t i = 0; i < trackSectors; ++i) {
        for (char& byte : sector) {
            seed = seed * 1103515245u + 12345u;
            byte = char(seed >> 24);
        }
        bin.write(sector.data(), std::streamsize(sector.size()));
    }
    std::ofstream(folder / "bench.cue")
        << "FILE \"bench.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    return (folder / "bench.bin").string();
}

void MixCdTrack(benchmark::State& state) {
    resetAudioLayer();
    loadCdAudio(writeImage(), "");
    mixerState().outputOpen = true;
    mixerState().masterLevel = 200;
    std::vector<int16_t> block(mixBlockSamples);
    for (auto _ : state) {
        if (currentCdTrack() == 0) playCdTrack(1);
        mixBlock(mixerState(), MixBlock(block.data(), mixBlockSamples));
        benchmark::DoNotOptimize(block.data());
    }
    const double blockSeconds = double(mixBlockFrames) / outputFrameRate;
    state.counters["costPerAudioSecond"] = benchmark::Counter(
        double(state.iterations()) * blockSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    resetAudioLayer();
}
// Wall-clock time: the file reads count, not only the processor's share.
BENCHMARK(MixCdTrack)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace tovrank

BENCHMARK_MAIN();

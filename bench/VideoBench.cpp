// Cinepak decoding of a worst-case key frame against the 15 frames per second a video plays at: a
// 640 x 480 picture in 4 strips, each loading full colour V4 and V1 books and drawing every block as
// V4. The counter "framesPerSecond" is how many such frames one second of decoding makes; playback
// keeps up while it is well above 15.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "video/Cinepak.h"

namespace tovrank {
namespace {

constexpr int32_t width = 640;
constexpr int32_t height = 480;
constexpr int32_t strips = 4;

void appendBE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void appendChunk(std::vector<uint8_t>& out, uint8_t id, const std::vector<uint8_t>& data) {
    out.push_back(id);
    appendBE(out, uint32_t(data.size() + 4), 3);
    out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> worstCaseKeyFrame() {
    uint32_t seed = 99;
    const auto next = [&seed] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
    std::vector<uint8_t> book(256 * 6);
    for (uint8_t& byte : book)
        byte = next();
    const int32_t stripHeight = height / strips;
    const int32_t blocks = (width / 4) * (stripHeight / 4);
    std::vector<uint8_t> blockData;
    for (int32_t block = 0; block < blocks; ++block) {
        if (block % 32 == 0) appendBE(blockData, 0xFFFFFFFFu, 4);  // every block V4
        for (int index = 0; index < 4; ++index)
            blockData.push_back(next());
    }
    std::vector<uint8_t> frame{0};
    appendBE(frame, 0, 3);
    appendBE(frame, width, 2);
    appendBE(frame, height, 2);
    appendBE(frame, strips, 2);
    for (int32_t strip = 0; strip < strips; ++strip) {
        std::vector<uint8_t> chunks;
        appendChunk(chunks, 0x20, book);
        appendChunk(chunks, 0x22, book);
        appendChunk(chunks, 0x30, blockData);
        frame.push_back(0x10);
        appendBE(frame, uint32_t(chunks.size() + 12), 3);
        appendBE(frame, uint32_t(strip * stripHeight), 2);
        appendBE(frame, 0, 2);
        appendBE(frame, uint32_t((strip + 1) * stripHeight), 2);
        appendBE(frame, width, 2);
        frame.insert(frame.end(), chunks.begin(), chunks.end());
    }
    return frame;
}

void DecodeWorstCaseKeyFrame(benchmark::State& state) {
    const std::vector<uint8_t> frame = worstCaseKeyFrame();
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    CinepakCodebooks books{};
    for (auto _ : state) {
        decodeCinepakFrame(frame, {pixels, width, height}, books);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["framesPerSecond"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeWorstCaseKeyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovrank

BENCHMARK_MAIN();

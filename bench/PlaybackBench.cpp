// The headless frame loop without the renderer's share: a 1000-frame movie with 48 sprites that move
// in every frame and a frame script, played from its first to its last frame the way a headless run
// does it (one tick and one idle pass per frame). Reports frames per second.
#include <benchmark/benchmark.h>

#include "base/Files.h"
#include "base/Session.h"
#include "engine/EngineStartup.h"
#include "engine/EngineState.h"
#include "engine/FrameLoop.h"
#include "engine/Navigation.h"
#include "engine/Renderer.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Runtime.h"

namespace tovrank {
namespace {

void startBusyMovie() {
    resetEngineLayer();
    session().headlessMode = true;
    initEngine(folderOf(TOVRANK_BENCH_BUSY_MOVIE));
}

void headlessFrameLoop(benchmark::State& state) {
    startBusyMovie();
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        initEngine(folderOf(TOVRANK_BENCH_BUSY_MOVIE));  // a clean stage; the movie stays cached
        state.ResumeTiming();
        startPlayback("busy");
        while (stage().quitState == 0) {
            const int32_t delay = playerTick();
            sendIdle();
            advanceEngineClock(uint32_t(delay));
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(headlessFrameLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovrank

BENCHMARK_MAIN();

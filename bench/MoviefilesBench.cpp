// Movie loading and member decoding on a movie of 2000 members: loading (what listing the members
// costs), decoding every bitmap on first use against taking the cached result, and the score.
#include <benchmark/benchmark.h>

#include "moviefiles/Movie.h"

namespace tovrank {
namespace {

// Times movie loading, bitmap header reading, bitmap decoding and score decoding on one movie
// whose path is fixed at build time. Each benchmark gets its movie from loadOrSkip, and where that
// call stands decides what is measured: inside the timed loop the load counts, before the loop or
// under a paused timer it does not.
const std::string manyMembers = TOVRANK_BENCH_MANY_MEMBERS;

// Returns null after marking the run as skipped, so callers must test the pointer before they
// dereference it.
std::unique_ptr<Movie> loadOrSkip(benchmark::State& state) {
    auto movie = loadMovie(manyMembers);
    if (!movie) state.SkipWithError("the generated movie is missing");
    return movie;
}

int decodeEveryBitmap(Movie& movie) {
    int decoded = 0;
    for (auto& castLib : movie.castLibs) {
        for (CastMember& member : castLib->members)
            decoded += decodeBitmap(*castLib, member) != nullptr;
    }
    return decoded;
}

void LoadMovieWith2000Members(benchmark::State& state) {
    for (auto _ : state) {
        auto movie = loadOrSkip(state);
        benchmark::DoNotOptimize(movie.get());
    }
}
BENCHMARK(LoadMovieWith2000Members)->Unit(benchmark::kMillisecond);

// Every member listed with its bitmap header, as `tovrank-inspect members` does.
void ListMembersWithBitmapHeaders(benchmark::State& state) {
    // Loading is timed too, so the headers' own cost is the difference from
    // LoadMovieWith2000Members.
    for (auto _ : state) {
        auto movie = loadOrSkip(state);
        if (!movie) break;
        int headers = 0;
        for (auto& castLib : movie->castLibs) {
            for (const CastMember& member : castLib->members)
                headers += readBitmapHeader(member.specificData, movie->file->usesOlderLayout()).has_value();
        }
        benchmark::DoNotOptimize(headers);
    }
}
BENCHMARK(ListMembersWithBitmapHeaders)->Unit(benchmark::kMillisecond);

void DecodeEveryBitmapFirstUse(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A new movie each pass starts with no decoded bitmaps; a kept one would measure the cache
        // from the second pass on.
        auto movie = loadOrSkip(state);
        state.ResumeTiming();
        if (!movie) break;
        benchmark::DoNotOptimize(decodeEveryBitmap(*movie));
    }
}
BENCHMARK(DecodeEveryBitmapFirstUse)->Unit(benchmark::kMillisecond);

void DecodeEveryBitmapCached(benchmark::State& state) {
    auto movie = loadOrSkip(state);
    if (!movie) return;
    // This untimed pass fills the caches, or the first timed pass would pay for the decoding.
    decodeEveryBitmap(*movie);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeEveryBitmap(*movie));
}
BENCHMARK(DecodeEveryBitmapCached)->Unit(benchmark::kMillisecond);

void DecodeScoreOf300Frames(benchmark::State& state) {
    auto movie = loadOrSkip(state);
    if (!movie) return;
    // Found once, outside the loop, so only decodeScore is timed; the payload is a view, so the
    // movie must outlive it.
    const Bytes payload =
        chunkPayload(*movie->file, findOwnedChunk(*movie->file, ChunkFile::movieOwner, fourCC("VWSC")));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeScore(payload).frameCount());
}
BENCHMARK(DecodeScoreOf300Frames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovrank

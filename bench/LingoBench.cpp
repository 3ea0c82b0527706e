// One interpreter workload: loads the benchmark movie, calls the named movie-script handler with the
// size given and prints "RESULT CPU_SECONDS", the process CPU time of the call alone (loading the
// movie is left out). bench/lingo_vs_lua.py runs it in turn with the Lua twin of each workload.
//   lingo_bench MOVIE WORKLOAD SIZE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "lingo/Builtins.h"
#include "lingo/Objects.h"
#include "lingo/Runtime.h"
#include "lingo/ScriptLoader.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"

int main(int argc, char** argv) {
    using namespace tovrank;
    if (argc != 4) {
        std::fprintf(stderr, "usage: lingo_bench MOVIE WORKLOAD SIZE\n");
        return 2;
    }
    registerLingoBuiltins();
    installScriptLoader();
    std::unique_ptr<Movie> movie = loadMovie(argv[1]);
    if (!movie) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    engineHooks().currentMovie = [&movie]() -> const Movie* { return movie.get(); };
    // The workloads loop far longer than any handler of a game between two engine turns.
    lingoRuntime().runawayBudget = INT64_MAX;

    const LingoValue size = LingoValue::integer(std::atoi(argv[3]));
    const int32_t name = intern(argv[2]);
    const std::clock_t started = std::clock();
    const LingoValue result = callByName(name, &size, 1);
    const double seconds = double(std::clock() - started) / CLOCKS_PER_SEC;
    if (lingoRuntime().abortRequested || result.kind() != ValueKind::Integer) {
        std::fprintf(stderr, "%s did not finish: %s\n", argv[2], literalText(result).c_str());
        return 1;
    }
    std::printf("%d %.6f\n", result.rawInteger(), seconds);
    return 0;
}

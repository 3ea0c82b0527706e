// The compiled-script loader: script contexts, name tables and script chunks of every cast library
// of a movie, attached to their members while the movie loads.
#include "FuzzSupport.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/LingoLayer.h"
#include "lingo/Runtime.h"
#include "lingo/ScriptLoader.h"
#include "lingo/Symbols.h"
#include "lingo/Value.h"
#include "moviefiles/Movie.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    // Names interned by one input must not pile up over millions of inputs.
    resetLingoLayer();
    installScriptLoader();
    auto file = parseChunkFile("/nonexistent-fuzz-folder/fuzz.dir", std::vector<uint8_t>(data, data + size));
    if (!file) return 0;
    (void)loadMovieFromFile(std::shared_ptr<ChunkFile>(std::move(file)));
    return 0;
}

// A whole movie: configuration, cast tables, score and labels, then every member decoder on every
// member record (each decoder checks the member's type itself, so wrong types are exercised too).
#include "FuzzSupport.h"
#include "moviefiles/Movie.h"
#include "moviefiles/Sound.h"

using namespace tovrank;

namespace {

void decodeEveryMember(CastLib& castLib) {
    for (CastMember& member : castLib.members) {
        (void)decodeBitmap(castLib, member);
        (void)loadMemberPalette(castLib, member);
        (void)decodeSound(castLib, member);
        (void)decodeText(castLib, member);
        (void)decodeRichText(castLib, member);
        (void)filmLoopScore(castLib, member);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    setScriptLoader(nullptr);
    // A folder that does not exist: external casts named by the input are never found on disk.
    auto file = parseChunkFile("/nonexistent-fuzz-folder/fuzz.dir", std::vector<uint8_t>(data, data + size));
    if (!file) return 0;
    std::shared_ptr<ChunkFile> shared = std::move(file);
    auto movie = loadMovieFromFile(shared);
    if (!movie) return 0;
    for (auto& castLib : movie->castLibs) {
        if (castLib) decodeEveryMember(*castLib);
    }
    for (int32_t font = -1; font < 4; ++font)
        (void)fontNameFromMap(*shared, font);
    for (const Label& label : movie->labels)
        (void)labelFrame(*movie, label.name);
    return 0;
}

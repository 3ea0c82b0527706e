// The RIFX / XFIR container: chunk map, key table and the lookups over them.
#include "FuzzSupport.h"
#include "moviefiles/ChunkFile.h"

using namespace tovrank;

// Parses the input as a chunk container and, if that succeeds, runs the lookups with indexes,
// owners and types that need not match a chunk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    auto file = parseChunkFile("fuzz.dir", std::vector<uint8_t>(data, data + size));
    if (!file) return 0;
    // Starts one below and ends one past the valid indexes: with 3 chunks it tries -1 to 3.
    for (int index = -1; index <= file->chunkCount(); ++index) {
        (void)hasChunk(*file, index);
        (void)chunkPayload(*file, index);
    }
    for (const KeyEntry& key : file->keys) {
        (void)findOwnedChunkOrFirst(*file, key.ownerId, key.fourCC);
        (void)chunkPayload(*file, int(key.chunkIndex));
    }
    for (uint32_t type : {fourCC("imap"), fourCC("mmap"), fourCC("KEY*"), fourCC("CAS*"), fourCC("CASt"),
                          fourCC("VWSC"), fourCC("Lctx"), fourCC("LctX")})
        (void)findChunkByType(*file, type);
    return 0;
}

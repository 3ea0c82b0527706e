/*
 * Locates the configuration chunk through the key table, or failing that through the map, and
 * reads the settings from fixed payload offsets, of which only those of the default palette depend
 * on the file version.
 */
#include "moviefiles/MovieConfig.h"

namespace tovrank {

int findMovieConfigChunk(const ChunkFile& file) {
    int index = findOwnedChunk(file, ChunkFile::movieOwner, fourCC("VWCF"));
    if (index >= 0 && index < file.chunkCount() && file.chunks[size_t(index)].present) return index;
    return findChunkByType(file, fourCC("VWCF"));
}

std::optional<MovieConfig> readMovieConfig(const ChunkFile& file) {
    int index = findMovieConfigChunk(file);
    if (index < 0) return std::nullopt;
    ByteReader payload(chunkPayload(file, index));
    MovieConfig config;
    // The stage is stored as a rectangle in the order top, left, bottom, right; a top of 100 and a
    // bottom of 580 give a height of 480.
    config.stageHeight = payload.i16At(8) - payload.i16At(4);
    config.stageWidth = payload.i16At(10) - payload.i16At(6);
    config.firstMember = payload.u16At(12);
    config.stageColor = payload.u16At(26);
    config.fileVersion = file.fileVersion;
    config.tempo = payload.i16At(54);
    if (file.usesOlderLayout()) {
        config.defaultPalette = payload.i16At(70);
        config.defaultPaletteCastLib = 0;
    } else {
        config.defaultPaletteCastLib = payload.i16At(76);
        config.defaultPalette = payload.i16At(78);
    }
    return config;
}

}  // namespace tovrank

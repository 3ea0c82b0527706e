// The movie configuration chunk (VWCF): stage, first member number, stage colour, tempo and
// default palette.
#pragma once

#include <cstdint>
#include <optional>

#include "moviefiles/ChunkFile.h"

namespace tovrank {

struct MovieConfig {
    int32_t stageWidth = 640;
    int32_t stageHeight = 480;
    int32_t firstMember = 1;
    uint32_t stageColor = 0;
    int32_t tempo = 15;
    int32_t defaultPaletteCastLib = 0;  // 0 means library 1
    int32_t defaultPalette = 0;         // member number, or a built-in palette id when <= 0
    uint32_t fileVersion = 0;
};

// Index of the configuration chunk: the VWCF owned by the movie, else the first of the map; -1.
int findMovieConfigChunk(const ChunkFile& file);
// The configuration of the file, or nothing when it has no usable configuration chunk.
std::optional<MovieConfig> readMovieConfig(const ChunkFile& file);

}  // namespace tovrank

// Movies inside the authoring tool's projector programs: the start movie in START32.EXE (or in the installer
// SETUP.EXE, compressed) and, in one edition, the main movie in TRALUM.EXE. A projector embeds the
// movie with offsets counted from the start of the program; taking it out moves them back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/ByteReader.h"

namespace tovrank {

// The first movie embedded in a projector image, with its memory map made relative to the movie
// again; nothing when the image holds no projector container or no movie.
std::optional<std::vector<uint8_t>> projectorMovie(Bytes image);
// The movie of the first projector found compressed in an installer image: raw DEFLATE streams
// are tried at every offset.
std::optional<std::vector<uint8_t>> installerMovie(Bytes installer);
// Writes projectorMovie(image) to `destPath`; true when it was found and written whole.
bool extractProjectorMovie(Bytes image, const std::string& destPath);
// The start movie of the game folder `folder`: from START32.EXE, else from the projector that
// SETUP.EXE carries compressed. True when `destPath` was written.
bool extractStartMovie(const std::string& folder, const std::string& destPath);
// The main movie inside "TRALUM.EXE" of `folder`. True when `destPath` was written.
bool extractMainMovie(const std::string& folder, const std::string& destPath);
// The whole file from disk; nothing for a missing or empty file.
std::optional<std::vector<uint8_t>> readDiskFile(const std::string& path);

}  // namespace tovrank

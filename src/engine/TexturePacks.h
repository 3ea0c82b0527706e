// Texture packs: PNG pictures that replace bitmaps wherever they are drawn, found by a 64-bit hash of
// the bitmap's decoded pixels that ends each picture's file name, and the whole-number scale of the
// high-resolution stage that keeps their detail. Bitmaps can also be dumped as PNG files already
// named with their hash, as a start for pack makers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/PaletteFade.h"
#include "moviefiles/Bitmap.h"

namespace tovrank {

struct TextureEntry {
    uint64_t hash = 0;
    std::string path;  // host path of the PNG file
    int32_t pngWidth = 0, pngHeight = 0;
    int32_t sourceWidth = 0, sourceHeight = 0;  // of the bitmap it replaces, from its name (0: not named)
};

// What a replacement's file name says: "<anything>_<w>x<h>_<16 hex digits>.png".
struct TextureName {
    uint64_t hash = 0;
    int32_t sourceWidth = 0, sourceHeight = 0;
};

struct TexturePackState {
    static constexpr int32_t maxStageScale = 4;
    static constexpr int32_t maxFolderDepth = 8;

    std::vector<TextureEntry> entries;  // sorted by hash; of equal hashes the first found comes first
    int32_t stageScale = 1;
    bool dumping = false;
    std::string dumpFolder;
};

TexturePackState& texturePacks();

// Scans "mods/textures" in the save folder and in the program folder, settles the stage scale (the
// pictures' own scale, or `scaleOption` when above 0) and prepares dumping. Makes the renderer ask
// for replacements and for the scale.
void initTexturePacks(const std::string& saveFolder, const std::string& programFolder, bool dumpEnabled,
                      int32_t scaleOption);

// The replacement of an 8-bit bitmap, looked up (and dumped) on the first call only; true when the
// bitmap's replacement fields hold a picture. `palette` colours the dumped picture; `movieName` names
// its folder.
bool lookupReplacement(DecodedBitmap& bitmap, const ArgbPalette& palette, std::string_view movieName);
int32_t stageScale();

// The hash that names a bitmap's replacement: a 64-bit FNV-1a fold of its width, height and depth
// (4 bytes each, little-endian) and its width x height pixel bytes.
uint64_t bitmapHash(const DecodedBitmap& bitmap);
std::optional<TextureName> parseTextureName(std::string_view fileName);
// The member name as the first part of a dump file name: characters that file systems refuse or
// treat specially become "_", at most 40 characters, "bitmap" when there is none.
std::string dumpNamePart(const std::string* memberName);

}  // namespace tovrank

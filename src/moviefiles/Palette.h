// Palettes: 256 colours of red, green and blue. Palette members come from CLUT chunks; the
// engine supplies three built-in palettes for the ids the movies use.
#pragma once

#include <array>
#include <cstdint>

namespace tovrank {

struct CastLib;
struct CastMember;

using PaletteTable = std::array<uint8_t, 768>;

constexpr int32_t windowsPaletteId = -101;
constexpr int32_t windowsPaletteAltId = -102;

// A 6x6x6 colour cube from white, ramps of red, green, blue and grey, then black.
const PaletteTable& systemPalette();
const PaletteTable& windowsPalette();
const PaletteTable& windowsPaletteAlt();
// The built-in palette of an id: -101 and -102 the Windows palettes, any other the system
// palette (ids of 1 and above name palette members and are not looked up here).
const PaletteTable& builtInPalette(int32_t id);
// The index of the palette colour nearest to 0xRRGGBB (least squared distance; the lowest index
// among equals).
int32_t nearestPaletteIndex(const PaletteTable& palette, uint32_t rgb);
// The palette id a stored palette reference stands for, in a movie's default palette and in a bitmap
// member's record alike: built-in ids are stored one higher (a stored -100 is -101, 0 is -1).
int32_t storedPaletteLookupId(int32_t storedPalette);
// The palette id a movie's stored default palette stands for.
int32_t defaultPaletteLookupId(int32_t storedDefaultPalette);
// Fills the member's palette from its CLUT chunk once; false when it is not a palette member or
// has no CLUT chunk.
bool loadMemberPalette(CastLib& castLib, CastMember& member);

}  // namespace tovrank

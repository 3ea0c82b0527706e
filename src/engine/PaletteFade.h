// The palette machinery of the stage: the ARGB form of the current palette, palette fades (started
// by the score's palette channel and puppetPalette) and the fade factors that keep replaced
// true-colour pictures in step with a fade.
#pragma once

#include <array>
#include <cstdint>

#include "moviefiles/Palette.h"

namespace tovrank {

using ArgbPalette = std::array<uint32_t, 256>;

// Fade durations in ticks by speed-table entry 1 ... 30 (entry 1 is the slowest).
inline constexpr std::array<int32_t, 30> paletteSpeedTicks = {
    494, 478, 460, 444, 426, 409, 392, 375, 358, 340, 323, 306, 289, 272, 254,
    238, 220, 203, 186, 168, 152, 134, 117, 100, 83,  66,  48,  32,  14,  1};

// Milliseconds of speed-table entry `entry` (kept to 1 ... 30).
int32_t paletteSpeedDuration(int32_t entry);

// 0xFFRRGGBB of every entry of a palette.
void buildArgbPalette(const PaletteTable& palette, ArgbPalette& argb);
// Rebuilds the stage's argbPalette from currentPalette.
void rebuildArgbPalette();
// Sets the fade-running flag from the palette fade and, while it runs, rebuilds fadeFactors.
void rebuildFadeFactors();

// The fade factors of a colour index as four 16-bit lanes in the order of a pixel's bytes (blue,
// green, red, and 0 for alpha), so that the components of a colour are multiplied at once.
uint64_t fadeLanes(const std::array<uint16_t, 3>& factors);
// Each colour's components times its lanes (8.8 fixed point, factors up to 0x7FFF; at most 255),
// its alpha as it was.
void tintRow(uint32_t* out, const uint32_t* colors, const uint64_t* lanes, int32_t count);

// Starts a fade from the current palette to `target` over `durationMs`.
void startPaletteFade(const PaletteTable& target, int32_t durationMs);
// Puts `palette` in force at once and ends any fade.
void setPaletteAtOnce(const PaletteTable& palette);
// Advances a running fade by the engine clock; the stage is marked dirty while one runs.
void stepPaletteFade();

}  // namespace tovrank

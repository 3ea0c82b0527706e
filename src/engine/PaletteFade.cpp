#include "engine/PaletteFade.h"

#include <algorithm>

#include "base/Session.h"
#include "engine/EngineState.h"

namespace tovrank {

namespace {

constexpr uint16_t unitFactor = 256;  // 1.0 in 8.8 fixed point
constexpr uint32_t maxFactor = 1024;

// A fade to one colour (every target entry equal) is measured against where it started.
bool allEntriesEqual(const PaletteTable& palette) {
    for (size_t i = 3; i < palette.size(); i += 3)
        if (!std::equal(palette.begin(), palette.begin() + 3, palette.begin() + ptrdiff_t(i))) return false;
    return true;
}

}  // namespace

int32_t paletteSpeedDuration(int32_t entry) {
    const int32_t index = std::clamp(entry, 1, int32_t(paletteSpeedTicks.size())) - 1;
    return paletteSpeedTicks[size_t(index)] * 1000 / 60;
}

void buildArgbPalette(const PaletteTable& palette, ArgbPalette& argb) {
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000 | uint32_t(palette[3 * i]) << 16 | uint32_t(palette[3 * i + 1]) << 8 |
                  palette[3 * i + 2];
}

void rebuildArgbPalette() {
    StageState& state = stage();
    buildArgbPalette(state.currentPalette, state.argbPalette);
}

void rebuildFadeFactors() {
    StageState& state = stage();
    state.fadeRunning = state.paletteFade.active;
    if (!state.fadeRunning) return;
    const PaletteFade& fade = state.paletteFade;
    const PaletteTable& reference = allEntriesEqual(fade.target) ? fade.source : fade.target;
    for (size_t i = 0; i < state.fadeFactors.size(); ++i) {
        for (size_t c = 0; c < 3; ++c) {
            const uint32_t ref = reference[3 * i + c];
            const uint32_t current = state.currentPalette[3 * i + c];
            state.fadeFactors[i][c] =
                ref == 0 ? unitFactor : uint16_t(std::min(current * 256 / ref, maxFactor));
        }
    }
}

void startPaletteFade(const PaletteTable& target, int32_t durationMs) {
    StageState& state = stage();
    state.paletteFade.source = state.currentPalette;
    state.paletteFade.target = target;
    state.paletteFade.startTime = engineClock();
    state.paletteFade.duration = durationMs;
    state.paletteFade.active = true;
}

void setPaletteAtOnce(const PaletteTable& palette) {
    StageState& state = stage();
    state.currentPalette = palette;
    state.paletteFade.active = false;
}

void stepPaletteFade() {
    StageState& state = stage();
    PaletteFade& fade = state.paletteFade;
    if (!fade.active) return;
    const uint32_t elapsed = engineClock() - fade.startTime;
    const bool done = fade.duration <= 0 || elapsed >= uint32_t(fade.duration);
    const double t = done ? 1.0 : double(elapsed) / double(fade.duration);
    for (size_t i = 0; i < state.currentPalette.size(); ++i) {
        const double from = fade.source[i];
        state.currentPalette[i] = uint8_t(from + (double(fade.target[i]) - from) * t);
    }
    if (done) fade.active = false;
    state.stageContext.dirty = true;
}

}  // namespace tovrank

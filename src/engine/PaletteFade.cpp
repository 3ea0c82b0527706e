/*
 * Moves the stage palette towards a target over time and turns the result into what drawing needs.
 * startPaletteFade stores both ends and the start time, and stepPaletteFade works out the current
 * colours from them. The ARGB table and the fade factors are derived from those colours, so they
 * have to be rebuilt after each change. fadeLanes packs a colour's factors, and tintRow applies
 * them to pixels.
 */
#include "engine/PaletteFade.h"

#include <algorithm>

#include "base/Session.h"
#include "engine/EngineState.h"

// Rows are tinted four pixels at a time with SSE2 (every x86-64 processor has it).
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TOVRANK_TINT_SSE2 1
#endif

namespace tovrank {

namespace {

constexpr uint16_t unitFactor = 256;  // 1.0 in 8.8 fixed point
// The ceiling is 4.0 in the same format.
constexpr uint32_t maxFactor = 1024;

// A fade to one colour (every target entry equal) is measured against where it started.
bool allEntriesEqual(const PaletteTable& palette) {
    for (size_t i = 3; i < palette.size(); i += 3)
        if (!std::equal(palette.begin(), palette.begin() + 3, palette.begin() + ptrdiff_t(i))) return false;
    return true;
}

}  // namespace

// Entries outside the table use its nearest end. Ticks are sixtieths of a second and the division
// rounds down: 30 ticks give 500 ms, 1 tick gives 16 ms.
int32_t paletteSpeedDuration(int32_t entry) {
    const int32_t index = std::clamp(entry, 1, int32_t(paletteSpeedTicks.size())) - 1;
    return paletteSpeedTicks[size_t(index)] * 1000 / 60;
}

// The table holds red, green and blue in turn, so the bytes 0x12, 0x34, 0x56 become 0xFF123456.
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
    // The old factors stay in place when no fade runs, so they mean something only while
    // fadeRunning is set.
    if (!state.fadeRunning) return;
    const PaletteFade& fade = state.paletteFade;
    // Against an all-black target every factor would stay at 1.0 and nothing would darken.
    // Measured from the source, a component that fell from 200 to 50 gets 50 * 256 / 200 = 64, a
    // quarter.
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

// Blue takes the lowest lane to match the byte order of an unpacked ARGB pixel. The top lane is
// zero, which wipes alpha, so tintRow puts it back from the source colour.
uint64_t fadeLanes(const std::array<uint16_t, 3>& factors) {
    return uint64_t(factors[2]) | uint64_t(factors[1]) << 16 | uint64_t(factors[0]) << 32;
}

void tintRow(uint32_t* out, const uint32_t* colors, const uint64_t* lanes, int32_t count) {
    int32_t i = 0;
#if TOVRANK_TINT_SSE2
    // A component c as c << 8 in a 16-bit lane: the high half of its product with the factor is
    // (c x factor) >> 8, and packing to bytes keeps it to 255.
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000));
    for (; i + 4 <= count; i += 4) {
        const __m128i color = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + i));
        const __m128i low = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, color),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + i)));
        const __m128i high = _mm_mulhi_epu16(
            _mm_unpackhi_epi8(zero, color), _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + i + 2)));
        // The pack reads its lanes as signed. With factors up to maxFactor a product is at most
        // 255 * 1024 / 256 = 1020, well inside that range.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_packus_epi16(low, high), _mm_and_si128(color, alpha)));
    }
#endif
    // Finishes the pixels left over from the groups of four, or the whole row without SSE2, and
    // must give the same results: 200 with factor 512 makes 400, held to 255.
    for (; i < count; ++i) {
        uint32_t tinted = colors[i] & 0xFF000000;
        for (const uint32_t shift : {0u, 8u, 16u}) {
            const uint32_t factor = uint32_t(lanes[i] >> (2 * shift)) & 0xFFFF;
            tinted |= std::min(((colors[i] >> shift & 0xFF) * factor) >> 8, 255u) << shift;
        }
        out[i] = tinted;
    }
}

// Starting from the current colours lets a new fade take over from a running one without a jump.
void startPaletteFade(const PaletteTable& target, int32_t durationMs) {
    StageState& state = stage();
    state.paletteFade.source = state.currentPalette;
    state.paletteFade.target = target;
    state.paletteFade.startTime = engineClock();
    state.paletteFade.duration = durationMs;
    state.paletteFade.active = true;
}

// Changes the colours only; marking the stage dirty and rebuilding the derived tables is left to
// the caller.
void setPaletteAtOnce(const PaletteTable& palette) {
    StageState& state = stage();
    state.currentPalette = palette;
    state.paletteFade.active = false;
}

void stepPaletteFade() {
    StageState& state = stage();
    PaletteFade& fade = state.paletteFade;
    if (!fade.active) return;
    // The unsigned 32-bit difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is
    // 32.
    const uint32_t elapsed = engineClock() - fade.startTime;
    const bool done = fade.duration <= 0 || elapsed >= uint32_t(fade.duration);
    // Finished fades skip the division, which covers a duration of zero, and land exactly on the
    // target. Each step starts from the source again, so rounding does not add up.
    const double t = done ? 1.0 : double(elapsed) / double(fade.duration);
    for (size_t i = 0; i < state.currentPalette.size(); ++i) {
        const double from = fade.source[i];
        state.currentPalette[i] = uint8_t(from + (double(fade.target[i]) - from) * t);
    }
    if (done) fade.active = false;
    state.stageContext.dirty = true;
}

}  // namespace tovrank

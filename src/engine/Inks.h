// Sprite inks: how a source pixel combines with the pixel already in the buffer. Colours are
// 0xAARRGGBB; every written pixel gets alpha 0xFF.
#pragma once

#include <cstdint>

namespace tovrank {

struct Ink {
    static constexpr int32_t copy = 0;
    static constexpr int32_t transparent = 1;  // colour index 0 is left out
    static constexpr int32_t reverse = 2;      // per component XOR
    static constexpr int32_t ghost = 3;        // per component XOR
    static constexpr int32_t matte = 8;        // the white area connected to the border is left out
    static constexpr int32_t mask = 9;         // the next member (1-bit) says where to draw
    static constexpr int32_t blend = 32;
    static constexpr int32_t addPin = 33;
    static constexpr int32_t add = 34;
    static constexpr int32_t subtractPin = 35;
    static constexpr int32_t backgroundTransparent = 36;  // the sprite's back colour is left out
    static constexpr int32_t lightest = 37;
    static constexpr int32_t subtract = 38;
    static constexpr int32_t darkest = 39;
};

// Inks 1, 8 and 36 leave a sprite's background out (1-bit pixels of 0, field backgrounds).
bool inkSkipsBackground(int32_t ink);
// Inks that write the source colour as it is (0, 1, 8, 9, 36 and every ink without a rule).
bool inkWritesSource(int32_t ink);
// The blend percentage K of a sprite's blend field: 0 means 100; values are kept to 0 ... 100.
int32_t blendPercent(int32_t blendField);

// One pixel: `dst` combined with `src` by `ink`, with K = `blend` for the blend ink.
uint32_t blendInk(uint32_t dst, uint32_t src, int32_t ink, int32_t blend);

// A row of source colours over a row of the buffer; a source value of 0 leaves the buffer pixel as
// it is (a left-out pixel). `blend` is K for the blend ink.
using InkRow = void (*)(uint32_t* dst, const uint32_t* src, int32_t count, int32_t blend);
InkRow inkRow(int32_t ink);
// Writes every source colour as it is (for rows known to leave nothing out).
void copyRow(uint32_t* dst, const uint32_t* src, int32_t count, int32_t blend);

// Where the source colours of a row come from, read straight from the pictures so that no row is
// written to scratch and read again: a row of colours (opaque, or 0: left out) each shown `factor`
// times, and optionally a replacement row of the buffer's own resolution, drawn instead wherever the
// colour under it is kept and its alpha is at least replacementAlphaThreshold.
struct InkSource {
    static constexpr int32_t maxFactor = 4;
    static constexpr uint32_t replacementAlphaThreshold = 0x80;

    const uint32_t* colors = nullptr;
    int32_t factor = 1;                     // 1 ... maxFactor
    int32_t phase = 0;                      // buffer pixel i shows colors[(phase + i) / factor]; below factor
    const uint32_t* replacement = nullptr;  // pixel i from replacement[i]; null: none
};
// A row of `count` source colours over a row of the buffer, as inkRow's rows combine them.
using SourcedInkRow = void (*)(uint32_t* dst, const InkSource& source, int32_t count, int32_t blend);
// The row of `ink` for sources of `factor` (1 ... InkSource::maxFactor), with or without a
// replacement row; `copies`: the source is written as it is, as copyRow does.
SourcedInkRow sourcedInkRow(int32_t ink, bool copies, int32_t factor, bool replaced);

}  // namespace tovrank

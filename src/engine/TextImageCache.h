// Rendered images of field and button members: the text with its box, background, border, margin,
// text shadow and box shadow, kept per text record and rebuilt only when the text changed (its
// `decoded` flag raised by a change that made it differ from what was drawn: a script that puts the
// same text into a field on every frame costs nothing), its size changed or the caret appeared or went. A
// full cache makes room by dropping the picture drawn longest ago; it is rendered again, the same, when its
// text shows again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/PaletteFade.h"
#include "moviefiles/Text.h"

namespace tovrank {

// Pixels are 0xAARRGGBB with three kinds of alpha: 0xFF drawn, 0x01 the box background (left out by
// the inks that leave backgrounds out), 0 transparent (the corners beside the box shadow).
struct TextImage {
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    bool caretShown = false;
    uint64_t lastUsed = 0;  // the cache's use count when it was last asked for
    uint64_t revision = 0;  // changes whenever `pixels` change (unique across the cache's pictures)
    // The same text with the caret in its other state, kept while the text, its size and the palette
    // stay the same: a blinking caret swaps the two instead of rendering the text again.
    std::vector<uint32_t> otherCaretPixels;
    ArgbPalette otherCaretPalette{};
    ArgbPalette builtPalette{};  // the palette `pixels` were rendered with
    DecodedText builtText;       // the text `pixels` were rendered from (its `decoded` flag clear)
};

struct TextImageCache {
    static constexpr size_t capacity = 512;
    std::unordered_map<const DecodedText*, TextImage> entries;
    uint64_t uses = 0;
    uint64_t revisions = 0;
};

inline constexpr uint32_t backgroundAlpha = 0x01000000;

// Where a field image's text area lies: `inset` pixels in from its top-left corner (border and
// margin), `width` pixels wide.
struct TextAreaPlacement {
    int32_t inset = 0;
    int32_t width = 1;
};
TextAreaPlacement textAreaPlacement(const DecodedText& text);

// The colour a field's text is drawn in: RGB when bit 24 is set, else a palette index.
uint32_t textDrawColor(const DecodedText& text, const ArgbPalette& palette);
// The current image of a text for this composition; valid until the next call. A box that grows
// with its text (box type 0) gets its measured height here.
const TextImage* textImageFor(TextImageCache& cache, DecodedText& text, const ArgbPalette& palette,
                              bool caret);
// Renders the image of `text` into `image` (what textImageFor does on a change).
void buildTextImage(const DecodedText& text, const ArgbPalette& palette, bool caret, TextImage& image);

}  // namespace tovrank

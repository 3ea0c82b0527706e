// Drawing of the engine's own dialogs and windows: filled and framed rectangles and lines of text in
// a 0xAARRGGBB picture, everything clipped to the picture.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Fonts.h"

namespace tovrank {

struct DialogRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool contains(int32_t x, int32_t y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

// A picture to draw into (rows back to back).
struct DialogCanvas {
    uint32_t* pixels;
    int32_t width, height;

    void fill(const DialogRect& r, uint32_t color) const {
        for (int32_t y = std::max(r.top, 0); y < std::min(r.top + r.height, height); ++y)
            for (int32_t x = std::max(r.left, 0); x < std::min(r.left + r.width, width); ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = color;
    }
    void frame(const DialogRect& r, uint32_t topLeft, uint32_t bottomRight) const {
        fill({r.left, r.top, r.width, 1}, topLeft);
        fill({r.left, r.top, 1, r.height}, topLeft);
        fill({r.left, r.top + r.height - 1, r.width, 1}, bottomRight);
        fill({r.left + r.width - 1, r.top, 1, r.height}, bottomRight);
    }
    // One line of text with its top-left corner at (x, top), clipped to `clip`; nothing without a font.
    void text(const platform::Font* font, std::string_view line, int32_t x, int32_t top, uint32_t color,
              const DialogRect& clip) const {
        if (!font || line.empty()) return;
        const int32_t left = std::max(clip.left, 0), upper = std::max(clip.top, 0);
        const int32_t right = std::min(clip.left + clip.width, width);
        const int32_t lower = std::min(clip.top + clip.height, height);
        if (right <= left || lower <= upper) return;
        platform::GlyphTarget<uint32_t> target{pixels + size_t(upper) * size_t(width) + size_t(left),
                                               right - left, lower - upper, width};
        font->drawLine(line, x - left, top - upper, color, target);
    }
};

}  // namespace tovrank

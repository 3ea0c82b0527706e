// System fonts for the text rasteriser: a font chosen by face name, pixel size and style, text
// measurement, and one line of text drawn in a single colour without anti-aliasing. Text bytes are
// in the Windows-1252 character set of the game's movies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tovrank::platform {

struct FontRequest {
    std::string faceName;    // a missing face falls back to the system's font mapping
    int32_t pixelSize = 12;  // character height (em size) in pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// A destination for drawn glyphs: `pixels` rows of `width` values, `stride` values apart.
template <typename Pixel>
struct GlyphTarget {
    Pixel* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
};

class Font {
  public:
    virtual ~Font() = default;

    // Distance from one line's top to the next (ascent + descent).
    virtual int32_t lineHeight() const = 0;
    // Distance from a line's top to its baseline.
    virtual int32_t ascent() const = 0;
    // Advance width of the text in pixels (no kerning).
    virtual int32_t textWidth(std::string_view text) const = 0;
    // Draws one line with its top-left corner at (x, top); every covered pixel becomes `color`.
    // Pixels outside the target are clipped.
    virtual void drawLine(std::string_view text, int32_t x, int32_t top, uint32_t color,
                          const GlyphTarget<uint32_t>& target) const = 0;
    // The same into a coverage mask: every covered pixel becomes 255.
    virtual void drawLineMask(std::string_view text, int32_t x, int32_t top,
                              const GlyphTarget<uint8_t>& target) const = 0;
};

// The font that best matches the request, or nothing when the system has no font to offer.
std::unique_ptr<Font> openFont(const FontRequest& request);

}  // namespace tovrank::platform

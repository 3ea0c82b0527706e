// The text rasteriser of fields and buttons: one font per text, word wrapping to the box width, one
// alignment for all lines, an optional caret after the last character, and a measuring mode. The
// glyphs come from a font object (platform/Fonts.h); the line breaking is our own.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/Image.h"
#include "platform/Fonts.h"

namespace tovrank {

struct DecodedText;

struct TextLine {
    const char* start = nullptr;  // into the text
    int32_t length = 0;           // bytes, without trailing spaces
};

// Breaks `text` into lines no wider than `width` (see the rules in the implementation). Stores at
// most `capacity` lines in `lines` (which may be null to only count) and returns the count.
int32_t breakLines(std::string_view text, int32_t width, const platform::Font& font, TextLine* lines,
                   int32_t capacity);

// Draws the text of `text` in `color` (0xAARRGGBB, only red, green and blue are used) on white into
// `destination` (every alpha 255), lines as wide as the destination, with a one-pixel caret after the
// last character when `caret` is set. A destination without pixels only sets the line width: nothing
// is drawn. Returns the height all lines need (line height x lines); 0 when no font is available.
int32_t renderText(const DecodedText& text, ImageView destination, uint32_t color, bool caret);
// The same with a given font (null: no font).
int32_t renderTextWithFont(const DecodedText& text, const platform::Font* font, ImageView destination,
                           uint32_t color, bool caret);

// The byte offset in `text.text` of the character drawn at (x, y) of a text area `width` pixels wide,
// laid out as renderTextWithFont lays it out; -1 when no character is there (or no font).
int32_t charIndexAt(const DecodedText& text, const platform::Font* font, int32_t width, int32_t x, int32_t y);

// Where the rasteriser gets its fonts: platform::openFont unless a test puts in its own.
using FontOpener = std::unique_ptr<platform::Font> (*)(const platform::FontRequest&);

// Fonts opened so far, kept for the run (the game uses a handful).
struct TextFontState {
    struct Entry {
        platform::FontRequest request;
        std::unique_ptr<platform::Font> font;  // null: the system had none to offer
    };
    FontOpener opener = platform::openFont;
    std::vector<Entry> fonts;
};

TextFontState& textFonts();
void setFontOpener(FontOpener opener);
// The font of a text record (its face, size and style), or null.
const platform::Font* fontForText(const DecodedText& text);

}  // namespace tovrank

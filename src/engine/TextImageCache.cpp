/*
 * Turns a text record into a finished picture and hands out the same picture until something puts
 * it out of date. textImageFor finds the entry by the record's address, measures a growing box,
 * then keeps the picture, swaps in the one with the caret's other state, or calls buildTextImage.
 * That function renders the text area, marks its background, adds the text shadow and puts the
 * frame around it, in this order. The cache check, the drawing and textAreaPlacement take their
 * sizes from textBoxOf, so they agree on the layout.
 */
#include "engine/TextImageCache.h"

#include <algorithm>

#include "engine/TextRasterizer.h"
#include "moviefiles/Text.h"

namespace tovrank {

namespace {

constexpr uint32_t opaqueBlack = 0xFF000000;
constexpr uint32_t rgbMask = 0xFFFFFF;
// Sizes no field of the game comes near; Lingo could ask for more and exhaust memory otherwise.
constexpr int32_t maxBoxWidth = 4096;
constexpr int32_t maxFramePart = 255;
constexpr int64_t maxTextPixels = int64_t(1) << 22;

// The box of a field image: the text area D x H and the frame around it.
struct TextBox {
    int32_t textWidth = 1;   // D
    int32_t textHeight = 1;  // H
    int32_t border = 0;      // b
    int32_t inset = 0;       // b + margin
    int32_t shadow = 0;      // S
    int32_t frame = 0;       // F = 2 (b + margin) + S

    int32_t width() const { return textWidth + frame; }
    int32_t height() const { return textHeight + frame; }
};

int32_t framePart(int32_t value) {
    return std::clamp(value, 0, maxFramePart);
}

int32_t textAreaWidth(const DecodedText& text) {
    return std::clamp(text.boxWidth, 1, maxBoxWidth);
}

TextBox textBoxOf(const DecodedText& text) {
    TextBox box;
    box.textWidth = textAreaWidth(text);
    // The height limit follows from the width already clamped above, which is at least 1, so the
    // division is defined. A text 4096 wide gets at most 1024 rows, one 100 wide at most 41943.
    box.textHeight = int32_t(std::clamp<int64_t>(text.boxHeight, 1, maxTextPixels / box.textWidth));
    box.border = framePart(text.borderSize);
    box.inset = box.border + framePart(text.margin);
    box.shadow = framePart(text.boxShadow);
    box.frame = 2 * box.inset + box.shadow;
    return box;
}

// White becomes the background marker; everything else is drawn.
void markBackground(std::vector<uint32_t>& pixels, uint32_t backColor) {
    const uint32_t marker = (backColor & rgbMask) | backgroundAlpha;
    for (uint32_t& pixel : pixels)
        pixel = (pixel & rgbMask) == rgbMask ? marker : pixel | opaqueBlack;
}

// Every drawn pixel casts a black shadow `distance` pixels down and to the right.
void castTextShadow(std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t distance) {
    if (distance <= 0 || distance >= height) return;
    // Records which pixels were text before a shadow is written. Testing the live pixels instead
    // would let a shadow cast further shadows down the diagonal. Background markers have alpha 1
    // and do not count.
    std::vector<uint8_t> drawn(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        drawn[i] = (pixels[i] >> 24) == 0xFF;
    for (int32_t y = 0; y < height - distance; ++y) {
        for (int32_t x = 0; x < width - distance; ++x) {
            const size_t from = size_t(y) * size_t(width) + size_t(x);
            const size_t to = size_t(y + distance) * size_t(width) + size_t(x + distance);
            if (drawn[from] && !drawn[to]) pixels[to] = opaqueBlack;
        }
    }
}

// Tests from the outside in, so each test relies on those before it. With D = 100, H = 20, border
// 1, margin 2 and shadow 3 the box is 109 x 29. Along a middle row, column 0 is border, 1 and 2
// margin, 3 to 102 text, 103 and 104 margin, 105 border and 106 to 108 shadow.
uint32_t framedPixel(const TextBox& box, const std::vector<uint32_t>& textPixels, uint32_t marker, int32_t x,
                     int32_t y) {
    const int32_t w = box.width();
    const int32_t t = box.height();
    const int32_t s = box.shadow;
    // The shadow is the box moved by s both ways, so the top right and bottom left corners stay
    // transparent.
    if (x >= w - s || y >= t - s) return x < s || y < s ? 0 : opaqueBlack;
    const int32_t b = box.border;
    if (y < b || x < b || x >= w - s - b || y >= t - s - b) return opaqueBlack;
    const int32_t bm = box.inset;
    if (y < bm || x < bm) return marker;
    if (x < bm + box.textWidth && y < bm + box.textHeight)
        return textPixels[size_t(y - bm) * size_t(box.textWidth) + size_t(x - bm)];
    return marker;
}

void frameImage(const TextBox& box, const std::vector<uint32_t>& textPixels, uint32_t backColor,
                std::vector<uint32_t>& out) {
    const uint32_t marker = (backColor & rgbMask) | backgroundAlpha;
    out.resize(size_t(box.width()) * size_t(box.height()));
    for (int32_t y = 0; y < box.height(); ++y)
        for (int32_t x = 0; x < box.width(); ++x)
            out[size_t(y) * size_t(box.width()) + size_t(x)] = framedPixel(box, textPixels, marker, x, y);
}

}  // namespace

TextAreaPlacement textAreaPlacement(const DecodedText& text) {
    const TextBox box = textBoxOf(text);
    return {box.inset, box.textWidth};
}

uint32_t textDrawColor(const DecodedText& text, const ArgbPalette& palette) {
    if (text.textColor & DecodedText::rgbColorFlag) return opaqueBlack | (text.textColor & rgbMask);
    return palette[text.textColor & 0xFF];
}

void buildTextImage(const DecodedText& text, const ArgbPalette& palette, bool caret, TextImage& image) {
    const TextBox box = textBoxOf(text);
    std::vector<uint32_t> textPixels(size_t(box.textWidth) * size_t(box.textHeight));
    renderText(text, ImageView(textPixels.data(), box.textWidth, box.textHeight),
               textDrawColor(text, palette), caret);
    // Must come before the shadow: the renderer leaves the white background at alpha 255 too, and
    // the shadow takes that alpha for text.
    markBackground(textPixels, text.backColor);
    castTextShadow(textPixels, box.textWidth, box.textHeight, text.textShadow);
    if (box.frame > 0)
        frameImage(box, textPixels, text.backColor, image.pixels);
    else
        image.pixels = std::move(textPixels);
    image.width = box.width();
    image.height = box.height();
    image.caretShown = caret;
}

namespace {

void dropLeastRecentlyUsed(TextImageCache& cache) {
    auto oldest = cache.entries.begin();
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
        if (it->second.lastUsed < oldest->second.lastUsed) oldest = it;
    if (oldest != cache.entries.end()) cache.entries.erase(oldest);
}

}  // namespace

const TextImage* textImageFor(TextImageCache& cache, DecodedText& text, const ArgbPalette& palette,
                              bool caret) {
    auto found = cache.entries.find(&text);
    if (found == cache.entries.end()) {
        if (cache.entries.size() >= TextImageCache::capacity) dropLeastRecentlyUsed(cache);
        found = cache.entries.emplace(&text, TextImage{}).first;
        text.decoded = true;
    }
    TextImage& image = found->second;
    image.lastUsed = ++cache.uses;
    if (text.boxType == 0) {
        // Without pixels renderText only measures, at the width the text will be drawn in. This
        // has to precede textBoxOf, so that a grown text shows up as a size difference below. A
        // result of 0 (no font) keeps the old height.
        const int32_t needed = renderText(text, ImageView(nullptr, textAreaWidth(text), 0), 0, false);
        if (needed > 0) text.boxHeight = needed;
    }
    const TextBox box = textBoxOf(text);
    const bool changed = text.decoded;
    // Cleared before the record is compared and copied, so builtText holds a clear flag as well.
    text.decoded = false;
    // A raised flag only asks for the comparison; putting the same text in again ends here without
    // rendering.
    const bool redrawn = changed && !(text == image.builtText && palette == image.builtPalette);
    if (redrawn || image.pixels.empty() || image.width != box.width() || image.height != box.height()) {
        // The picture with the other caret state shows the old text or size and must not be
        // swapped in later.
        image.otherCaretPixels.clear();
        buildTextImage(text, palette, caret, image);
        image.builtPalette = palette;
        image.builtText = text;
        image.revision = ++cache.revisions;
    } else if (image.caretShown != caret) {
        std::vector<uint32_t> shown = std::move(image.pixels);
        // Saved before builtPalette is overwritten, because the picture being set aside was
        // rendered with it.
        const ArgbPalette shownPalette = image.builtPalette;
        // The first blink renders the second picture, later ones just exchange the two buffers. A
        // kept picture from another palette is rendered again.
        if (!image.otherCaretPixels.empty() && image.otherCaretPalette == palette) {
            image.pixels = std::move(image.otherCaretPixels);
            image.caretShown = caret;
        } else {
            buildTextImage(text, palette, caret, image);
        }
        image.builtPalette = palette;
        image.otherCaretPixels = std::move(shown);
        image.otherCaretPalette = shownPalette;
        image.revision = ++cache.revisions;
    }
    return &image;
}

}  // namespace tovrank

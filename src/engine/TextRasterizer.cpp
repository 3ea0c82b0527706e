/*
 * Lays out a text in lines, draws or measures it, and finds the character under a point.
 * breakLines splits at line ends and wraps what is too wide; renderTextWithFont and charIndexAt
 * both call it twice, first to count and then to fill a list of exactly that size. Both must use
 * the same width, line height and alignment, or a point would find another character than the one
 * drawn there. renderText takes its font from fontForText, which keeps opened fonts in one shared
 * list.
 */
#include "engine/TextRasterizer.h"

#include <algorithm>
#include <limits>

#include "base/Text.h"
#include "moviefiles/Text.h"

namespace tovrank {

namespace {

constexpr uint32_t white = 0xFFFFFFFF;
constexpr uint32_t opaque = 0xFF000000;
// Fonts kept at most; a text that asks for ever new sizes cannot make the list grow without end.
constexpr size_t maxOpenFonts = 256;

// Collects the lines of breakLines: counts all, stores while there is room.
struct LineSink {
    TextLine* lines;
    int32_t capacity;
    int32_t count = 0;

    void add(const char* start, int32_t length) {
        // Counting goes on when the list is full or null, so the count tells how much room a
        // second pass needs.
        if (lines && count < capacity) lines[count] = {start, length};
        ++count;
    }
};

bool isSourceLineEnd(char c) {
    return c == '\r' || c == '\n';
}

int32_t widthOf(const platform::Font& font, const char* start, const char* end) {
    return font.textWidth(std::string_view(start, size_t(end - start)));
}

// The next word end after `from`: spaces are skipped, then non-spaces.
const char* nextWordEnd(const char* from, const char* end) {
    while (from < end && *from == ' ')
        ++from;
    while (from < end && *from != ' ')
        ++from;
    return from;
}

const char* skipSpaces(const char* from, const char* end) {
    while (from < end && *from == ' ')
        ++from;
    return from;
}

const char* trimTrailingSpaces(const char* start, const char* end) {
    while (end > start && end[-1] == ' ')
        --end;
    return end;
}

// Where a line starting at `start` ends when the rest [start, end) does not fit: after the last
// word that fits, or inside the first word after the most characters (at least one) that fit.
const char* breakPoint(const char* start, const char* end, int32_t width, const platform::Font& font) {
    // The loop below stops at the last word without measuring it, as the caller knows the whole
    // rest is too wide. With characters 10 wide and width 80, "one two three" breaks after "two"
    // (70).
    const char* fitted = nullptr;
    const char* wordEnd = nextWordEnd(start, end);
    const char* firstWordEnd = wordEnd;
    while (wordEnd < end && widthOf(font, start, wordEnd) <= width) {
        fitted = wordEnd;
        wordEnd = nextWordEnd(wordEnd, end);
    }
    if (fitted) return fitted;
    // Starting one character in guarantees progress even when nothing fits. With characters 10
    // wide and width 35, "abcdefgh" becomes "abc", "def" and "gh".
    const char* cut = start + 1;
    while (cut < firstWordEnd && widthOf(font, start, cut + 1) <= width)
        ++cut;
    return cut;
}

void breakSourceLine(const char* start, const char* end, int32_t width, const platform::Font& font,
                     LineSink& sink) {
    if (start == end) {
        sink.add(start, 0);
        return;
    }
    const char* p = start;
    while (p < end) {
        const char* lineEnd = widthOf(font, p, end) <= width ? end : breakPoint(p, end, width, font);
        sink.add(p, int32_t(trimTrailingSpaces(p, lineEnd) - p));
        // Spaces at a wrap belong to neither line, while those that begin a source line are kept
        // and count towards its width.
        p = skipSpaces(lineEnd, end);
    }
}

int32_t alignmentShift(int32_t alignment, int32_t width, int32_t textWidth) {
    // The shift is negative when the line is wider than the box, as a single wide character can
    // be; the line then begins left of the edge.
    if (alignment == 1) return (width - textWidth) / 2;
    if (alignment == -1) return width - textWidth;
    return 0;
}

void fillRect(ImageView image, const Rect& rect, uint32_t color) {
    const Rect inside = rect.intersection(Rect{0, 0, image.width, image.height});
    for (int32_t y = inside.top; y < inside.bottom; ++y)
        std::fill(image.row(y) + inside.left, image.row(y) + inside.right, color);
}

int32_t clampedHeight(int64_t height) {
    return int32_t(std::min<int64_t>(height, std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t breakLines(std::string_view text, int32_t width, const platform::Font& font, TextLine* lines,
                   int32_t capacity) {
    LineSink sink{lines, capacity};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    while (true) {
        const char* sourceEnd = std::find_if(p, end, isSourceLineEnd);
        // Runs before the end test, so an empty text has one empty line and a closing line end
        // adds one: "a\r\nb\r" gives "a", "b" and "".
        breakSourceLine(p, sourceEnd, width, font, sink);
        if (sourceEnd == end) break;
        p = sourceEnd + 1;
        // CR LF is one line end; without this step it would add an empty line.
        if (*sourceEnd == '\r' && p < end && *p == '\n') ++p;
    }
    return sink.count;
}

int32_t renderTextWithFont(const DecodedText& text, const platform::Font* font, ImageView destination,
                           uint32_t color, bool caret) {
    const int32_t width = destination.width, height = destination.height;
    // Filled before the font check, so the caller gets a white picture even without a font.
    if (destination.pixels) fillRect(destination, Rect{0, 0, width, height}, white);
    if (!font) return 0;
    const int32_t lineHeight = std::max(font->lineHeight(), 1);
    const int32_t lineCount = breakLines(text.text, width, *font, nullptr, 0);
    const int32_t needed = clampedHeight(int64_t(lineHeight) * lineCount);
    if (!destination.pixels || width <= 0 || height <= 0) return needed;

    std::vector<TextLine> lines(static_cast<size_t>(lineCount));
    breakLines(text.text, width, *font, lines.data(), lineCount);
    // With the caret in a text taller than the box, the last lines stay visible.
    int64_t top = 0;
    // Moves the first line above the box. With height 50, line height 16 and 10 lines, 3 lines fit
    // and top is 16 * (3 - 10) = -112, which puts the last three at 0, 16 and 32. In a box lower
    // than one line, the last line starts at 0.
    if (caret && needed > height) top = int64_t(lineHeight) * (std::max(height / lineHeight, 1) - lineCount);

    const uint32_t ink = opaque | (color & 0xFFFFFF);
    const platform::GlyphTarget<uint32_t> target{destination.pixels, width, height, destination.stride};
    for (int32_t i = 0; i < lineCount; ++i, top += lineHeight) {
        const bool last = i == lineCount - 1;
        // Lines wholly outside are skipped, which also keeps the narrowing of top to 32 bits below
        // in range. The loop header advances top, so skipped lines still take up their height.
        if (top >= height || top + lineHeight <= 0) continue;
        const std::string_view line(lines[size_t(i)].start, size_t(lines[size_t(i)].length));
        const int32_t lineWidth = line.empty() ? 0 : font->textWidth(line);
        const int32_t x = alignmentShift(text.alignment, width, lineWidth);
        if (!line.empty()) font->drawLine(line, x, int32_t(top), ink, target);
        // The caret leaves one column free after the text: a line at x = 0 that is 40 wide has it
        // in column 41. fillRect clips it to the box.
        if (last && caret)
            fillRect(destination,
                     Rect{lineWidth + x + 1, int32_t(top), lineWidth + x + 2, int32_t(top) + lineHeight},
                     ink);
    }
    return needed;
}

int32_t charIndexAt(const DecodedText& text, const platform::Font* font, int32_t width, int32_t x,
                    int32_t y) {
    if (!font || width <= 0 || x < 0 || y < 0) return -1;
    const int32_t lineHeight = std::max(font->lineHeight(), 1);
    const int32_t lineCount = breakLines(text.text, width, *font, nullptr, 0);
    const int32_t lineNumber = y / lineHeight;
    if (lineNumber >= lineCount) return -1;
    std::vector<TextLine> lines(static_cast<size_t>(lineCount));
    breakLines(text.text, width, *font, lines.data(), lineCount);
    const TextLine& line = lines[size_t(lineNumber)];
    const std::string_view shown(line.start, size_t(line.length));
    const int32_t left = alignmentShift(text.alignment, width, shown.empty() ? 0 : font->textWidth(shown));
    for (size_t i = 0; i < shown.size(); ++i) {
        // Measures the whole prefix up to each character, as drawing measures whole lines. With
        // left = 10 and prefixes 6 and 14 wide, x = 17 gives the second character. Points beside
        // the line give -1.
        if (x < left + font->textWidth(shown.substr(0, i + 1)))
            return x < left ? -1 : int32_t(line.start - text.text.data()) + int32_t(i);
    }
    return -1;
}

int32_t renderText(const DecodedText& text, ImageView destination, uint32_t color, bool caret) {
    return renderTextWithFont(text, fontForText(text), destination, color, caret);
}

TextFontState& textFonts() {
    static TextFontState state;
    return state;
}

void setFontOpener(FontOpener opener) {
    TextFontState& state = textFonts();
    // Fonts from the former opener are destroyed here, so pointers from earlier fontForText calls
    // end with them.
    state.fonts.clear();
    state.opener = opener ? opener : platform::openFont;
}

const platform::Font* fontForText(const DecodedText& text) {
    const bool bold = (text.fontStyle & 1) != 0;
    const bool italic = (text.fontStyle & 2) != 0;
    const bool underline = (text.fontStyle & 4) != 0;
    TextFontState& state = textFonts();
    for (const TextFontState::Entry& entry : state.fonts) {
        const platform::FontRequest& known = entry.request;
        if (known.pixelSize == text.fontSize && known.bold == bold && known.italic == italic &&
            known.underline == underline && equalsIgnoreCase(known.faceName, text.fontName))
            return entry.font.get();
    }
    // Empties the whole list, so a returned font should be used at once and not kept across calls.
    if (state.fonts.size() >= maxOpenFonts) state.fonts.clear();
    platform::FontRequest request{text.fontName, text.fontSize, bold, italic, underline};
    auto font = state.opener(request);
    // A null font is stored too, so a face the system lacks is not requested again for each text.
    // The list may move its entries as it grows, but the fonts themselves stay where they are.
    state.fonts.push_back({std::move(request), std::move(font)});
    return state.fonts.back().font.get();
}

}  // namespace tovrank

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/RenderFixture.h"
#include "engine/TextRasterizer.h"
#include "moviefiles/Text.h"

namespace tovrank::rendertest {
namespace {

std::vector<std::string> linesOf(std::string_view text, int32_t width) {
    const FixedWidthFont font;
    // A null buffer with capacity 0 just counts, which gives the size for the second call.
    const int32_t count = breakLines(text, width, font, nullptr, 0);
    std::vector<TextLine> lines(static_cast<size_t>(count));
    // The filling call must agree with the counting one, otherwise the vector would have unset
    // entries or lack lines.
    EXPECT_EQ(breakLines(text, width, font, lines.data(), count), count);
    std::vector<std::string> out;
    // A TextLine points into the source text and has no end mark, so start and length are copied
    // into strings of their own.
    for (const TextLine& line : lines)
        out.emplace_back(line.start, size_t(line.length));
    return out;
}

struct BreakCase {
    const char* name;
    std::string text;
    int32_t width;  // the fake font's characters are 6 pixels wide
    std::vector<std::string> lines;
};

TEST(BreakLines, FollowsTheWrappingRules) {
    // Widths are multiples of 6. At 20 three characters fit (18), so "abcdefgh" splits into 3, 3
    // and 2. At 30 "ab cd" fits exactly. At 12 "abc" is cut after "ab"; the remaining "c" cannot
    // take " de" with it (24), so "de" gets its own line. At width 0 one character is still taken,
    // without which the loop could not advance.
    const BreakCase cases[] = {
        {"carriage return and line feed are one break", "a\r\nb", 100, {"a", "b"}},
        {"two line feeds leave an empty line", "a\n\nb", 100, {"a", "", "b"}},
        {"a lone carriage return breaks", "a\rb", 100, {"a", "b"}},
        {"a final line feed gives an empty last line", "a\n", 100, {"a", ""}},
        {"an empty text is one empty line", "", 100, {""}},
        {"a word wider than the box breaks inside", "abcdefgh", 20, {"abc", "def", "gh"}},
        {"the space after a fitting word is dropped", "ab cd", 18, {"ab", "cd"}},
        {"spaces between the lines are skipped", "ab   cd", 24, {"ab", "cd"}},
        {"as many words as fit", "ab cd ef", 30, {"ab cd", "ef"}},
        {"leading spaces of a source line stay", "  ab", 100, {"  ab"}},
        {"trailing spaces are not counted", "ab   ", 100, {"ab"}},
        {"only spaces after the break end the source line", "ab    ", 18, {"ab"}},
        {"a first word that does not fit breaks inside, the rest wraps", "abc de", 12, {"ab", "c", "de"}},
        {"a zero width still takes one character per line", "ab", 0, {"a", "b"}},
        {"exactly the box width fits", "abc", 18, {"abc"}},
    };
    for (const BreakCase& c : cases)
        EXPECT_EQ(linesOf(c.text, c.width), c.lines) << c.name;
}

TEST(BreakLines, CountsAllLinesButStoresOnlyUpToTheCapacity) {
    const FixedWidthFont font;
    TextLine lines[2];
    // The return value is the full count of 3 although the array holds 2. A caller must limit its
    // reading to the capacity it passed.
    EXPECT_EQ(breakLines("a\nb\nc", 100, font, lines, 2), 3);
    EXPECT_EQ(std::string(lines[1].start, size_t(lines[1].length)), "b");
}

// A text drawn by the fake font into a small white image.
class RenderTextTest : public ::testing::Test {
  protected:
    // The tests pass this colour with alpha 0; the renderer has to make it opaque.
    static constexpr uint32_t ink = 0xFF123456;

    std::vector<uint32_t> draw(const std::string& content, int32_t width, int32_t height, bool caret,
                               int32_t alignment = 0, int32_t* needed = nullptr) {
        DecodedText text;
        text.text = content;
        // 0 places lines at the left, 1 in the centre and -1 at the right.
        text.alignment = alignment;
        // The image starts as zeros, so white in the result was written by the renderer.
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
        // The result is the height the whole text needs, which may exceed the image. It is handed
        // out only when the caller passes a place for it.
        const int32_t result =
            renderTextWithFont(text, &font, ImageView(pixels.data(), width, height), 0x00123456, caret);
        if (needed) *needed = result;
        return pixels;
    }

    static std::vector<int32_t> inkedColumns(const std::vector<uint32_t>& pixels, int32_t width,
                                             int32_t row) {
        // Just exact matches count, so a blended shade would be missing from the list.
        std::vector<int32_t> columns;
        for (int32_t x = 0; x < width; ++x)
            if (pixels[size_t(row) * size_t(width) + size_t(x)] == ink) columns.push_back(x);
        return columns;
    }

    FixedWidthFont font;
};

TEST_F(RenderTextTest, CaretOfAnEmptyFieldIsAOnePixelBar) {
    struct Case {
        int32_t alignment;
        int32_t caretX;
    };
    // An empty line has width 0 and starts at 0, 10 or 20 depending on the alignment; the caret
    // stands one pixel further, at 1, 11 or 21.
    for (const Case c : {Case{0, 1}, Case{1, 11}, Case{-1, 21}}) {
        const auto pixels = draw("", 20, 10, true, c.alignment);
        // Right-aligned, the caret stands one pixel past the box and is not seen.
        const auto expected = c.caretX < 20 ? std::vector<int32_t>{c.caretX} : std::vector<int32_t>{};
        // The bar runs through all ten rows of the line, including those where a glyph would leave
        // space.
        for (int32_t row = 0; row < 10; ++row)
            EXPECT_EQ(inkedColumns(pixels, 20, row), expected) << "alignment " << c.alignment;
    }
}

TEST_F(RenderTextTest, CaretFollowsTheLastLine) {
    // "ab" then "cd": the caret stands one pixel after the second line's text.
    const auto pixels = draw("ab\ncd", 40, 20, true);
    EXPECT_EQ(inkedColumns(pixels, 40, 0), std::vector<int32_t>{});
    // Row 10 opens the second line. The glyph blocks begin two rows lower, so the caret is alone
    // here at 2 * 6 + 1 = 13.
    EXPECT_EQ(inkedColumns(pixels, 40, 10), std::vector<int32_t>{13});
    // Three rows lower both blocks appear, each 4 pixels wide in a cell of 6, with the caret after
    // them.
    EXPECT_EQ(inkedColumns(pixels, 40, 13), (std::vector<int32_t>{0, 1, 2, 3, 6, 7, 8, 9, 13}));
}

TEST_F(RenderTextTest, AlignmentPlacesEveryLine) {
    struct Case {
        int32_t alignment;
        int32_t firstColumn;
    };
    // "ab" is 12 pixels wide in a box of 20.
    for (const Case c : {Case{0, 0}, Case{1, 4}, Case{-1, 8}}) {
        const auto pixels = draw("ab", 20, 10, false, c.alignment);
        const auto columns = inkedColumns(pixels, 20, 4);
        // front() on an empty vector is undefined, so a line that was not drawn must stop the test
        // here.
        ASSERT_FALSE(columns.empty());
        EXPECT_EQ(columns.front(), c.firstColumn) << "alignment " << c.alignment;
    }
}

TEST_F(RenderTextTest, WithTheCaretTheLastLinesOfATallTextStayVisible) {
    // Line k starts with k - 1 spaces, so its block shows which line it is.
    const std::string text = "a\n b\n  c\n   d\n    e";
    int32_t needed = 0;
    const auto withCaret = draw(text, 40, 30, true, 0, &needed);
    EXPECT_EQ(needed, 50);
    EXPECT_EQ(inkedColumns(withCaret, 40, 4).front(), 12);   // line 3
    EXPECT_EQ(inkedColumns(withCaret, 40, 14).front(), 18);  // line 4
    EXPECT_EQ(inkedColumns(withCaret, 40, 24).front(), 24);  // line 5
    const auto withoutCaret = draw(text, 40, 30, false);
    EXPECT_EQ(inkedColumns(withoutCaret, 40, 4).front(), 0);  // line 1
}

TEST_F(RenderTextTest, DrawsOnOpaqueWhiteInTheTextColour) {
    const auto pixels = draw("a", 10, 10, false);
    const std::set<uint32_t> colours(pixels.begin(), pixels.end());
    // Comparing the whole set rules out any third colour, such as a blended edge or a pixel left
    // at zero.
    EXPECT_EQ(colours, (std::set<uint32_t>{0xFFFFFFFF, ink}));
}

TEST_F(RenderTextTest, MeasuringDrawsNothingAndReturnsTheHeightOfAllLines) {
    DecodedText text;
    text.text = "one two three";
    // "one two" fits in 42 pixels, "three" goes to the second line.
    EXPECT_EQ(renderTextWithFont(text, &font, ImageView(nullptr, 42, 1), 0, false), 20);
}

TEST_F(RenderTextTest, WithoutAFontTheImageStaysWhite) {
    DecodedText text;
    text.text = "abc";
    std::vector<uint32_t> pixels(100, 0);
    // The missing font gives a height of 0 and suppresses the caret too, although it was asked
    // for. The background is still painted.
    EXPECT_EQ(renderTextWithFont(text, nullptr, ImageView(pixels.data(), 10, 10), 0, true), 0);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0xFFFFFFFF; }));
}

TEST(TextFonts, OpensEachFaceSizeAndStyleOnce) {
    // A static can be used in the lambda without capturing it, so the opener needs no state of its
    // own.
    static int opened = 0;
    // Set again here because the static would keep its count if the test ran twice in one process.
    opened = 0;
    resetEngineLayer();
    setFontOpener([](const platform::FontRequest&) -> std::unique_ptr<platform::Font> {
        ++opened;
        return std::make_unique<FixedWidthFont>();
    });
    DecodedText text;
    const platform::Font* first = fontForText(text);
    text.fontName = "ARIAL";  // the same face
    EXPECT_EQ(fontForText(text), first);
    // Style is part of what identifies a font, while the case of the name is not. Three lookups
    // therefore lead to two openings.
    text.fontStyle = 1;
    EXPECT_NE(fontForText(text), first);
    EXPECT_EQ(opened, 2);
    resetEngineLayer();
}

// ---- the system's fonts (skipped where the platform has none) ---------------------------------

class SystemFontTest : public ::testing::Test {
  protected:
    static constexpr uint32_t black = 0xFF000000;

    void SetUp() override {
        resetEngineLayer();
        // This is the face a default DecodedText asks for, so its metrics can be compared with
        // what renderText produces. The three flags are bold, italic and underline.
        font = platform::openFont({"Arial", 12, false, false, false});
        // Skipping in SetUp also keeps the test body from running, so the tests may use font
        // without checking it.
        if (!font) GTEST_SKIP() << "no font backend on this platform";
    }
    void TearDown() override { resetEngineLayer(); }

    // The text in black Arial 12 through the rasteriser, into a white image of width x height.
    static std::vector<uint32_t> render(const std::string& content, int32_t width, int32_t height,
                                        int32_t alignment = 0, bool caret = false) {
        DecodedText text;
        text.text = content;
        text.alignment = alignment;
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
        // renderText finds the font itself from the text's settings, unlike renderTextWithFont
        // above, which is handed one.
        renderText(text, ImageView(pixels.data(), width, height), 0, caret);
        return pixels;
    }

    static std::vector<uint8_t> mask(const platform::Font& face, std::string_view text, int32_t width,
                                     int32_t height) {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height), 0);
        // The last value is the row stride, here equal to the width. The mask starts at 0, so the
        // covered pixels are those the font wrote.
        face.drawLineMask(text, 0, 0, {pixels.data(), width, height, width});
        return pixels;
    }

    std::unique_ptr<platform::Font> font;
};

TEST_F(SystemFontTest, ArialHasPlausibleMetrics) {
    // Ranges instead of exact values, because the metrics depend on the font the platform
    // supplies.
    EXPECT_GE(font->lineHeight(), 12);
    EXPECT_LE(font->lineHeight(), 16);
    EXPECT_GT(font->ascent(), font->lineHeight() / 2);
    EXPECT_GT(font->textWidth("Hello"), 15);
    EXPECT_LT(font->textWidth("Hello"), 50);
    EXPECT_EQ(font->textWidth(""), 0);
    // Bold letters are wider; at 12 pixels their hinted widths may round to the normal ones.
    const auto normal = platform::openFont({"Arial", 24, false, false, false});
    const auto bold = platform::openFont({"Arial", 24, true, false, false});
    ASSERT_TRUE(normal && bold);
    EXPECT_GT(bold->textWidth("Hello world"), normal->textWidth("Hello world"));
}

TEST_F(SystemFontTest, RenderedTextHasNoAntiAliasing) {
    DecodedText text;
    // The hex escape ends at the r, which is not a hex digit. The letter is a single byte, not a
    // UTF-8 sequence.
    text.text = "Hello, w\xEBreld";  // with a Windows-1252 letter
    std::vector<uint32_t> pixels(120 * 20);
    const int32_t needed = renderText(text, ImageView(pixels.data(), 120, 20), 0xFF0000, false);
    EXPECT_EQ(needed, font->lineHeight());
    const std::set<uint32_t> colours(pixels.begin(), pixels.end());
    EXPECT_EQ(colours, (std::set<uint32_t>{0xFFFFFFFF, 0xFFFF0000}));
    // A lower limit for the ink, so that a few stray pixels do not pass as text.
    const auto inked = std::count(pixels.begin(), pixels.end(), 0xFFFF0000);
    EXPECT_GT(inked, 40);
}

TEST_F(SystemFontTest, UnderlineDrawsALineUnderTheText) {
    auto underlined = platform::openFont({"Arial", 12, false, false, true});
    ASSERT_TRUE(underlined);
    std::vector<uint8_t> lined(60 * 20, 0);
    underlined->drawLineMask("mmmm", 0, 0, {lined.data(), 60, 20, 60});
    // Some row below the baseline is covered all along the text.
    bool fullRow = false;
    // Letters such as m do not reach below the baseline, so a row there that is covered across the
    // full text width can only be the underline.
    const int32_t width = underlined->textWidth("mmmm");
    // The line was drawn with its top at row 0, so the row at ascent() is the first one below the
    // baseline.
    for (int32_t y = underlined->ascent(); y < 20; ++y) {
        const auto row = lined.begin() + y * 60;
        fullRow = fullRow || std::all_of(row, row + width, [](uint8_t v) { return v == 255; });
    }
    EXPECT_TRUE(fullRow);
}

TEST_F(SystemFontTest, WrapsWordsGreedilyToTheBoxWidth) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    const int32_t width = 80;
    const int32_t count = breakLines(text, width, *font, nullptr, 0);
    ASSERT_GT(count, 1);
    std::vector<TextLine> lines(static_cast<size_t>(count));
    breakLines(text, width, *font, lines.data(), count);
    std::string rejoined;
    for (int32_t i = 0; i < count; ++i) {
        const std::string line(lines[size_t(i)].start, size_t(lines[size_t(i)].length));
        EXPECT_LE(font->textWidth(line), width) << line;
        if (i + 1 < count) {
            // The next line's first word would not have fitted on this one.
            const std::string next(lines[size_t(i) + 1].start, size_t(lines[size_t(i) + 1].length));
            // Adding the first word of the next line must exceed the width. This proves the
            // breaking is greedy, where the check above proves only that no line is too wide.
            EXPECT_GT(font->textWidth(line + " " + next.substr(0, next.find(' '))), width) << line;
        }
        // Putting back one space per break must restore the sentence, so no character was lost or
        // repeated and no word was split.
        rejoined += (i ? " " : "") + line;
    }
    EXPECT_EQ(rejoined, text);
    DecodedText measured;
    measured.text = text;
    // renderText wraps by itself, so its height also confirms that it found the same number of
    // lines as breakLines.
    EXPECT_EQ(renderText(measured, ImageView(nullptr, width, 1), 0, false), font->lineHeight() * count);
}

TEST_F(SystemFontTest, LinesStackOneLineHeightApart) {
    const int32_t lineHeight = font->lineHeight();
    const int32_t width = 60;
    const auto pixels = render("Hg\nHg\nHg", width, 3 * lineHeight);
    // Cuts out the rows of one line, counting from 0, so that whole lines can be compared.
    const auto band = [&](int32_t line) {
        const auto start = pixels.begin() + ptrdiff_t(line) * lineHeight * width;
        return std::vector<uint32_t>(start, start + ptrdiff_t(lineHeight) * width);
    };
    // Three blank bands would be equal as well, so there must be real ink first.
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), black), 20);
    EXPECT_EQ(band(1), band(0));
    EXPECT_EQ(band(2), band(0));
}

TEST_F(SystemFontTest, AlignmentShiftsTheLineByTheFreeSpace) {
    const int32_t width = 100;
    const int32_t height = font->lineHeight();
    // Taken from the font instead of a number, since the width of "Hello" varies with the
    // platform.
    const int32_t free = width - font->textWidth("Hello");
    const auto left = render("Hello", width, height, 0);
    struct Case {
        int32_t alignment;
        int32_t shift;
    };
    // An odd remainder is rounded down when centred: 75 free pixels shift the line by 37.
    for (const Case c : {Case{1, free / 2}, Case{-1, free}}) {
        const auto aligned = render("Hello", width, height, c.alignment);
        std::vector<uint32_t> shifted(aligned.size(), 0xFFFFFFFF);
        // Builds the expected picture by moving the left-aligned one to the right. Columns pushed
        // past the edge are dropped, and those uncovered at the left stay white.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x + c.shift < width; ++x)
                shifted[size_t(y * width + x + c.shift)] = left[size_t(y * width + x)];
        EXPECT_EQ(aligned, shifted) << "alignment " << c.alignment;
    }
}

TEST_F(SystemFontTest, CaretIsABarOnePixelAfterTheText) {
    const int32_t width = 100;
    const int32_t height = font->lineHeight();
    const int32_t textWidth = font->textWidth("Hello");
    struct Case {
        int32_t alignment;
        int32_t caretX;
    };
    for (const Case c : {Case{0, textWidth + 1}, Case{1, (width - textWidth) / 2 + textWidth + 1}}) {
        // The expected picture is the same text without the caret plus one black column over the
        // full line height. Comparing whole images also shows that the caret moves no glyph.
        auto expected = render("Hello", width, height, c.alignment, false);
        for (int32_t y = 0; y < height; ++y)
            expected[size_t(y * width + c.caretX)] = black;
        EXPECT_EQ(render("Hello", width, height, c.alignment, true), expected) << "alignment " << c.alignment;
    }
}

TEST_F(SystemFontTest, EveryStyleBitChangesTheGlyphs) {
    const int32_t width = 80;
    const int32_t height = 20;
    const auto plain = mask(*font, "Hello", width, height);
    const auto inkOf = [](const std::vector<uint8_t>& pixels) {
        return std::count(pixels.begin(), pixels.end(), uint8_t(255));
    };
    struct Case {
        const char* name;
        platform::FontRequest request;
    };
    const Case cases[] = {
        {"bold", {"Arial", 12, true, false, false}},
        {"italic", {"Arial", 12, false, true, false}},
        {"underline", {"Arial", 12, false, false, true}},
    };
    for (const Case& c : cases) {
        const auto styled = platform::openFont(c.request);
        // A face that fails to open would be dereferenced below, so the test stops at it.
        ASSERT_TRUE(styled) << c.name;
        EXPECT_NE(mask(*styled, "Hello", width, height), plain) << c.name;
        // Bold and underline have to add pixels. Slanted letters need not, so for italic a
        // difference is enough.
        if (c.request.bold || c.request.underline) {
            EXPECT_GT(inkOf(mask(*styled, "Hello", width, height)), inkOf(plain)) << c.name;
        }
    }
}

// A line drawn partly or wholly outside its target changes only the target's pixels, and those as
// the same line drawn unclipped does; drawn in any colour it covers the pixels of its mask.
TEST_F(SystemFontTest, DrawingIsClippedToTheTarget) {
    constexpr int32_t width = 30;
    constexpr int32_t height = 10;
    // The offsets used go down to -60, which becomes 4 in the reference. The far sides have
    // similar room, so the reference is drawn whole.
    constexpr int32_t margin = 64;  // room to draw the reference unclipped
    constexpr int32_t referenceWidth = width + 2 * margin;
    constexpr int32_t outerWidth = width + 2;  // a one-pixel frame around the target
    // Neither 0 nor 255, so a mask write that strays into the frame shows up in the comparison.
    constexpr uint8_t frame = 7;
    struct Case {
        int32_t x;
        int32_t top;
    };
    // The first three offsets reach the target, the second with its top left cut off. The last
    // three put the line wholly to the left, below and to the right of it.
    for (const Case c : {Case{0, 0}, Case{-5, -3}, Case{12, 4}, Case{-60, 0}, Case{0, 12}, Case{31, -12}}) {
        std::vector<uint8_t> reference(size_t(referenceWidth) * (height + 2 * margin), 0);
        font->drawLineMask("Hello", c.x + margin, c.top + margin,
                           {reference.data(), referenceWidth, height + 2 * margin, referenceWidth});
        std::vector<uint8_t> outer(size_t(outerWidth) * (height + 2), frame);
        for (int32_t y = 1; y <= height; ++y)
            std::fill_n(outer.begin() + y * outerWidth + 1, width, uint8_t(0));
        // The target starts at pixel 1, 1 of the framed buffer. Its stride of 32 is larger than
        // its width of 30, so code that mixes up the two writes into the frame.
        font->drawLineMask("Hello", c.x, c.top, {outer.data() + outerWidth + 1, width, height, outerWidth});

        std::vector<uint8_t> expected(outer.size(), frame);
        // The frame is expected untouched, and the inside must equal the same window of the
        // unclipped reference.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                expected[size_t((y + 1) * outerWidth + x + 1)] =
                    reference[size_t((y + margin) * referenceWidth + x + margin)];
        EXPECT_EQ(outer, expected) << "at " << c.x << ", " << c.top;

        for (const uint32_t colour : {0xFFFFFFFFu, 0xFF000000u, 0xFF3366CCu}) {
            // The filling differs from the three colours, so an untouched pixel cannot be taken
            // for a drawn one.
            std::vector<uint32_t> pixels(size_t(width) * height, 0x01020304);
            font->drawLine("Hello", c.x, c.top, colour, {pixels.data(), width, height, width});
            for (size_t i = 0; i < pixels.size(); ++i) {
                const size_t y = i / width;
                const size_t x = i % width;
                // The mask just checked serves as the reference for the colour drawing; the added
                // ones skip its frame.
                const bool covered = outer[(y + 1) * outerWidth + x + 1] == 255;
                // Stops at the first wrong pixel instead of reporting up to 300 of them.
                ASSERT_EQ(pixels[i], covered ? colour : 0x01020304u)
                    << "colour " << std::hex << colour << " at " << std::dec << c.x << ", " << c.top;
            }
        }
    }
}

}  // namespace
}  // namespace tovrank::rendertest

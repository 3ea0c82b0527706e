/*
 * Checks how a field's text becomes a framed ARGB picture and how that picture reaches the stage.
 * Some tests call buildTextImage directly and read pixels from the result; others place a sprite,
 * compose the stage and read stage pixels, which also runs the ink handling and the picture cache.
 * The decoded flag of a DecodedText links the two: setting it announces a change, and drawing
 * clears it. The last fixture draws more fields than the cache can hold, so that eviction and
 * rendering again are covered too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Inks.h"
#include "engine/RenderFixture.h"
#include "engine/SpriteGeometry.h"
#include "moviefiles/Text.h"

namespace tovrank::rendertest {
namespace {

constexpr uint32_t opaqueBlack = 0xFF000000;
constexpr uint32_t stageGrey = 0xFFC8C8C8;  // stage colour 200

// Rows lie one after another without padding, so the index is y * width + x. Nothing checks the
// range: callers must stay inside the size they asserted.
uint32_t at(const TextImage& image, int32_t x, int32_t y) {
    return image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
}

class TextImageTest : public RenderTest {
  protected:
    explicit TextImageTest(int32_t slots = 64) : RenderTest(slots) {}

    // The base fixture goes first because it prepares the stage changed here. The ARGB palette is
    // rebuilt by hand since several tests pass it to buildTextImage without composing a stage.
    void SetUp() override {
        RenderTest::SetUp();
        stage().stageColor = 200;
        rebuildArgbPalette();
    }

    // A field of 100 x 20 with border 1, margin 2 and box shadow 3 on a green background.
    DecodedText& framedField(int32_t number) {
        // The reference stays tied to the member, so a test can change the field further after a
        // sprite shows it.
        DecodedText& text = movies.field(number, "a", 100, 20);
        text.borderSize = 1;
        text.margin = 2;
        text.boxShadow = 3;
        text.backColor = 0x00FF00;
        return text;
    }
};

TEST_F(TextImageTest, BorderMarginAndBoxShadowFrameTheText) {
    TextImage image;
    buildTextImage(framedField(1), stage().argbPalette, false, image);
    // Border and margin count on both sides, the box shadow once: 100 + 2 * 1 + 2 * 2 + 3 = 109,
    // and 20 + 2 + 4 + 3 = 29.
    ASSERT_EQ(image.width, 109);
    ASSERT_EQ(image.height, 29);
    // Background pixels carry alpha 1 instead of 255. That keeps them apart from drawn text and
    // from the empty corners, so an ink can leave them out later.
    const uint32_t marker = 0x0100FF00;
    struct Case {
        const char* name;
        int32_t x, y;
        uint32_t expected;
    };
    // The bordered box covers columns 0 to 105 and rows 0 to 25. The shadow adds columns 106 to
    // 108 and rows 26 to 28 but starts 3 pixels in, which leaves two empty corners. Text starts at
    // 3, 3, after one pixel of border and two of margin.
    const Case cases[] = {
        {"top-right corner beside the shadow", 106, 0, 0},
        {"top-right corner, far end", 108, 2, 0},
        {"bottom-left corner beside the shadow", 0, 26, 0},
        {"bottom-left corner, far end", 2, 28, 0},
        {"right shadow", 108, 3, opaqueBlack},
        {"bottom shadow", 3, 28, opaqueBlack},
        {"shadow corner", 108, 28, opaqueBlack},
        {"border top-left", 0, 0, opaqueBlack},
        {"border right", 105, 10, opaqueBlack},
        {"border bottom", 50, 25, opaqueBlack},
        {"margin", 1, 1, marker},
        {"margin after the text", 103, 10, marker},
        {"text background", 50, 10, marker},
        {"text", 3, 5, opaqueBlack},  // the fake font's block starts 2 rows down
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(image, c.x, c.y), c.expected) << c.name;
}

TEST_F(TextImageTest, InksThatLeaveBackgroundsOutSkipTheBackgroundButNotTheBorder) {
    framedField(1);
    struct Case {
        int32_t ink;
        uint32_t margin;
    };
    // Copy and blend turn the marked background into opaque green; the other three inks let the
    // stage show through. The border is black under all five.
    for (const Case c :
         {Case{Ink::copy, 0xFF00FF00}, Case{Ink::blend, 0xFF00FF00}, Case{Ink::transparent, stageGrey},
          Case{Ink::matte, stageGrey}, Case{Ink::backgroundTransparent, stageGrey}}) {
        sprite(1, 1, 10, 10, c.ink);
        composeStage();
        EXPECT_EQ(pixel(11, 11), c.margin) << "ink " << c.ink;
        EXPECT_EQ(pixel(10, 10), opaqueBlack) << "ink " << c.ink;
        // Image pixel 107, 1 lies above the start of the shadow. It has alpha 0, so even the inks
        // that draw the background leave the stage there.
        EXPECT_EQ(pixel(10 + 107, 10 + 1), stageGrey) << "transparent corner, ink " << c.ink;
        EXPECT_EQ(pixel(10 + 108, 10 + 5), opaqueBlack) << "shadow, ink " << c.ink;
    }
}

TEST_F(TextImageTest, TextShadowFallsDownAndRight) {
    DecodedText& text = movies.field(1, "a", 20, 10);
    text.textColor = DecodedText::rgbColorFlag | 0xFF0000;
    text.textShadow = 1;
    TextImage image;
    buildTextImage(text, stage().argbPalette, false, image);
    // The glyph block covers x 0 ... 3, y 2 ... 7.
    EXPECT_EQ(at(image, 0, 2), 0xFFFF0000);
    // Moved by 1, the shadow block covers x 1 to 4 and y 3 to 8. These two points lie in the
    // shadow but outside the glyph; the two after them touch neither block.
    EXPECT_EQ(at(image, 4, 5), opaqueBlack);
    EXPECT_EQ(at(image, 1, 8), opaqueBlack);
    EXPECT_EQ(at(image, 4, 2), 0x01FFFFFFu);
    EXPECT_EQ(at(image, 0, 8), 0x01FFFFFFu);

    text.textShadow = 10;  // not below the text height: no shadow
    buildTextImage(text, stage().argbPalette, false, image);
    EXPECT_EQ(at(image, 4, 5), 0x01FFFFFFu);
}

TEST_F(TextImageTest, TextColourIsAPaletteIndexUnlessFlaggedAsRgb) {
    DecodedText text;
    // Without the flag the value is looked up in the palette. With it, the low 24 bits are the
    // colour and the alpha is made opaque.
    text.textColor = 35;
    EXPECT_EQ(textDrawColor(text, stage().argbPalette), grey(35));
    text.textColor = DecodedText::rgbColorFlag | 0x123456;
    EXPECT_EQ(textDrawColor(text, stage().argbPalette), 0xFF123456u);
}

TEST_F(TextImageTest, AGrowingBoxTakesTheHeightOfItsText) {
    DecodedText& text = movies.field(1, "a\nb\nc", 30, 5);
    // With this box type the height of 5 is replaced by that of the text: three lines of 10 pixels
    // give 30. The sprite rectangle has to follow.
    text.boxType = 0;
    sprite(1, 1, 0, 0);
    composeStage();
    EXPECT_EQ(text.boxHeight, 30);
    EXPECT_EQ(spriteRect(stage().stageContext, 1).bottom, 30);

    // Without a font the measured height is 0. Taking that over would collapse the box, so the
    // earlier 30 must survive.
    setFontOpener(openNoFont);  // nothing measured: the height stays
    text.decoded = true;
    composeStage();
    EXPECT_EQ(text.boxHeight, 30);
}

TEST_F(TextImageTest, TheFocusedFieldBlinksItsCaret) {
    movies.field(1, "", 20, 10);
    renderer().hooks.focusedFieldChannel = [](const MovieContext&) { return 1; };
    sprite(1, 1, 50, 50);
    session().simulatedClock = 1000000;  // (clock / 500) even: shown
    composeStage();
    EXPECT_EQ(pixel(51, 55), opaqueBlack);
    EXPECT_EQ(pixel(52, 55), 0xFFFFFFFF);
    session().simulatedClock = 1000500;  // hidden
    composeStage();
    EXPECT_EQ(pixel(51, 55), 0xFFFFFFFF);

    // The clock value is in a shown phase again (1001000 / 500 = 2002), so the missing caret can
    // come only from the focus being in channel 2.
    renderer().hooks.focusedFieldChannel = [](const MovieContext&) { return 2; };
    session().simulatedClock = 1001000;
    composeStage();
    EXPECT_EQ(pixel(51, 55), 0xFFFFFFFF);
}

TEST_F(TextImageTest, TheImageIsRenderedAgainOnlyWhenTheTextChanged) {
    DecodedText& text = movies.field(1, "a", 20, 10);
    sprite(1, 1, 0, 0);
    composeStage();
    EXPECT_FALSE(text.decoded);
    EXPECT_EQ(pixel(0, 3), opaqueBlack);

    // The leading space moves the glyph block from column 0 to column 6, which makes a new
    // rendering visible at both columns.
    text.text = " a";  // changed without the flag: the cached image stays
    composeStage();
    EXPECT_EQ(pixel(0, 3), opaqueBlack);
    text.decoded = true;
    composeStage();
    EXPECT_EQ(pixel(0, 3), 0xFFFFFFFF);
    EXPECT_EQ(pixel(6, 3), opaqueBlack);
}

// A script that puts the same text into a field on every frame raises the flag each time: the
// pictures kept (both caret states) stay until the text, any setting of it or the palette differs.
TEST_F(TextImageTest, TheSameTextPutAgainKeepsThePictures) {
    DecodedText& text = framedField(1);
    text.textColor = 10;
    TextImageCache cache;
    // Renders without the cache, as the reference for what the cache returns.
    auto fresh = [&](bool caret) {
        TextImage image;
        buildTextImage(text, stage().argbPalette, caret, image);
        return image.pixels;
    };
    textImageFor(cache, text, stage().argbPalette, false);
    // Asking for the second caret state must keep the first beside it. A filled otherCaretPixels
    // is how the test sees that nothing was thrown away.
    const TextImage* image = textImageFor(cache, text, stage().argbPalette, true);
    ASSERT_FALSE(image->otherCaretPixels.empty());

    text.decoded = true;  // the same text put again
    image = textImageFor(cache, text, stage().argbPalette, true);
    EXPECT_FALSE(text.decoded);
    EXPECT_FALSE(image->otherCaretPixels.empty()) << "rendered again although nothing changed";
    EXPECT_EQ(image->pixels, fresh(true));

    struct Change {
        const char* what;
        void (*apply)(DecodedText&);
    };
    // The changes add up: the back colour is changed on a field that already says "b", and the
    // shadow on top of both.
    for (const Change& change : {Change{"text", [](DecodedText& t) { t.text = "b"; }},
                                 Change{"back colour", [](DecodedText& t) { t.backColor = 0x0000FF; }},
                                 Change{"text shadow", [](DecodedText& t) { t.textShadow = 1; }}}) {
        SCOPED_TRACE(change.what);
        // Without this refill otherCaretPixels would still be empty from the previous change, and
        // the check below would pass without proving anything.
        textImageFor(cache, text, stage().argbPalette, false);  // both caret states kept again
        change.apply(text);
        text.decoded = true;
        image = textImageFor(cache, text, stage().argbPalette, true);
        EXPECT_TRUE(image->otherCaretPixels.empty());
        EXPECT_EQ(image->pixels, fresh(true));
    }

    textImageFor(cache, text, stage().argbPalette, false);
    // The palette holds three bytes per colour, so index 10 starts at byte 30. The field draws
    // with that index and must be rendered again.
    stage().currentPalette[30] = 0xFF;  // index 10's colour
    rebuildArgbPalette();
    text.decoded = true;
    image = textImageFor(cache, text, stage().argbPalette, true);
    EXPECT_TRUE(image->otherCaretPixels.empty());
    EXPECT_EQ(image->pixels, fresh(true));
}

TEST_F(TextImageTest, ABlinkingCaretGivesWhatAFreshRenderingGives) {
    DecodedText& text = framedField(1);
    text.textColor = 10;  // a palette index: the palette matters
    TextImageCache cache;
    auto fresh = [&](bool caret) {
        TextImage image;
        buildTextImage(text, stage().argbPalette, caret, image);
        return image.pixels;
    };
    // The first two calls produce the two states; the later ones return to states already seen,
    // where mixed-up buffers would show.
    for (bool caret : {false, true, false, true, false}) {
        SCOPED_TRACE(caret ? "caret shown" : "caret hidden");
        EXPECT_EQ(textImageFor(cache, text, stage().argbPalette, caret)->pixels, fresh(caret));
    }
    // Both states were rendered with the old palette: after a change each is rendered anew.
    stage().currentPalette[30] = 0xFF;
    rebuildArgbPalette();
    // The flag is not raised here, so the palette alone must invalidate both states. The caret
    // state that was not current comes first, as a stale copy of it is easiest to miss.
    for (bool caret : {true, false, true}) {
        SCOPED_TRACE(caret ? "caret shown, new palette" : "caret hidden, new palette");
        EXPECT_EQ(textImageFor(cache, text, stage().argbPalette, caret)->pixels, fresh(caret));
    }
}

TEST_F(TextImageTest, ButtonsAndStretchedFieldsKeepTheImageSize) {
    movies.field(1, "", 10, 10, MemberType::button);
    movies.member(1, MemberType::button).textCache->backColor = 0x0000FF;
    SpriteChannel& s = sprite(1, 1, 0, 0);
    // The sprite asks for 50 x 50, but the picture stays 10 x 10: pixel 9, 9 is the last one
    // drawn, and its right and lower neighbours are stage.
    s.stretch = 1;
    s.width = 50;
    s.height = 50;
    composeStage();
    EXPECT_EQ(pixel(9, 9), 0xFF0000FF);
    EXPECT_EQ(pixel(10, 9), stageGrey);
    EXPECT_EQ(pixel(9, 10), stageGrey);
}

class FullTextCacheTest : public TextImageTest {
  protected:
    // More fields than the cache has room for, otherwise nothing would be evicted.
    static constexpr int32_t fieldCount = 640;
    static constexpr int32_t fieldWidth = 80, fieldHeight = 10;

    // Every field needs a member slot of its own, far more than the default of 64.
    FullTextCacheTest() : TextImageTest(fieldCount) {}

    // Field n shows its own number on a background of its own, so that every picture differs.
    void SetUp() override {
        TextImageTest::SetUp();
        // From field 255 on the product no longer fits in 24 bits, so the test compares the low 24
        // bits. The factor is odd, so these still differ for every field.
        for (int32_t number = 1; number <= fieldCount; ++number)
            movies.field(number, std::to_string(number), fieldWidth, fieldHeight).backColor =
                uint32_t(number) * 0x010203;
    }

    // The fields first ... first + 47 in a grid of 6 columns; every channel after the last field empty.
    void showFields(int32_t first) {
        // Going through all channels also clears those left from the page before. The last page
        // starts at field 625 and fills 16 channels; the rest get member 0.
        for (int32_t channel = 1; channel <= spriteChannelCount; ++channel) {
            const int32_t number = first + channel - 1;
            const int32_t slot = channel - 1;
            sprite(channel, number <= fieldCount ? number : 0, (slot % 6) * 100, (slot / 6) * 20);
        }
    }

    std::vector<uint32_t> areaOfFirstField() {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < fieldHeight; ++y)
            for (int32_t x = 0; x < fieldWidth; ++x)
                pixels.push_back(pixel(x, y));
        return pixels;
    }
};

TEST_F(FullTextCacheTest, EveryFieldDrawsAndAnEvictedPictureComesBackTheSame) {
    showFields(7);
    composeStage();
    const std::vector<uint32_t> firstPicture = areaOfFirstField();
    // The cache is keyed by the address of the decoded text, so this pointer can later ask whether
    // field 7 still has an entry.
    const DecodedText* seventh = movies.member(7, MemberType::field).textCache.get();

    // Field 7 is drawn once more on the first page and then not again, which makes its picture one
    // of the oldest by the last page.
    for (int32_t first = 1; first <= fieldCount; first += spriteChannelCount) {
        showFields(first);
        composeStage();
        for (int32_t channel = 1; channel <= spriteChannelCount && first + channel - 1 <= fieldCount;
             ++channel) {
            const int32_t number = first + channel - 1;
            const int32_t slot = channel - 1;
            // The top-left pixel of a field is its background.
            ASSERT_EQ(pixel((slot % 6) * 100, (slot / 6) * 20),
                      0xFF000000 | (uint32_t(number) * 0x010203 & 0xFFFFFF))
                << "field " << number;
        }
    }
    EXPECT_EQ(renderer().textImages.entries.size(), TextImageCache::capacity);
    EXPECT_EQ(renderer().textImages.entries.count(seventh), 0u);  // dropped, drawn longest ago

    // The entry is gone, so this drawing has to render field 7 anew and must match the saved
    // picture pixel for pixel.
    showFields(7);
    composeStage();
    EXPECT_EQ(areaOfFirstField(), firstPicture);
}

}  // namespace
}  // namespace tovrank::rendertest

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "engine/Inks.h"
#include "engine/RenderFixture.h"

namespace tovrank::rendertest {
namespace {

constexpr uint8_t background = 200;  // stage colour of these tests: grey 200

class BitmapSpriteTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        stage().stageColor = background;
    }

    // The stage pixels of row y from x on.
    static std::vector<uint32_t> row(int32_t x, int32_t y, int32_t count) {
        std::vector<uint32_t> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(pixel(x + i, y));
        return out;
    }

    // A 13 x 9 bitmap (white border but at the bottom, index 7 here and there, other colours) in
    // twelve inks at four places: cut by the left and top edges, the right edge, the bottom edge, inside.
    void placeEveryInkByTheEdges() {
        std::vector<std::vector<uint8_t>> rows(9, std::vector<uint8_t>(13));
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                rows[y][x] = x == 0 || y == 0 || x == 12 ? white
                             : (x + y) % 5 == 0          ? 7
                                                         : uint8_t(1 + (x * 37 + y * 11) % 240);
        movies.bitmap(1, rows);
        const int32_t inks[] = {Ink::copy,     Ink::transparent, Ink::reverse,
                                Ink::matte,    Ink::blend,       Ink::addPin,
                                Ink::add,      Ink::subtractPin, Ink::backgroundTransparent,
                                Ink::lightest, Ink::subtract,    Ink::darkest};
        const Rect places[] = {
            {-5, -3, 0, 0}, {stageWidth - 6, 4, 0, 0}, {3, stageHeight - 4, 0, 0}, {9, 2, 0, 0}};
        int32_t channel = 1;
        for (const Rect& place : places) {
            for (const int32_t ink : inks) {
                SpriteChannel& s = sprite(channel, 1, place.left + channel % 3, place.top + channel % 4, ink);
                s.blend = 40;
                s.backColor = 7;
                ++channel;
            }
        }
    }
};

struct InkCase {
    int32_t ink;
    int32_t blend;
    int32_t backColor;
    uint32_t overWhite;  // where the bitmap has index 0 (white)
    uint32_t overGrey;   // where it has index 100
};

TEST_F(BitmapSpriteTest, EveryInkOverTheStageColour) {
    const InkCase cases[] = {
        {Ink::copy, 0, 0, grey(255), grey(100)},
        {Ink::transparent, 0, 0, grey(200), grey(100)},
        {Ink::reverse, 0, 0, grey(255 ^ 200), grey(100 ^ 200)},
        {Ink::ghost, 0, 0, grey(255 ^ 200), grey(100 ^ 200)},
        {Ink::matte, 0, 0, grey(200), grey(100)},  // the white pixel touches the border
        {Ink::mask, 0, 0, grey(200), grey(100)},   // no mask member: index 0 is left out
        {Ink::blend, 50, 0, grey(227), grey(150)},
        {Ink::blend, 0, 0, grey(255), grey(100)},  // blend 0 counts as 100
        {Ink::addPin, 0, 0, grey(255), grey(255)},
        {Ink::add, 0, 0, grey((200 + 255) & 0xFF), grey((200 + 100) & 0xFF)},
        {Ink::subtractPin, 0, 0, grey(0), grey(100)},
        {Ink::backgroundTransparent, 0, 100, grey(255), grey(200)},
        {Ink::backgroundTransparent, 0, 0, grey(200), grey(100)},
        {Ink::lightest, 0, 0, grey(255), grey(200)},
        {Ink::subtract, 0, 0, grey((200 - 255) & 0xFF), grey(100)},
        {Ink::darkest, 0, 0, grey(200), grey(100)},
        {5, 0, 0, grey(255), grey(100)},  // an ink without a rule copies
    };
    movies.bitmap(1, {{white, 100}});
    for (const InkCase& c : cases) {
        SpriteChannel& s = sprite(1, 1, 10, 10, c.ink);
        s.blend = c.blend;
        s.backColor = c.backColor;
        composeStage();
        EXPECT_EQ(row(9, 10, 4), (std::vector<uint32_t>{grey(200), c.overWhite, c.overGrey, grey(200)}))
            << "ink " << c.ink << " blend " << c.blend << " back " << c.backColor;
    }
}

TEST_F(BitmapSpriteTest, MatteLeavesOutOnlyTheWhiteConnectedToTheBorder) {
    // The centre white is enclosed; the white at (3, 3) reaches the border at (4, 3); the white at
    // (2, 2) touches (3, 3) only diagonally and stays enclosed.
    movies.bitmap(1, {{0, 0, 0, 0, 0},  //
                      {0, 9, 9, 9, 0},
                      {0, 9, 0, 9, 0},
                      {0, 9, 9, 0, 0},
                      {0, 0, 0, 0, 0}});
    sprite(1, 1, 20, 20, Ink::matte);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass draws from the cached mask
        composeStage();
        EXPECT_EQ(row(20, 20, 5), std::vector<uint32_t>(5, grey(200)));
        EXPECT_EQ(row(20, 21, 5), (std::vector<uint32_t>{grey(200), grey(9), grey(9), grey(9), grey(200)}));
        EXPECT_EQ(row(20, 22, 5), (std::vector<uint32_t>{grey(200), grey(9), grey(255), grey(9), grey(200)}));
        EXPECT_EQ(row(20, 23, 5), (std::vector<uint32_t>{grey(200), grey(9), grey(9), grey(200), grey(200)}));
    }
    EXPECT_EQ(renderer().matteMasks.size(), 1u);

    // Transparent ink leaves out every white pixel, enclosed or not.
    sprite(1, 1, 20, 20, Ink::transparent);
    composeStage();
    EXPECT_EQ(pixel(22, 22), grey(200));
}

TEST_F(BitmapSpriteTest, MatteMasksAreBuiltForEveryDrawingOnceTheCacheIsFull) {
    movies.bitmap(1, {{0, 9, 0}, {9, 0, 9}, {0, 9, 0}});
    for (size_t i = 0; i < RendererState::matteMaskCapacity; ++i)
        renderer().matteMasks[reinterpret_cast<const DecodedBitmap*>(i + 1)] = {};
    sprite(1, 1, 0, 0, Ink::matte);
    composeStage();
    EXPECT_EQ(renderer().matteMasks.size(), RendererState::matteMaskCapacity);
    EXPECT_EQ(pixel(1, 1), grey(255));  // enclosed
    EXPECT_EQ(pixel(0, 0), grey(200));
    renderer().matteMasks.clear();
}

TEST_F(BitmapSpriteTest, MaskInkUsesTheNextMemberShiftedByTheRegistrationPoints) {
    // The mask's registration point is one further right and down, so bitmap pixel (x, y) looks at
    // mask pixel (x + 1, y + 1).
    movies.bitmap(1, {{50, 50, 50}, {50, 50, 50}, {50, 50, 50}}, 8, 1, 1);
    movies.bitmap(2, {{1, 0, 0}, {0, 1, 1}, {0, 1, 0}}, 1, 2, 2);
    sprite(1, 1, 31, 31, Ink::mask);
    composeStage();
    EXPECT_EQ(row(30, 30, 3), (std::vector<uint32_t>{grey(50), grey(50), grey(200)}));
    EXPECT_EQ(row(30, 31, 3), (std::vector<uint32_t>{grey(50), grey(200), grey(200)}));
    EXPECT_EQ(row(30, 32, 3), std::vector<uint32_t>(3, grey(200)));
}

TEST_F(BitmapSpriteTest, MaskInkWithoutA1BitNextMemberLeavesOutWhite) {
    movies.bitmap(1, {{0, 50}});
    movies.bitmap(2, {{1, 1}});  // 8-bit: not a mask
    sprite(1, 1, 0, 0, Ink::mask);
    composeStage();
    EXPECT_EQ(row(0, 0, 2), (std::vector<uint32_t>{grey(200), grey(50)}));
}

TEST_F(BitmapSpriteTest, OneBitBitmapsUseTheSpriteColours) {
    struct Case {
        int32_t ink;
        uint32_t clearPixel;
    };
    movies.bitmap(1, {{1, 0}}, 1);
    for (const Case c : {Case{Ink::copy, grey(255)}, Case{Ink::reverse, grey(255)},
                         Case{Ink::blend, grey(255)}, Case{Ink::transparent, grey(200)},
                         Case{Ink::matte, grey(200)}, Case{Ink::backgroundTransparent, grey(200)}}) {
        SpriteChannel& s = sprite(1, 1, 0, 0, c.ink);
        s.foreColor = 35;
        s.backColor = white;
        s.blend = 50;
        composeStage();
        EXPECT_EQ(row(0, 0, 2), (std::vector<uint32_t>{grey(35), c.clearPixel})) << "ink " << c.ink;
    }
}

struct ClipCase {
    const char* name;
    int32_t locH, locV;
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> pixels;  // stage x, y, colour
};

TEST_F(BitmapSpriteTest, SpritesAreClippedAtEveryEdge) {
    // Pixel (x, y) of the 20 x 20 bitmap has index 1 + x, plus 100 in the lower half of the rows.
    std::vector<std::vector<uint8_t>> rows(20, std::vector<uint8_t>(20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            rows[size_t(y)][size_t(x)] = uint8_t(1 + x + (y < 10 ? 0 : 100));
    movies.bitmap(1, rows);
    const ClipCase cases[] = {
        {"left", -10, 5, {{0, 5, grey(11)}, {9, 5, grey(20)}, {10, 5, grey(200)}}},
        {"right", 630, 5, {{629, 5, grey(200)}, {630, 5, grey(1)}, {639, 5, grey(10)}}},
        {"top", 5, -10, {{5, 0, grey(101)}, {5, 9, grey(101)}, {5, 10, grey(200)}}},
        {"bottom", 5, 470, {{5, 469, grey(200)}, {5, 470, grey(1)}, {5, 479, grey(1)}}},
        {"top-left corner", -19, -19, {{0, 0, grey(120)}, {1, 0, grey(200)}, {0, 1, grey(200)}}},
        {"bottom-right corner", 639, 479, {{639, 479, grey(1)}, {638, 479, grey(200)}}},
    };
    for (const ClipCase& c : cases) {
        sprite(1, 1, c.locH, c.locV);
        composeStage();
        for (const auto& [x, y, colour] : c.pixels)
            EXPECT_EQ(pixel(x, y), colour) << c.name << " at " << x << "," << y;
    }
}

TEST_F(BitmapSpriteTest, SpritesOutsideTheStageDrawNothing) {
    movies.solidBitmap(1, 20, 20, 7);
    for (const auto& [h, v] : {std::pair{640, 0}, std::pair{-20, 0}, std::pair{0, 480}, std::pair{0, -20}}) {
        sprite(1, 1, h, v);
        composeStage();
        const auto& buffer = stage().stageBuffer;
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), grey(200)), ptrdiff_t(buffer.size()))
            << h << "," << v;
    }
}

TEST_F(BitmapSpriteTest, WildLocationsAndSizesNeitherOverflowNorDraw) {
    movies.bitmap(1, {{1, 2}, {3, 4}}, 8, 1, 1);
    struct Case {
        int32_t locH, locV, width, height;
    };
    for (const Case c : {Case{INT32_MAX, INT32_MAX, 10, 10}, Case{INT32_MIN, INT32_MIN, 10, 10},
                         Case{-1000000000, 0, 2000000000, 10}, Case{0, 0, INT32_MAX, INT32_MAX}}) {
        SpriteChannel& s = sprite(1, 1, c.locH, c.locV);
        s.stretch = 1;
        s.width = c.width;
        s.height = c.height;
        composeStage();
        EXPECT_EQ(pixel(0, 0), grey(200)) << c.locH << " " << c.width;
    }
}

TEST_F(BitmapSpriteTest, StretchingPicksTheNearestSourcePixel) {
    movies.bitmap(1, {{1, 2}, {3, 4}});
    SpriteChannel& s = sprite(1, 1, 100, 100);
    s.stretch = 1;
    s.width = 5;
    s.height = 3;
    composeStage();
    // Columns 2 c / 5 = 0 0 0 1 1, rows 2 r / 3 = 0 0 1.
    EXPECT_EQ(row(100, 100, 5), (std::vector<uint32_t>{grey(1), grey(1), grey(1), grey(2), grey(2)}));
    EXPECT_EQ(row(100, 101, 5), (std::vector<uint32_t>{grey(1), grey(1), grey(1), grey(2), grey(2)}));
    EXPECT_EQ(row(100, 102, 5), (std::vector<uint32_t>{grey(3), grey(3), grey(3), grey(4), grey(4)}));
    EXPECT_EQ(pixel(105, 100), grey(200));
    EXPECT_EQ(pixel(100, 103), grey(200));

    movies.bitmap(2, {{1, 2, 3, 4}});
    SpriteChannel& shrunk = sprite(2, 2, 200, 200);
    shrunk.stretch = 1;
    shrunk.width = 2;
    shrunk.height = 1;
    composeStage();
    EXPECT_EQ(row(200, 200, 3), (std::vector<uint32_t>{grey(1), grey(3), grey(200)}));
}

// Stretched to a whole multiple of its width and cut by the stage's left edge part way through a
// repeated pixel: the cut pixel shows for what is left of it, the others in full.
TEST_F(BitmapSpriteTest, WholeMultipleStretchesRepeatEachPixelFromACutEdge) {
    movies.bitmap(1, {{1, 2, 3}});
    struct StretchCase {
        int32_t width, locH;
        std::vector<uint32_t> pixels;  // stage row 0 from column 0
    };
    const StretchCase cases[] = {
        {6, -1, {grey(1), grey(2), grey(2), grey(3), grey(3), grey(200)}},
        {12,
         -3,
         {grey(1), grey(2), grey(2), grey(2), grey(2), grey(3), grey(3), grey(3), grey(3), grey(200)}},
    };
    for (const StretchCase& c : cases) {
        SpriteChannel& s = sprite(1, 1, c.locH, 0);
        s.stretch = 1;
        s.width = c.width;
        s.height = 1;
        composeStage();
        EXPECT_EQ(row(0, 0, int32_t(c.pixels.size())), c.pixels) << c.width;
    }
}

TEST_F(BitmapSpriteTest, APaletteChangeRecoloursBitmapsAlreadyDrawn) {
    movies.bitmap(1, {{0, 100}});
    for (int32_t ink : {Ink::copy, Ink::transparent, Ink::matte, Ink::backgroundTransparent, Ink::blend}) {
        stage().currentPalette = testPalette();
        sprite(1, 1, 0, 0, ink).backColor = 0;
        composeStage();
        EXPECT_EQ(pixel(1, 0), grey(100)) << "ink " << ink;
        stage().currentPalette[300] = 0x12;  // entry 100 becomes 0x126464
        composeStage();
        EXPECT_EQ(pixel(1, 0), 0xFF126464u) << "ink " << ink;
    }
}

TEST_F(BitmapSpriteTest, ResolvedBitmapsStayWithinTheirBudget) {
    renderer().resolvedPixelBudget = 100;
    movies.solidBitmap(1, 8, 8, 10);    // 64 pixels
    movies.solidBitmap(2, 8, 8, 20);    // 64 pixels: only one of the two fits
    movies.solidBitmap(3, 11, 10, 30);  // 110 pixels: never kept, drawn row by row
    sprite(1, 1, 0, 0);
    composeStage();
    EXPECT_EQ(renderer().resolvedPixelCount, 64u);
    sprite(1, 2, 0, 0);
    composeStage();
    EXPECT_EQ(renderer().resolvedPixelCount, 64u);
    EXPECT_EQ(pixel(0, 0), grey(20));
    sprite(2, 1, 20, 0);  // both in one composition: the second is drawn row by row
    composeStage();
    EXPECT_EQ(renderer().resolvedPixelCount, 64u);
    EXPECT_EQ(pixel(20, 0), grey(10));
    sprite(3, 3, 40, 0);
    composeStage();
    EXPECT_EQ(pixel(50, 9), grey(30));
    EXPECT_EQ(renderer().resolvedPixelCount, 64u);
}

TEST_F(BitmapSpriteTest, LaterChannelsDrawOnTopAndSkippedChannelsDrawNothing) {
    movies.solidBitmap(1, 4, 4, 10);
    movies.solidBitmap(2, 4, 4, 20);
    sprite(1, 1, 0, 0);
    sprite(2, 2, 2, 0);
    composeStage();
    EXPECT_EQ(row(0, 0, 7),
              (std::vector<uint32_t>{grey(10), grey(10), grey(20), grey(20), grey(20), grey(20), grey(200)}));

    stage().stageContext.channels[2].visible = 0;
    composeStage();
    EXPECT_EQ(pixel(2, 0), grey(10));
    stage().stageContext.channels[2].visible = 1;
    stage().stageContext.channels[2].hidden = 1;
    composeStage();
    EXPECT_EQ(pixel(2, 0), grey(10));
    stage().stageContext.channels[2].hidden = 0;
    stage().stageContext.channels[2].member = 40;  // an empty slot
    composeStage();
    EXPECT_EQ(pixel(2, 0), grey(10));
}

TEST_F(BitmapSpriteTest, AtScale2EveryPixelCoversTwoByTwo) {
    movies.bitmap(1, {{1, 2}});
    sprite(1, 1, 10, 10);
    sprite(2, 1, -1, 0);  // clipped: only its second column shows
    composeStage();
    std::vector<uint32_t> buffer(size_t(stageWidth * 2) * size_t(stageHeight * 2));
    composeScaled(buffer.data(), 2);
    for (int32_t y : {20, 21}) {
        EXPECT_EQ(pixelAt(buffer.data(), 2, 19, y), grey(200));
        EXPECT_EQ(pixelAt(buffer.data(), 2, 20, y), grey(1));
        EXPECT_EQ(pixelAt(buffer.data(), 2, 21, y), grey(1));
        EXPECT_EQ(pixelAt(buffer.data(), 2, 22, y), grey(2));
        EXPECT_EQ(pixelAt(buffer.data(), 2, 23, y), grey(2));
        EXPECT_EQ(pixelAt(buffer.data(), 2, 24, y), grey(200));
    }
    EXPECT_EQ(pixelAt(buffer.data(), 2, 20, 22), grey(200));
    EXPECT_EQ(pixelAt(buffer.data(), 2, 0, 0), grey(2));
    EXPECT_EQ(pixelAt(buffer.data(), 2, 1, 1), grey(2));
    EXPECT_EQ(pixelAt(buffer.data(), 2, 2, 0), grey(200));
    EXPECT_EQ(stage().renderScale, 1);
    EXPECT_EQ(stage().renderStride, stageWidth);
}

TEST_F(BitmapSpriteTest, HighResolutionStageOnlyWithATexturePackScale) {
    composeStage();
    EXPECT_EQ(composeHiRes(), nullptr);
    renderer().hooks.stageScale = [] { return 3; };
    const uint32_t* buffer = composeHiRes();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(stage().hiResBuffer.size(), size_t(stageWidth * 3) * size_t(stageHeight * 3));
    EXPECT_EQ(buffer[stage().hiResBuffer.size() - 1], grey(200));
}

// A 2 x 1 bitmap replaced by a 4 x 2 picture: the first column's picture is half transparent.
bool replaceWithPicture(DecodedBitmap& bitmap, const ArgbPalette&, std::string_view) {
    bitmap.replacementWidth = 4;
    bitmap.replacementHeight = 2;
    bitmap.replacementPixels = {0x7FFF0000, 0xFFC8C8C8, 0xFF0000FF, 0xFF00FF00,  //
                                0xFF102030, 0xFFC8C8C8, 0xFF0000FF, 0xFF00FF00};
    return true;
}

TEST_F(BitmapSpriteTest, ReplacementPicturesAreDrawnAtTheirOwnResolution) {
    renderer().hooks.lookupReplacement = replaceWithPicture;
    movies.bitmap(1, {{100, black}});
    sprite(1, 1, 10, 10);
    composeStage();
    std::vector<uint32_t> buffer(size_t(stageWidth * 2) * size_t(stageHeight * 2));
    composeScaled(buffer.data(), 2);
    EXPECT_EQ(pixelAt(buffer.data(), 2, 20, 20), grey(200));  // alpha below 0x80 is left out
    EXPECT_EQ(pixelAt(buffer.data(), 2, 21, 20), 0xFFC8C8C8);
    EXPECT_EQ(pixelAt(buffer.data(), 2, 22, 20), 0xFF0000FF);
    EXPECT_EQ(pixelAt(buffer.data(), 2, 20, 21), 0xFF102030);
}

// Where the ink leaves the bitmap's pixel out, its replacement is left out too, whether the picture
// has the drawn width or another.
template <int32_t factor>
bool replaceWithFlatPicture(DecodedBitmap& bitmap, const ArgbPalette&, std::string_view) {
    bitmap.replacementWidth = 2 * factor;
    bitmap.replacementHeight = factor;
    bitmap.replacementPixels.assign(size_t(2 * factor * factor), 0xFF123456);
    return true;
}

TEST_F(BitmapSpriteTest, TheInkLeavesOutReplacementPixelsOverLeftOutBitmapPixels) {
    for (const int32_t factor : {2, 3}) {
        renderer().hooks.lookupReplacement =
            factor == 2 ? replaceWithFlatPicture<2> : replaceWithFlatPicture<3>;
        movies.bitmap(1, {{0, 100}});
        SpriteChannel& s = sprite(1, 1, 10, 10);
        s.ink = Ink::transparent;
        composeStage();
        std::vector<uint32_t> buffer(size_t(stageWidth * 2) * size_t(stageHeight * 2));
        composeScaled(buffer.data(), 2);
        for (const int32_t y : {20, 21}) {
            EXPECT_EQ(pixelAt(buffer.data(), 2, 20, y), grey(200)) << factor;
            EXPECT_EQ(pixelAt(buffer.data(), 2, 21, y), grey(200)) << factor;
            EXPECT_EQ(pixelAt(buffer.data(), 2, 22, y), 0xFF123456) << factor;
            EXPECT_EQ(pixelAt(buffer.data(), 2, 23, y), 0xFF123456) << factor;
        }
    }
}

TEST_F(BitmapSpriteTest, AFadeToBlackDarkensReplacementPicturesByTheirPaletteEntries) {
    renderer().hooks.lookupReplacement = replaceWithPicture;
    movies.bitmap(1, {{100, black}});
    sprite(1, 1, 10, 10);
    // Half way to black: entry 100 is at half its level, black (a 0 reference) stays as it is.
    PaletteFade& fade = stage().paletteFade;
    fade.active = true;
    fade.source = testPalette();
    fade.target.fill(0);
    fade.duration = 1000;
    fade.startTime = engineClock();
    stage().currentPalette[300] = stage().currentPalette[301] = stage().currentPalette[302] = 50;
    composeStage();
    std::vector<uint32_t> buffer(size_t(stageWidth * 2) * size_t(stageHeight * 2));
    composeScaled(buffer.data(), 2);
    EXPECT_EQ(pixelAt(buffer.data(), 2, 21, 20), grey(100));   // 200 x 128 / 256
    EXPECT_EQ(pixelAt(buffer.data(), 2, 22, 20), 0xFF0000FF);  // over index 255 (factor 1)
}

// The bitmap's palette colours, each shown `factor` x `factor` times, as its replacement.
void replaceWithMagnifiedColours(DecodedBitmap& bitmap, int32_t factor) {
    bitmap.replacementWidth = bitmap.width * factor;
    bitmap.replacementHeight = bitmap.height * factor;
    bitmap.replacementPixels.clear();
    for (int32_t y = 0; y < bitmap.replacementHeight; ++y)
        for (int32_t x = 0; x < bitmap.replacementWidth; ++x)
            bitmap.replacementPixels.push_back(
                argbOf(bitmap.pixels[size_t(y / factor) * size_t(bitmap.width) + size_t(x / factor)]));
}

// At every whole scale the stage is the stage of scale 1 with each pixel repeated, whatever the ink
// and wherever a sprite is cut by the stage's edges; so it is with replacement pictures that are
// their bitmaps magnified, at the stage's scale or at another.
TEST_F(BitmapSpriteTest, EveryScaleMagnifiesTheStageOfScale1) {
    placeEveryInkByTheEdges();
    composeStage();
    const std::vector<uint32_t> unscaled = stage().stageBuffer;
    struct ScaleCase {
        int32_t scale;
        int32_t replacementFactor;  // 0: no replacement
    };
    for (const ScaleCase c : {ScaleCase{2, 0}, ScaleCase{3, 0}, ScaleCase{4, 0}, ScaleCase{2, 2},
                              ScaleCase{3, 3}, ScaleCase{4, 4}, ScaleCase{4, 2}}) {
        renderer().hooks.lookupReplacement = [c](DecodedBitmap& bitmap, const ArgbPalette&,
                                                 std::string_view) {
            if (c.replacementFactor == 0) return false;
            replaceWithMagnifiedColours(bitmap, c.replacementFactor);
            return true;
        };
        const size_t width = size_t(stageWidth) * size_t(c.scale);
        std::vector<uint32_t> buffer(width * size_t(stageHeight) * size_t(c.scale));
        composeScaled(buffer.data(), c.scale);
        // Row by row: each stage row magnified, against the buffer rows it fills.
        std::vector<uint32_t> magnified(width);
        for (int32_t y = 0; y < stageHeight * c.scale; ++y) {
            if (y % c.scale == 0)
                for (size_t x = 0; x < width; ++x)
                    magnified[x] = unscaled[size_t(y / c.scale) * stageWidth + x / size_t(c.scale)];
            const uint32_t* row = buffer.data() + size_t(y) * width;
            ASSERT_TRUE(std::equal(magnified.begin(), magnified.end(), row))
                << "scale " << c.scale << " replacement " << c.replacementFactor << " row " << y;
        }
    }
}

// A replacement picture of `factor` times its bitmap's size in varied colours, some of them mostly
// see-through.
void replaceWithPattern(DecodedBitmap& bitmap, int32_t factor) {
    bitmap.replacementWidth = bitmap.width * factor;
    bitmap.replacementHeight = bitmap.height * factor;
    bitmap.replacementPixels.clear();
    for (uint32_t y = 0; y < uint32_t(bitmap.replacementHeight); ++y)
        for (uint32_t x = 0; x < uint32_t(bitmap.replacementWidth); ++x)
            bitmap.replacementPixels.push_back(((x * 7 + y * 13) % 9 == 0 ? 0x40u : 0x80u + (x + y) % 0x80)
                                                   << 24 |
                                               ((x * 977 + y * 131) & 0xFFFFFF));
}

// Bitmaps within the budget of resolved pixels and bitmaps beyond it (drawn row by row) come out
// alike at every scale, with and without replacement pictures and during a palette fade.
TEST_F(BitmapSpriteTest, BitmapsBeyondTheBudgetAreDrawnAlike) {
    placeEveryInkByTheEdges();
    // A fade whose factors go from 0 to their limit: the target's entries against the test palette.
    PaletteTable target{};
    for (size_t i = 0; i < target.size(); ++i)
        target[i] = uint8_t(i * 37 % 256);
    struct BudgetCase {
        int32_t scale;
        int32_t replacementFactor;  // 0: no replacement
    };
    for (const bool fading : {false, true}) {
        stage().paletteFade.active = fading;
        stage().paletteFade.source = testPalette();
        stage().paletteFade.target = target;
        composeStage();
        ASSERT_EQ(stage().fadeRunning, fading);
        for (const BudgetCase c :
             {BudgetCase{1, 0}, BudgetCase{1, 1}, BudgetCase{1, 2}, BudgetCase{2, 0}, BudgetCase{2, 2},
              BudgetCase{3, 3}, BudgetCase{4, 0}, BudgetCase{4, 4}, BudgetCase{4, 2}}) {
            renderer().hooks.lookupReplacement = [c](DecodedBitmap& bitmap, const ArgbPalette&,
                                                     std::string_view) {
                if (c.replacementFactor == 0) return false;
                replaceWithPattern(bitmap, c.replacementFactor);
                return true;
            };
            const size_t size = size_t(stageWidth) * size_t(stageHeight) * size_t(c.scale * c.scale);
            std::vector<uint32_t> resolved(size), rowByRow(size);
            composeScaled(resolved.data(), c.scale);
            RendererState& state = renderer();
            state.resolvedBitmaps.clear();
            state.resolvedPixelCount = 0;
            state.resolvedPixelBudget = 0;
            composeScaled(rowByRow.data(), c.scale);
            state.resolvedPixelBudget = RendererState{}.resolvedPixelBudget;
            EXPECT_TRUE(resolved == rowByRow)
                << "fading " << fading << " scale " << c.scale << " replacement " << c.replacementFactor;
        }
    }
}

TEST(BitmapToArgb, ConvertsThroughThePaletteOrToBlackAndWhite) {
    resetEngineLayer();
    stage().currentPalette = testPalette();
    composeStage();
    DecodedBitmap eight;
    eight.width = 2;
    eight.height = 1;
    eight.bitDepth = 8;
    eight.pixels = {red, 7};
    EXPECT_EQ(bitmapToArgb(eight), (std::vector<uint32_t>{0xFFFF0000, grey(7)}));
    DecodedBitmap one = eight;
    one.bitDepth = 1;
    one.pixels = {0xFF, 0x00};
    EXPECT_EQ(bitmapToArgb(one), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));
    resetEngineLayer();
}

}  // namespace
}  // namespace tovrank::rendertest

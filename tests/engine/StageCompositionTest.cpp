/*
 * Composes small hand-made stages and compares single pixels with colours worked out by hand, for
 * windows, film loops, shapes, rich text and digital video. A test adds members to a movie, puts
 * sprites into channels, calls composeStage and then reads the result through pixel. A change
 * shows up with the next composeStage, so a test has to compose again before it reads. The last
 * test needs no stage and calls videoTimeTicks directly.
 */
#include <gtest/gtest.h>

#include "engine/Inks.h"
#include "engine/RenderFixture.h"

namespace tovrank::rendertest {
namespace {

// Differs from the greys the tests draw with, so a pixel of this grey was left undrawn. ShapeInks
// also mixes with it: half of 100 and half of 200 give 150.
constexpr uint8_t background = 200;

class StageCompositionTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        stage().stageColor = background;
    }

    // An open window over `rect` playing `movie`, added as the newest window.
    MovieWindow& openWindow(Movie& movie, Rect rect) {
        // The stage owns the window through its unique_ptr, and the reference returned is to the
        // window object itself, so it is good until the window is removed from the list.
        auto window = std::make_unique<MovieWindow>();
        window->left = rect.left;
        window->top = rect.top;
        window->right = rect.right;
        window->bottom = rect.bottom;
        window->open = true;
        window->context = std::make_unique<MovieContext>();
        // A plain pointer: the movie belongs to the test and must exist for as long as the stage
        // composes this window.
        window->context->movie = &movie;
        stage().windows.insert(stage().windows.begin(), std::move(window));
        return *stage().windows.front();
    }

    // h and v count from the window's top left corner: in a window at (100, 100), a location of
    // (-5, 25) is (95, 125) on the stage.
    static SpriteChannel& windowSprite(MovieWindow& window, int32_t channel, int32_t member, int32_t h,
                                       int32_t v) {
        SpriteChannel& c = window.context->channels[size_t(channel)];
        c.member = member;
        c.castLib = 1;
        c.locH = h;
        c.locV = v;
        return c;
    }
};

// ---- windows ------------------------------------------------------------------------------------

TEST_F(StageCompositionTest, WindowsDrawTheirMoviesInTheirRectangles) {
    MemoryMovie inner;
    inner.movie.stageColor = 30;
    inner.solidBitmap(1, 10, 10, 40);
    MovieWindow& window = openWindow(inner.movie, {100, 100, 150, 130});
    windowSprite(window, 1, 1, -5, 25);  // clipped by the window's left and bottom edges
    composeStage();
    EXPECT_EQ(pixel(99, 110), grey(background));
    EXPECT_EQ(pixel(100, 100), grey(30));  // the window's own stage colour
    EXPECT_EQ(pixel(149, 129), grey(30));
    EXPECT_EQ(pixel(150, 129), grey(background));
    // The 10 x 10 bitmap would cover x 95 to 104 and y 125 to 134; the window keeps x 100 to 104
    // and y 125 to 129 of it.
    EXPECT_EQ(pixel(100, 125), grey(40));
    EXPECT_EQ(pixel(104, 129), grey(40));
    EXPECT_EQ(pixel(105, 129), grey(30));
    EXPECT_EQ(pixel(100, 130), grey(background));
    // Once the windows are drawn the stage's context must be current again, or later code would
    // work on a window's movie.
    EXPECT_EQ(&currentContext(), &stage().stageContext);
}

// openWindow puts the second window before the first in the list, and the last entry ends up on
// top: (60, 60) lies in both and shows the first window's 10, while (120, 120) lies in the second
// alone.
TEST_F(StageCompositionTest, TheFirstOpenedOfTwoOverlappingWindowsIsOnTop) {
    MemoryMovie first, second;
    first.movie.stageColor = 10;
    second.movie.stageColor = 20;
    openWindow(first.movie, {0, 0, 100, 100});
    openWindow(second.movie, {50, 50, 150, 150});
    composeStage();
    EXPECT_EQ(pixel(60, 60), grey(10));
    EXPECT_EQ(pixel(120, 120), grey(20));
}

// A window that crosses a stage edge is left out as a whole, not clipped: one reaching x 641 is a
// pixel too wide for the 640 x 480 stage, and even its corner at (600, 0) stays background.
TEST_F(StageCompositionTest, WindowsReachingOutsideTheStageOrClosedAreNotDrawn) {
    struct Case {
        const char* name;
        Rect rect;
        bool open, visible;
    };
    const Case cases[] = {
        {"641 pixels to the right", {600, 0, 641, 40}, true, true},
        {"above the stage", {0, -1, 40, 40}, true, true},
        {"left of the stage", {-1, 0, 40, 40}, true, true},
        {"below the stage", {0, 450, 40, 481}, true, true},
        {"closed", {0, 0, 40, 40}, false, true},
        {"invisible", {0, 0, 40, 40}, true, false},
    };
    MemoryMovie inner;
    inner.movie.stageColor = 30;
    for (const Case& c : cases) {
        stage().windows.clear();
        MovieWindow& window = openWindow(inner.movie, c.rect);
        window.open = c.open;
        window.visible = c.visible;
        composeStage();
        // Reads the window's top left corner moved onto the stage, so (-1, 0) is read at (0, 0); a
        // window that was merely clipped would show its 30 there.
        EXPECT_EQ(pixel(c.rect.left < 0 ? 0 : c.rect.left, c.rect.top < 0 ? 0 : c.rect.top), grey(background))
            << c.name;
    }
    stage().windows.clear();
    openWindow(inner.movie, {600, 440, 640, 480});  // touching the edges is fine
    composeStage();
    EXPECT_EQ(pixel(639, 479), grey(30));
}

// ---- film loops -------------------------------------------------------------------------------

ScoreFrame loopFrame(uint16_t member, int16_t locH, int16_t locV, uint16_t castLib = 0) {
    // Fills the frame's first channel, which has index 0 here; the other channels keep their
    // defaults.
    ScoreFrame frame;
    frame.channels[0].member = member;
    frame.channels[0].castLib = castLib;
    frame.channels[0].locH = locH;
    frame.channels[0].locV = locV;
    return frame;
}

TEST_F(StageCompositionTest, AFilmLoopShowsItsFramesInTurn) {
    for (int32_t i = 0; i < 4; ++i)
        movies.solidBitmap(11 + i, 2, 2, uint8_t(60 + i));
    // A loop whose rectangle starts at (0, 0) and is 10 x 10: its sprite's corner is loc - (5, 5).
    movies.filmLoop(1, {loopFrame(11, 3, 4), loopFrame(12, 3, 4), loopFrame(13, 3, 4), loopFrame(14, 3, 4)},
                    {0, 0, 10, 10});
    // Centred on (50, 50), the loop has its corner at (45, 45), so a bitmap at (3, 4) starts at
    // (48, 49) and column 47 stays background.
    SpriteChannel& s = sprite(1, 1, 50, 50);
    const uint8_t expected[] = {60, 61, 62, 63, 60, 61};
    for (int32_t frame = 0; frame < 6; ++frame) {
        // The frame shown is this count modulo the number of frames: with four frames, a count of
        // 5 shows frame 1, colour 61.
        s.framesSinceMemberChange = frame;
        composeStage();
        EXPECT_EQ(pixel(48, 49), grey(expected[frame])) << "frame " << frame;
        EXPECT_EQ(pixel(47, 49), grey(background));
    }
}

TEST_F(StageCompositionTest, FilmLoopsNestAndUseTheirOwnCastLibrary) {
    MemoryMovie two(2);
    two.solidBitmap(5, 1, 1, 77, 2);
    // Inner loop (library 2, naming its bitmap with library 0xFFFF) and outer loop holding it.
    two.filmLoop(6, {loopFrame(5, 1, 1, 0xFFFF)}, {0, 0, 4, 4}, 2);
    // The outer loop is not in library 2, but bitmap 5 is. 0xFFFF therefore has to mean the
    // library of the loop that holds the frame; looked up in the outer loop's library, the bitmap
    // would not be found.
    two.filmLoop(1, {loopFrame(6, 10, 10, 2)}, {0, 0, 20, 20});
    stage().stageContext.movie = &two.movie;
    sprite(1, 1, 100, 100);
    composeStage();
    // Outer corner (90, 90); inner loop sprite at (100, 100) with corner (98, 98); bitmap at (99, 99).
    EXPECT_EQ(pixel(99, 99), grey(77));
    EXPECT_EQ(pixel(98, 99), grey(background));
    EXPECT_EQ(pixel(100, 99), grey(background));
}

TEST_F(StageCompositionTest, AFilmLoopShowingItselfStopsAtTheNestingLimit) {
    movies.solidBitmap(2, 1, 1, 33);
    // Channel 0 shows member 1, the loop itself, which would nest without end if there were no
    // limit. The bitmap in channel 1 shows that the outermost level is still drawn.
    ScoreFrame frame = loopFrame(1, 0, 0);
    frame.channels[1].member = 2;
    frame.channels[1].locH = 0;
    frame.channels[1].locV = 0;
    movies.filmLoop(1, {frame}, {0, 0, 2, 2});
    // The 2 x 2 loop has its corner at (299, 299), where the bitmap goes. A nested level is
    // centred on that corner, so it starts one pixel further up and left.
    sprite(1, 1, 300, 300);
    composeStage();
    EXPECT_EQ(pixel(299, 299) & 0xFFFFFF, grey(33) & 0xFFFFFF);
    // The depth has to return to 0 after the nested levels, or a later loop would start part of
    // the way to the limit.
    EXPECT_EQ(renderer().filmLoopDepth, 0);
}

TEST_F(StageCompositionTest, AFilmLoopWithoutFramesDrawsNothing) {
    movies.filmLoop(1, {}, {0, 0, 10, 10});
    // (50, 50) is the middle of the loop's rectangle, where a drawn loop could leave something.
    sprite(1, 1, 50, 50);
    composeStage();
    EXPECT_EQ(pixel(50, 50), grey(background));
}

// ---- shapes -------------------------------------------------------------------------------------

TEST_F(StageCompositionTest, ShapesFillOrOutlineTheirRectangle) {
    movies.shape(1, 1);
    movies.shape(2, 0);
    SpriteChannel& filled = sprite(1, 1, 5, 5);
    filled.width = 4;
    filled.height = 3;
    filled.foreColor = 77;
    SpriteChannel& outline = sprite(2, 2, 20, 5);
    outline.width = 4;
    outline.height = 3;
    outline.foreColor = 78;
    composeStage();
    for (int32_t y = 5; y < 8; ++y)
        for (int32_t x = 5; x < 9; ++x)
            EXPECT_EQ(pixel(x, y), grey(77)) << x << "," << y;
    EXPECT_EQ(pixel(9, 5), grey(background));
    // The outline covers x 20 to 23 and y 5 to 7, which leaves just (21, 6) and (22, 6) open.
    EXPECT_EQ(pixel(20, 6), grey(78));
    EXPECT_EQ(pixel(21, 6), grey(background));
    EXPECT_EQ(pixel(22, 6), grey(background));
    EXPECT_EQ(pixel(23, 6), grey(78));
    EXPECT_EQ(pixel(21, 5), grey(78));
    EXPECT_EQ(pixel(22, 7), grey(78));

    // At scale 2 the outline is two buffer pixels thick.
    std::vector<uint32_t> buffer(size_t(stageWidth * 2) * size_t(stageHeight * 2));
    composeScaled(buffer.data(), 2);
    // The left edge takes buffer columns 40 and 41 and the top edge rows 10 and 11, so (42, 12) is
    // the first pixel inside.
    EXPECT_EQ(pixelAt(buffer.data(), 2, 41, 12), grey(78));
    EXPECT_EQ(pixelAt(buffer.data(), 2, 42, 12), grey(background));
    EXPECT_EQ(pixelAt(buffer.data(), 2, 42, 11), grey(78));
}

TEST_F(StageCompositionTest, ShapeInks) {
    movies.shape(1, 1);
    struct Case {
        int32_t ink;
        int32_t foreColor, backColor, blend;
        uint32_t expected;
    };
    // 0x164 is 356, whose low byte is 100, the same as foreColor. The blend counts as a percentage
    // for Ink::blend; the copy row draws in full with a blend of 0.
    const Case cases[] = {
        {Ink::copy, 100, 100, 0, grey(100)},
        {Ink::transparent, 100, 100, 0, grey(background)},              // fore = back: not drawn
        {Ink::backgroundTransparent, 100, 0x164, 0, grey(background)},  // low bytes equal
        {Ink::transparent, 100, 0, 0, grey(100)},
        {Ink::blend, 100, 0, 50, grey(150)},
        {Ink::darkest, 250, 0, 0, argbOf(red)},  // other inks write the colour
    };
    for (const Case& c : cases) {
        SpriteChannel& s = sprite(1, 1, 0, 0, c.ink);
        s.width = 2;
        s.height = 2;
        s.foreColor = c.foreColor;
        s.backColor = c.backColor;
        s.blend = c.blend;
        composeStage();
        EXPECT_EQ(pixel(1, 1), c.expected) << "ink " << c.ink;
    }
}

// ---- rich text ----------------------------------------------------------------------------------

TEST_F(StageCompositionTest, RichTextMixesItsPictureWithTheBackdrop) {
    CastMember& member = movies.member(1, MemberType::richText);
    member.richTextWidth = 3;
    member.richTextHeight = 1;
    member.richTextImage = {0xFFFF0000, 0x80FF0000, 0x00FF0000};
    member.richTextBackColor = 0x00FF00;
    // The division rounds down, and the pixels are compared exactly: 0x80 red over 200 is (255 *
    // 128 + 200 * 127) / 255 = 227.
    auto mix = [](uint32_t src, uint32_t back, uint32_t a) { return (src * a + back * (255 - a)) / 255; };
    struct Case {
        int32_t ink;
        int32_t width;
        uint32_t second, third;
    };
    const uint32_t overGreen = 0xFF000000 | mix(255, 0, 0x80) << 16 | mix(0, 255, 0x80) << 8;
    const uint32_t overGrey =
        0xFF000000 | mix(255, 200, 0x80) << 16 | mix(0, 200, 0x80) << 8 | mix(0, 200, 0x80);
    // Copy mixes the picture with the member's back colour, transparent with the stage. The fully
    // clear third pixel is therefore green under the first and untouched under the second.
    const Case cases[] = {
        {Ink::copy, 3, overGreen, 0xFF00FF00},
        {Ink::transparent, 3, overGrey, grey(background)},
        {Ink::copy, 2, overGreen, grey(background)},  // clipped to the sprite's rectangle
    };
    for (const Case& c : cases) {
        SpriteChannel& s = sprite(1, 1, 10, 10, c.ink);
        s.width = c.width;
        // Taller than the one-row picture: row 11 must stay background, so the back colour does
        // not fill the rest of the sprite.
        s.height = 5;
        composeStage();
        EXPECT_EQ(pixel(10, 10), 0xFFFF0000) << "ink " << c.ink;
        EXPECT_EQ(pixel(11, 10), c.second) << "ink " << c.ink;
        EXPECT_EQ(pixel(12, 10), c.third) << "ink " << c.ink << " width " << c.width;
        EXPECT_EQ(pixel(10, 11), grey(background));
    }
}

// ---- digital video ------------------------------------------------------------------------------

const uint32_t videoPixels[] = {0xFF111111, 0xFF222222, 0xFF333333, 0x00444444};
// Written by twoByTwoFrame so that the test can see which time was asked for; -1 means no call
// yet.
int32_t videoAskedAt = -1;

// In ticks, 60 to the second.
int32_t videoOfTwoSeconds(CastLib&, CastMember&) {
    return 120;
}
// The view refers to the static videoPixels, which outlast the call.
std::optional<ConstImageView> twoByTwoFrame(CastLib&, CastMember&, int32_t ticks) {
    videoAskedAt = ticks;
    return ConstImageView(videoPixels, 2, 2);
}

TEST_F(StageCompositionTest, DigitalVideoFramesAreScaledOverTheSprite) {
    CastMember& member = movies.member(1, MemberType::digitalVideo);
    member.rectRight = 4;
    member.rectBottom = 4;
    SpriteChannel& s = sprite(1, 1, 12, 12, Ink::transparent);  // no ink applies to video
    s.movieTime = 30;
    composeStage();
    EXPECT_EQ(pixel(10, 10), grey(background));  // no video: nothing drawn

    // The sprite stays as it was between the two compositions and just the hooks change; the
    // second one must draw the video all the same.
    renderer().hooks.videoDurationTicks = videoOfTwoSeconds;
    renderer().hooks.videoFrameAtTicks = twoByTwoFrame;
    composeStage();
    EXPECT_EQ(videoAskedAt, 30);
    EXPECT_EQ(pixel(10, 10), 0xFF111111u);
    EXPECT_EQ(pixel(11, 11), 0xFF111111u);
    // The 4 x 4 sprite covers 10 to 13 both ways, so a video pixel fills 2 x 2: x 12 reads column
    // (12 - 10) / 2 = 1.
    EXPECT_EQ(pixel(12, 10), 0xFF222222u);
    EXPECT_EQ(pixel(13, 13), 0xFF444444u);  // copied as it is, made opaque
    EXPECT_EQ(pixel(14, 14), grey(background));
}

// The time is movieTime plus the elapsed ticks times the rate, held between 0 and the duration.
// 5000 ms are 300 ticks, so 30 + 300 is cut to 120; at rate -1, 30 - 60 is raised to 0.
TEST(VideoTime, RunsWithTheRateAndStaysInsideTheVideo) {
    struct Case {
        int32_t movieTime, rate, elapsedMs;
        int32_t expected;
    };
    const Case cases[] = {
        {30, 1, 1000, 90},  {30, 0, 1000, 30}, {30, 1, 10, 30},  // 10 ms is not yet a tick
        {30, 1, 5000, 120}, {30, -1, 1000, 0}, {30, 2, 500, 90},
    };
    for (const Case& c : cases) {
        SpriteChannel sprite;
        sprite.movieTime = c.movieTime;
        sprite.movieRate = c.rate;
        sprite.rateStartTime = 5000;
        EXPECT_EQ(videoTimeTicks(sprite, 5000 + uint32_t(c.elapsedMs), 120), c.expected)
            << c.movieTime << " " << c.rate << " " << c.elapsedMs;
    }
}

}  // namespace
}  // namespace tovrank::rendertest

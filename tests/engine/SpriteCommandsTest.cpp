/*
 * Tests rollOver, constrainH, constrainV and spriteBox on the sprites that playCommands() sets up,
 * mainly "low" in channel 2 and "high" in channel 7. The commands work on the current context and
 * read the pointer from stage(), so a test places the pointer and, for a window, switches the
 * context before it calls. Pixel checks need composeStage() after each change, because the
 * commands alter channels and not the buffer.
 */
#include "engine/SpriteCommands.h"

#include <gtest/gtest.h>

#include "engine/EngineCommandTestSupport.h"
#include "engine/Renderer.h"
#include "engine/SpriteGeometry.h"
#include "lingo/Literal.h"
#include "lingo/ValueOps.h"

namespace tovrank::playbacktest {
namespace {

using Notes = std::vector<std::string>;

class SpriteCommandsTest : public CommandTest {
  protected:
    // Takes stage coordinates, also for tests inside a window.
    static void pointAt(int32_t x, int32_t y) {
        stage().mouseH = x;
        stage().mouseV = y;
    }
    // The buffer is stored row by row, so x has to stay below stageWidth or the pixel comes from
    // the next row.
    static uint32_t stagePixel(int32_t x, int32_t y) {
        return stage().stageBuffer[size_t(y) * stageWidth + size_t(x)];
    }
};

TEST_F(SpriteCommandsTest, ScriptsRollOverConstrainAndBoxSprites) {
    playCommands();
    composeStage();
    // Two reference colours taken before the script runs: one from a spot without a sprite and one
    // from the part of "low" that "high" does not cover.
    const uint32_t background = stagePixel(600, 450);
    const uint32_t lowColour = stagePixel(110, 105);
    ASSERT_NE(lowColour, background);
    EXPECT_NE(stagePixel(200, 150), lowColour);  // "high" covers "low" there

    // This point lies on both sprites, so the script finds 7 on top and a hit for each of the two
    // channels.
    pointAt(160, 130);
    clearNotes();
    runCommandText("spriteCommands");
    EXPECT_EQ(notes(), (Notes{"roll7,1,1", "h200,150,100", "v100,125,150", "roll0"}));
    EXPECT_TRUE(stageContext().dirty);

    composeStage();
    // Sprite 7 has an empty box: neither drawn nor hit. Sprite 2 fills 300,200 to 400,260.
    EXPECT_EQ(stagePixel(200, 150), background);
    // Both sprites covered this point before; it shows the background only if "low" has really
    // left its old place.
    EXPECT_EQ(stagePixel(160, 130), background);
    EXPECT_EQ(stagePixel(300, 200), lowColour);
    // The last filled pixel: the right edge 400 and the bottom edge 260 no longer belong to the
    // sprite.
    EXPECT_EQ(stagePixel(399, 259), lowColour);
    EXPECT_EQ(stagePixel(400, 230), background);
    EXPECT_EQ(stagePixel(350, 260), background);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{200, 150}, std::pair{150, 120}}) {
        pointAt(x, y);
        EXPECT_EQ(toInteger(call("rollOver", {integer(7)})), 0) << x << "," << y;
    }
}

TEST_F(SpriteCommandsTest, RollOverFindsTheTopmostSpriteUnderThePointer) {
    playCommands();
    struct Case {
        int32_t x, y;
        int32_t topmost;
        bool overLow, overHigh;
    };
    // "low" covers 100,100 to 200,150 and "high" 150,120 to 250,170. The points sit on either side
    // of the edges: 249 still hits "high" and 250 misses it. Naming a channel asks about that
    // sprite even where another covers it.
    const Case cases[] = {
        {160, 130, 7, true, true},   {110, 105, 2, true, false},  {199, 149, 7, true, true},
        {249, 169, 7, false, true},  {250, 130, 0, false, false}, {99, 100, 0, false, false},
        {400, 400, 0, false, false},
    };
    for (const Case& c : cases) {
        pointAt(c.x, c.y);
        EXPECT_EQ(toInteger(call("rollOver")), c.topmost) << c.x << "," << c.y;
        EXPECT_EQ(toInteger(call("rollOver", {integer(2)})), c.overLow ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(toInteger(call("rollOver", {integer(7)})), c.overHigh ? 1 : 0) << c.x << "," << c.y;
    }
    pointAt(160, 130);
    // Channel numbers outside 1 to 48 answer 0.
    for (int32_t channel : {0, 49, -1})
        EXPECT_EQ(toInteger(call("rollOver", {integer(channel)})), 0) << channel;
    // An invisible sprite is passed over, so the one beneath it is found.
    stageContext().channels[7].visible = 0;
    EXPECT_EQ(toInteger(call("rollOver")), 2);
}

TEST_F(SpriteCommandsTest, RollOverInAWindowTakesThePointerRelativeToTheWindow) {
    playCommands();
    MovieWindow& window = findOrCreateWindow("panel");
    openWindow(window);
    ASSERT_TRUE(window.open);
    ASSERT_EQ(window.left, 160);
    ASSERT_EQ(window.top, 120);

    pointAt(200, 150);  // 40,30 in the window: on the knob (30,20 to 50,40)
    {
        // Commands answer for the window's context until this object goes out of scope, which is
        // why the block ends before the stage is asked again.
        ScopedCurrentContext inWindow(*window.context);
        EXPECT_EQ(toInteger(call("rollOver")), 3);
        EXPECT_EQ(toInteger(call("rollOver", {integer(3)})), 1);
    }
    EXPECT_EQ(toInteger(call("rollOver")), 7);  // the stage's own sprites under the same point

    pointAt(40, 30);  // on the knob only if the window's offset were forgotten
    // Relative to the window at 160,120 the pointer is now at -120,-90, far from the knob.
    ScopedCurrentContext inWindow(*window.context);
    EXPECT_EQ(toInteger(call("rollOver")), 0);
}

// Values are held between the two edges with both included: 200 stays 200 for channel 2, although
// rollOver no longer hits there. A channel with an empty rectangle, such as 20 or 49, turns any
// value into 0.
TEST_F(SpriteCommandsTest, ConstrainKeepsAValueToTheSpriteRect) {
    playCommands();
    struct Case {
        const char* command;
        int32_t channel, value, expected;
    };
    const Case cases[] = {
        {"constrainH", 2, 1000, 200}, {"constrainH", 2, 150, 150}, {"constrainH", 2, 50, 100},
        {"constrainH", 2, 100, 100},  {"constrainH", 2, 199, 199}, {"constrainH", 2, 200, 200},
        {"constrainV", 7, 0, 120},    {"constrainV", 7, 169, 169}, {"constrainV", 7, 170, 170},
        {"constrainV", 7, 500, 170},  {"constrainH", 20, 55, 0},   {"constrainH", 49, -5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toInteger(call(c.command, {integer(c.channel), integer(c.value)})), c.expected)
            << c.command << " " << c.channel << " " << c.value;
    }
}

TEST_F(SpriteCommandsTest, SpriteBoxStretchesTheSpriteOntoTheBox) {
    playCommands();
    struct Case {
        int32_t channel;
        Rect box;
    };
    // The box must come back exactly from spriteRect(), whatever the registration point. Boxes
    // that are empty or reach beyond the stage are taken as they are, without clipping.
    const Case cases[] = {
        {7, {10, 20, 110, 80}},  // registered at the centre: the point scales with the box
        {2, {300, 200, 400, 260}},
        {7, {0, 0, 0, 0}},
        {2, {-50, -40, 700, 500}},
    };
    for (const Case& c : cases) {
        // Lowered for each case so that the check below proves this call raised it.
        stageContext().dirty = false;
        call("spriteBox", {integer(c.channel), integer(c.box.left), integer(c.box.top), integer(c.box.right),
                           integer(c.box.bottom)});
        const SpriteChannel& sprite = stageContext().channels[size_t(c.channel)];
        const Rect rect = spriteRect(c.channel);
        EXPECT_EQ(sprite.stretch, 1);
        EXPECT_EQ(rect.left, c.box.left) << c.channel;
        EXPECT_EQ(rect.top, c.box.top) << c.channel;
        EXPECT_EQ(rect.right, c.box.right) << c.channel;
        EXPECT_EQ(rect.bottom, c.box.bottom) << c.channel;
        EXPECT_TRUE(stageContext().dirty);
    }

    // A copy, not a reference, so it keeps the positions from before the two calls that must
    // change nothing.
    const auto before = stageContext().channels;
    for (int32_t channel : {0, 49})
        call("spriteBox", {integer(channel), integer(1), integer(2), integer(3), integer(4)});
    for (size_t channel = 1; channel < before.size(); ++channel)
        EXPECT_EQ(stageContext().channels[channel].locH, before[channel].locH);
}

}  // namespace
}  // namespace tovrank::playbacktest

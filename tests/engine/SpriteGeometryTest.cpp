/*
 * Checks how spriteRect() turns a channel's location, member and stored size into a rectangle. The
 * member type decides which point of the sprite sits on the location and where the unstretched
 * size comes from; stretching uses the stored width and height instead.
 */
#include <gtest/gtest.h>

#include "engine/RenderFixture.h"
#include "engine/SpriteGeometry.h"
#include "moviefiles/Text.h"

namespace tovrank::rendertest {
namespace {

using SpriteGeometryTest = RenderTest;

struct RectCase {
    const char* name;
    int32_t member;
    int32_t locH, locV;
    int32_t stretch, width, height;
    Rect expected;
};

TEST_F(SpriteGeometryTest, RectanglesByMemberType) {
    std::vector<std::vector<uint8_t>> rows(100, std::vector<uint8_t>(100, 1));
    // Registered at 10,20, so the left edge is 300 - 10 = 290. Stretched to 200 x 50 the offset
    // becomes 20,10, which gives 280,190.
    movies.bitmap(1, rows, 8, 10, 20);
    // The centre is rounded down: half of 31 x 21 counts as 15,10, so the corner lies at 85,90.
    movies.filmLoop(2, {}, {5, 5, 36, 26});  // 31 x 21
    DecodedText& text = movies.field(3, "", 100, 20);
    // The frame adds two borders, two margins and one shadow: 100 + 2 + 4 + 3 = 109 wide and 20 +
    // 9 = 29 high.
    text.borderSize = 1;
    text.margin = 2;
    text.boxShadow = 3;
    movies.shape(4, 1);
    movies.member(5, MemberType::bitmap);  // no decodable bitmap: no file behind it
    const RectCase cases[] = {
        {"bitmap at its registration point", 1, 300, 200, 0, 0, 0, {290, 180, 390, 280}},
        {"stretched bitmap scales the registration point", 1, 300, 200, 1, 200, 50, {280, 190, 480, 240}},
        {"film loop by its centre", 2, 100, 100, 0, 0, 0, {85, 90, 116, 111}},
        {"stretched film loop", 2, 100, 100, 1, 40, 30, {80, 85, 120, 115}},
        {"field with its frame", 3, 10, 10, 0, 0, 0, {10, 10, 119, 39}},
        {"stretched field", 3, 10, 10, 1, 50, 60, {10, 10, 60, 70}},
        {"shape", 4, 10, 10, 0, 7, 8, {10, 10, 17, 18}},
        {"undecodable bitmap", 5, 10, 10, 0, 7, 8, {10, 10, 17, 18}},
        {"missing member", 30, 10, 10, 0, 7, 8, {10, 10, 17, 18}},
    };
    for (const RectCase& c : cases) {
        SpriteChannel& s = sprite(1, c.member, c.locH, c.locV);
        // Every case reuses channel 1, so all three stored values are written again.
        s.stretch = c.stretch;
        s.width = c.width;
        s.height = c.height;
        const Rect r = spriteRect(stage().stageContext, 1);
        EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}),
                  (std::array{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.name;
    }
}

TEST_F(SpriteGeometryTest, ChannelsOutsideOneToFortyEightAreEmpty) {
    movies.solidBitmap(1, 4, 4, 1);
    sprite(1, 1, 10, 10);
    for (int32_t channel : {0, 49, -1}) {
        const Rect r = spriteRect(stage().stageContext, channel);
        EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}), (std::array{0, 0, 0, 0})) << channel;
    }
    // Shows that the zeros above come from the channel number: channel 1 does have a rectangle, 10
    // + 4 = 14.
    EXPECT_EQ(spriteRect(1).right, 14);
}

}  // namespace
}  // namespace tovrank::rendertest

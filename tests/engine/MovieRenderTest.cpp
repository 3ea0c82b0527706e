// Movies written by moviekit, read by the movie decoders and composed: the renderer on real
// bitmap, film-loop and field records in both record layouts.
#include <gtest/gtest.h>

#include "engine/RenderFixture.h"
#include "support/Fixtures.h"

namespace tovrank::rendertest {
namespace {

// The score's channels as a frame entry puts them in the stage context.
void enterFirstFrame(Movie& movie) {
    MovieContext& context = stage().stageContext;
    context.movie = &movie;
    ASSERT_FALSE(movie.score.frames.empty());
    const ScoreFrame& frame = movie.score.frames.front();
    for (int32_t c = 1; c <= spriteChannelCount; ++c) {
        const ScoreChannel& source = frame.channels[size_t(c - 1)];
        SpriteChannel& channel = context.channels[size_t(c)];
        channel.spriteType = source.spriteType;
        channel.ink = source.ink;
        channel.foreColor = source.foreColor;
        channel.backColor = source.backColor;
        channel.castLib = source.castLib;
        channel.member = source.member;
        channel.locH = source.locH;
        channel.locV = source.locV;
        channel.width = source.width;
        channel.height = source.height;
        channel.stretch = source.stretch;
        channel.blend = source.blend;
    }
}

uint32_t systemColor(uint8_t index) {
    const PaletteTable& palette = systemPalette();
    return 0xFF000000 | uint32_t(palette[3u * index]) << 16 | uint32_t(palette[3u * index + 1]) << 8 |
           palette[3u * index + 2];
}

class MovieRenderTest : public RenderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MovieRenderTest, ComposesTheFirstFrame) {
    auto movie = loadMovie(generatedFixturePath(std::string("engine/render_") + GetParam() + ".dir"));
    ASSERT_TRUE(movie);
    enterFirstFrame(*movie);
    stage().currentPalette = systemPalette();
    stage().stageColor = 100;
    composeStage();
    const uint32_t background = systemColor(100);

    // Matte ring: the border white is left out, the enclosed white is drawn.
    EXPECT_EQ(pixel(10, 10), background);
    EXPECT_EQ(pixel(11, 11), systemColor(9));
    EXPECT_EQ(pixel(12, 12), 0xFFFFFFFF);
    // 1-bit bitmap in the sprite's colours.
    EXPECT_EQ(pixel(30, 10), systemColor(35));
    EXPECT_EQ(pixel(31, 10), systemColor(0));
    // Film loop, first frame; then the second.
    EXPECT_EQ(pixel(50, 10), systemColor(20));
    EXPECT_EQ(pixel(49, 10), background);
    stage().stageContext.channels[3].framesSinceMemberChange = 1;
    composeStage();
    EXPECT_EQ(pixel(51, 11), systemColor(40));
    // Field: border, green margin and background, black text.
    EXPECT_EQ(pixel(70, 10), 0xFF000000);
    EXPECT_EQ(pixel(71, 11), 0xFF00FF00);
    EXPECT_EQ(pixel(73, 15), 0xFF000000);
    EXPECT_EQ(pixel(77, 15), 0xFF00FF00);       // the text's own white is the background too
    EXPECT_EQ(pixel(70 + 26, 10), background);  // beside the box shadow
}

INSTANTIATE_TEST_SUITE_P(Layouts, MovieRenderTest, ::testing::Values("newer", "older"));

}  // namespace
}  // namespace tovrank::rendertest

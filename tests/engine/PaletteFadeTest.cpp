/*
 * Checks palette fades from the speed table to the tinted pixels. The tests set
 * session().simulatedClock by hand: startPaletteFade takes the current palette and the clock as
 * its starting point, and stepPaletteFade computes the palette from the time elapsed since then.
 * rebuildFadeFactors then expresses the current palette as multipliers against a reference
 * palette, and tintRow applies such multipliers to rows of pixels. The fade tests share the stage
 * state, which the fixture resets around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "base/Session.h"
#include "engine/EngineStartup.h"
#include "engine/EngineState.h"
#include "engine/PaletteFade.h"
#include "engine/Renderer.h"
#include "support/PseudoRandom.h"

namespace tovrank {
namespace {

class PaletteFadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetEngineLayer();
        session().headlessMode = true;
    }
    void TearDown() override { resetEngineLayer(); }

    // One value in all components lets a test look at a single entry to judge the whole palette.
    static PaletteTable filled(uint8_t value) {
        PaletteTable palette;
        palette.fill(value);
        return palette;
    }
};

TEST_F(PaletteFadeTest, SpeedTableEntriesInMilliseconds) {
    // The durations are counted in sixtieths of a second and truncated to milliseconds: 494 gives
    // 8233 and a single one gives 16. Speeds outside 1 to 30 are held to the nearest end.
    EXPECT_EQ(paletteSpeedDuration(1), 494 * 1000 / 60);
    EXPECT_EQ(paletteSpeedDuration(10), 340 * 1000 / 60);
    EXPECT_EQ(paletteSpeedDuration(15), 254 * 1000 / 60);
    EXPECT_EQ(paletteSpeedDuration(30), 16);
    EXPECT_EQ(paletteSpeedDuration(0), paletteSpeedDuration(1));
    EXPECT_EQ(paletteSpeedDuration(99), paletteSpeedDuration(30));
}

TEST_F(PaletteFadeTest, ArgbPaletteIsRebuiltAtEveryComposition) {
    // Each palette entry takes three bytes, red, green and blue, so bytes 3 to 5 are entry 1. The
    // composed value adds a full alpha in the top byte.
    stage().currentPalette[3] = 0x12;
    stage().currentPalette[4] = 0x34;
    stage().currentPalette[5] = 0x56;
    composeStage();
    EXPECT_EQ(stage().argbPalette[1], 0xFF123456u);
    EXPECT_EQ(stage().argbPalette[0], 0xFF000000u);
}

TEST_F(PaletteFadeTest, AFadeStepsLinearlyByTheClockAndEnds) {
    stage().currentPalette = filled(200);
    session().simulatedClock = 10000;
    startPaletteFade(filled(100), 1000);
    EXPECT_TRUE(stage().paletteFade.active);

    session().simulatedClock = 10250;  // a quarter: 200 - 25
    stepPaletteFade();
    EXPECT_EQ(stage().currentPalette[0], 175);
    EXPECT_TRUE(stage().stageContext.dirty);

    session().simulatedClock = 10999;
    stepPaletteFade();
    EXPECT_EQ(stage().currentPalette[0], 100);  // 100.1 truncated
    // The palette already shows the target values, but the fade ends by the clock, not by
    // comparing colours.
    EXPECT_TRUE(stage().paletteFade.active);

    session().simulatedClock = 11000;
    stepPaletteFade();
    EXPECT_EQ(stage().currentPalette, filled(100));
    EXPECT_FALSE(stage().paletteFade.active);

    // Cleared by hand, so that a step without a fade can be seen to leave it alone.
    stage().stageContext.dirty = false;
    stepPaletteFade();  // nothing runs: nothing changes
    EXPECT_FALSE(stage().stageContext.dirty);
}

TEST_F(PaletteFadeTest, UpwardFadesTruncateTowardZero) {
    stage().currentPalette = filled(0);
    session().simulatedClock = 0;
    startPaletteFade(filled(255), 1000);
    session().simulatedClock = 499;  // 255 x 0.499 = 127.2
    stepPaletteFade();
    EXPECT_EQ(stage().currentPalette[0], 127);
}

TEST_F(PaletteFadeTest, AZeroDurationOrAnImmediateChangeTakesEffectAtOnce) {
    stage().currentPalette = filled(10);
    startPaletteFade(filled(90), 0);
    stepPaletteFade();
    EXPECT_EQ(stage().currentPalette, filled(90));
    EXPECT_FALSE(stage().paletteFade.active);

    startPaletteFade(filled(50), 1000);
    // This must also end the running fade, or its next step would overwrite the 70 with a value on
    // the way to 50.
    setPaletteAtOnce(filled(70));
    EXPECT_EQ(stage().currentPalette, filled(70));
    EXPECT_FALSE(stage().paletteFade.active);
}

TEST_F(PaletteFadeTest, FadeFactorsCompareTheCurrentPaletteWithTheReference) {
    StageState& state = stage();
    rebuildFadeFactors();
    EXPECT_FALSE(state.fadeRunning);

    // A fade to one colour (black): the reference is where the fade started.
    state.paletteFade.active = true;
    state.paletteFade.source = filled(200);
    state.paletteFade.source[3] = 0;  // entry 1, red: a zero reference gives factor 1
    state.paletteFade.target = filled(0);
    state.currentPalette = filled(100);
    rebuildFadeFactors();
    EXPECT_TRUE(state.fadeRunning);
    // The factor is current times 256 divided by reference: 100 * 256 / 200 = 128, which is one
    // half.
    EXPECT_EQ(state.fadeFactors[0][0], 128);
    EXPECT_EQ(state.fadeFactors[1][0], 256);
    EXPECT_EQ(state.fadeFactors[1][1], 128);

    // A fade to a real palette: the reference is the target; factors stop at 4.
    state.paletteFade.target = filled(20);
    // A single differing byte makes this a real palette; with all entries alike it would count as
    // a fade to one colour and the source would be the reference.
    state.paletteFade.target[0] = 10;
    rebuildFadeFactors();
    // Unlimited, these would be 100 * 256 / 10 = 2560 and 100 * 256 / 20 = 1280; both are held to
    // 1024.
    EXPECT_EQ(state.fadeFactors[0][0], 1024);
    EXPECT_EQ(state.fadeFactors[0][1], 1024);
    state.paletteFade.target = filled(200);
    state.paletteFade.target[5] = 201;
    rebuildFadeFactors();
    EXPECT_EQ(state.fadeFactors[0][0], 128);
    EXPECT_EQ(state.fadeFactors[1][2], 100 * 256 / 201);
}

// Tinted rows give every component times its factor in 8.8 fixed point, kept to 255, and keep the
// alpha; over rows with a tail after the four-pixel steps and factors up to the fade's limit and beyond.
TEST(TintRow, MultipliesEachComponentByItsFactor) {
    testing::PseudoRandom random(99);
    auto next = [&] { return random.next(); };
    // Five steps of four pixels leave a tail of three.
    constexpr int32_t count = 23;
    for (const uint32_t factorLimit : {256u, 1024u, 0x7FFFu}) {
        uint32_t colors[count], tinted[count];
        uint64_t lanes[count];
        std::array<uint16_t, 3> factors[count];
        for (int32_t i = 0; i < count; ++i) {
            // The shift leaves the low byte zero, so a second draw fills it.
            colors[i] = next() << 8 | next() % 256;
            for (uint16_t& factor : factors[i])
                factor = uint16_t(next() % (factorLimit + 1));
            lanes[i] = fadeLanes(factors[i]);
        }
        tintRow(tinted, colors, lanes, count);
        for (int32_t i = 0; i < count; ++i) {
            uint32_t expected = colors[i] & 0xFF000000;
            for (const uint32_t component : {0u, 1u, 2u}) {
                const uint32_t shift = 16 - 8 * component;  // red, green, blue
                // With factor 1024 a component of 200 gives 800 and is held to 255. Even 255 *
                // 0x7FFF fits in 32 bits, so the reference sum cannot overflow.
                expected |= std::min((colors[i] >> shift & 0xFF) * factors[i][component] / 256, 255u)
                            << shift;
            }
            ASSERT_EQ(tinted[i], expected) << "limit " << factorLimit << " pixel " << i;
        }
    }
}

}  // namespace
}  // namespace tovrank

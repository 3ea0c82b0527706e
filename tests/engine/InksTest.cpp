/*
 * Checks the ink arithmetic in steps that lean on each other. blendInk, for one pixel, is held
 * against numbers worked out by hand; inkRow is held against blendInk; and sourcedInkRow, which
 * stretches and masks the source as it draws, is held against inkRow or copyRow on a row prepared
 * beforehand. An error in blendInk would also enter the expectations of the random row test, so
 * the table of fixed cases is what ties the results to real values.
 */
#include <gtest/gtest.h>

#include "engine/Inks.h"
#include "support/PseudoRandom.h"

namespace tovrank {
namespace {

// Gives an opaque colour. Components must be 0 to 255, since a larger one would spill into its
// neighbour.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return 0xFF000000 | r << 16 | g << 8 | b;
}

struct InkCase {
    const char* name;
    int32_t ink;
    int32_t blend;  // K
    uint32_t dst, src, expected;
};

TEST(Inks, CombineEachComponent) {
    // Blending gives dst + (src - dst) * K / 100: at K 25 red is 100 + 100 * 25 / 100 = 125 and
    // blue 200 - 50 = 150. The wrapping inks work modulo 256 within a component: 200 + 100 gives
    // 44 and 100 - 200 gives 156, with no carry into the next one.
    const InkCase cases[] = {
        {"copy writes the source", Ink::copy, 100, rgb(1, 2, 3), rgb(200, 100, 50), rgb(200, 100, 50)},
        {"XOR", Ink::reverse, 100, rgb(0xF0, 0x0F, 0xFF), rgb(0xFF, 0xFF, 0x0F), rgb(0x0F, 0xF0, 0xF0)},
        {"ghost is XOR as well", Ink::ghost, 100, rgb(0xF0, 0, 0), rgb(0x0F, 0, 0), rgb(0xFF, 0, 0)},
        {"blend 100 is copy", Ink::blend, 100, rgb(10, 20, 30), rgb(200, 100, 50), rgb(200, 100, 50)},
        {"blend 50 of 255 over 0 truncates", Ink::blend, 50, rgb(0, 0, 0), rgb(255, 255, 255),
         rgb(127, 127, 127)},
        {"blend 25", Ink::blend, 25, rgb(100, 0, 200), rgb(200, 100, 0), rgb(125, 25, 150)},
        {"add pin caps at 255", Ink::addPin, 100, rgb(200, 10, 0), rgb(100, 20, 0), rgb(255, 30, 0)},
        {"add wraps", Ink::add, 100, rgb(200, 10, 0), rgb(100, 20, 0), rgb(44, 30, 0)},
        {"subtract pin stops at 0", Ink::subtractPin, 100, rgb(100, 50, 9), rgb(200, 20, 9), rgb(0, 30, 0)},
        {"lightest", Ink::lightest, 100, rgb(100, 50, 9), rgb(200, 20, 9), rgb(200, 50, 9)},
        {"subtract wraps", Ink::subtract, 100, rgb(100, 50, 9), rgb(200, 20, 9), rgb(156, 30, 0)},
        {"darkest", Ink::darkest, 100, rgb(100, 50, 9), rgb(200, 20, 9), rgb(100, 20, 9)},
        {"an ink without a rule copies", 17, 100, rgb(100, 50, 9), rgb(200, 20, 9), rgb(200, 20, 9)},
        {"an ink out of range copies", 400, 100, rgb(100, 50, 9), rgb(200, 20, 9), rgb(200, 20, 9)},
        {"the result is opaque", Ink::add, 100, 0x00000000, 0x00010203, rgb(1, 2, 3)},
    };
    for (const InkCase& c : cases) {
        EXPECT_EQ(blendInk(c.dst, c.src, c.ink, c.blend), c.expected) << c.name;
        // The row form gives the same for every ink.
        uint32_t dst = c.dst;
        // In a row the value 0 means a hole. With the alpha set, black becomes 0xFF000000 and is
        // drawn.
        const uint32_t src = c.src | 0xFF000000;
        inkRow(c.ink)(&dst, &src, 1, c.blend);
        EXPECT_EQ(dst, c.expected) << c.name << " (row)";
    }
}

TEST(Inks, ARowLeavesOutSourcePixelsOfZero) {
    // Lightest would not suit the last check: the larger of 20 and 9 is 20, which looks the same
    // as an untouched pixel.
    for (int32_t ink : {Ink::copy, Ink::reverse, Ink::blend, Ink::addPin, Ink::darkest}) {
        uint32_t dst[3] = {rgb(1, 1, 1), rgb(20, 20, 20), rgb(3, 3, 3)};
        const uint32_t src[3] = {0, rgb(9, 9, 9), 0};
        inkRow(ink)(dst, src, 3, 100);
        EXPECT_EQ(dst[0], rgb(1, 1, 1)) << ink;
        EXPECT_EQ(dst[2], rgb(3, 3, 3)) << ink;
        EXPECT_NE(dst[1], rgb(20, 20, 20)) << ink;
    }
}

TEST(Inks, WholeRowsAgreeWithThePixelRules) {
    // Rows long enough for the four-pixel steps and an odd tail, over every ink and some K.
    testing::PseudoRandom random(12345);
    // The seed is fixed, so a failure comes back with the same pixels on the next run.
    auto next = [&] { return random.next(); };
    for (int32_t ink = 0; ink < 64; ++ink) {
        for (int32_t k : {0, 1, 37, 50, 99, 100}) {
            // 19 is four steps of four pixels and a tail of three.
            uint32_t src[19], dst[19], expected[19];
            for (int i = 0; i < 19; ++i) {
                src[i] = next() % 5 == 0 ? 0 : 0xFF000000 | next();
                dst[i] = 0xFF000000 | next();
                // Worked out before the row is drawn, because inkRow overwrites dst. A hole keeps
                // the old pixel.
                expected[i] = src[i] ? blendInk(dst[i], src[i], ink, k) : dst[i];
            }
            inkRow(ink)(dst, src, 19, k);
            for (int i = 0; i < 19; ++i)
                ASSERT_EQ(dst[i], expected[i]) << "ink " << ink << " K " << k << " pixel " << i;
        }
    }
}

// Rows read straight from the pictures give what gathering the source row first and drawing it with
// inkRow (or copyRow) gives: every ink, factor, phase and length, with and without a replacement row.
TEST(Inks, SourcedRowsAgreeWithGatheredRows) {
    testing::PseudoRandom random(777);
    auto next = [&] { return random.next(); };
    constexpr int32_t maxCount = 41;
    for (int32_t ink = 0; ink < 64; ++ink) {
        for (const bool copies : {false, true}) {
            // Plain copying can stand in for an ink only where that ink writes the source
            // unchanged.
            if (copies && !inkWritesSource(ink)) continue;
            for (int32_t factor = 1; factor <= InkSource::maxFactor; ++factor) {
                // The phase says how many copies of the first colour are already behind the start
                // of the row, so it stays below the factor.
                for (int32_t phase = 0; phase < factor; ++phase) {
                    for (const int32_t count : {0, 1, 3, 8, 17, maxCount}) {
                        for (const bool replaced : {false, true}) {
                            const int32_t k = int32_t(next() % 101);
                            uint32_t colors[maxCount], replacement[maxCount], dst[maxCount],
                                expected[maxCount], gathered[maxCount];
                            for (int32_t i = 0; i < maxCount; ++i) {
                                // With copies no colour is 0, but the gathered row can still get a
                                // 0 from a replacement pixel below the threshold.
                                colors[i] = next() % 4 == 0 && !copies ? 0 : 0xFF000000 | next();
                                // Alphas on both sides of the threshold.
                                replacement[i] = uint32_t(next() % 4 == 0 ? 0x7F : 0x80 + next() % 0x80)
                                                     << 24 |
                                                 (next() & 0xFFFFFF);
                                dst[i] = expected[i] = 0xFF000000 | next();
                            }
                            for (int32_t i = 0; i < count; ++i) {
                                // With factor 3 and phase 2, pixel 0 takes colour 0 and pixels 1
                                // to 3 take colour 1.
                                const uint32_t color = colors[(phase + i) / factor];
                                const bool kept = color != 0 && replacement[i] >> 24 >=
                                                                    InkSource::replacementAlphaThreshold;
                                // A replacement pixel is drawn, made opaque, where the colour is
                                // not 0 and its own alpha reaches the threshold. Elsewhere it
                                // leaves a hole.
                                gathered[i] = !replaced ? color : kept ? 0xFF000000 | replacement[i] : 0;
                            }
                            (copies ? copyRow : inkRow(ink))(expected, gathered, count, k);
                            const InkSource source{colors, factor, phase, replaced ? replacement : nullptr};
                            // The row function is chosen by factor and by the presence of a
                            // replacement, so both must match what the source holds.
                            sourcedInkRow(ink, copies, factor, replaced)(dst, source, count, k);
                            // Compares the full 41 pixels, not just count, so a write past the end
                            // of a shorter row shows up. With count 0 nothing may change.
                            for (int32_t i = 0; i < maxCount; ++i)
                                ASSERT_EQ(dst[i], expected[i])
                                    << "ink " << ink << " copies " << copies << " factor " << factor
                                    << " phase " << phase << " count " << count << " replaced " << replaced
                                    << " K " << k << " pixel " << i;
                        }
                    }
                }
            }
        }
    }
}

TEST(Inks, BlendPercentOfTheSpriteField) {
    // A field of 0 stands for full strength, not for an invisible sprite.
    EXPECT_EQ(blendPercent(0), 100);
    EXPECT_EQ(blendPercent(50), 50);
    EXPECT_EQ(blendPercent(255), 100);  // a blend above 100 would push components out of range
    EXPECT_EQ(blendPercent(-5), 0);
    // blendInk limits K itself too. Unlimited, 255 * 300 / 100 would give 765, far beyond one
    // component.
    EXPECT_EQ(blendInk(rgb(0, 0, 0), rgb(255, 255, 255), Ink::blend, 300), rgb(255, 255, 255));
}

TEST(Inks, WhichInksWriteTheSourceAndLeaveBackgroundsOut) {
    // 63 belongs here because an ink without a rule of its own copies the source.
    for (int32_t ink : {0, 1, 8, 9, 36, 4, 63})
        EXPECT_TRUE(inkWritesSource(ink)) << ink;
    for (int32_t ink : {2, 3, 32, 33, 34, 35, 37, 38, 39})
        EXPECT_FALSE(inkWritesSource(ink)) << ink;
    // The three inks that leave the background out are also in the first list above: they write
    // the source unchanged where they draw.
    for (int32_t ink = 0; ink < 64; ++ink)
        EXPECT_EQ(inkSkipsBackground(ink), ink == 1 || ink == 8 || ink == 36) << ink;
}

}  // namespace
}  // namespace tovrank

#include "shell/CursorImage.h"

#include <gtest/gtest.h>

#include "moviefiles/Bitmap.h"

namespace tovrank {
namespace {

constexpr uint32_t B = 0xFF000000u, W = 0xFFFFFFFFu, T = 0;

DecodedBitmap bitmap(int32_t width, int32_t height, std::vector<uint8_t> pixels, int32_t regX = 0,
                     int32_t regY = 0) {
    DecodedBitmap result;
    result.width = width;
    result.height = height;
    result.pixels = std::move(pixels);
    result.regX = regX;
    result.regY = regY;
    return result;
}

TEST(CursorImageTest, WithoutMaskOnlyBlackPixelsShow) {
    const DecodedBitmap cursor = bitmap(2, 2, {1, 0, 0, 1}, 1, 0);
    const std::optional<CursorImage> image = buildCursorImage(&cursor, nullptr, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->hotX, 1);
    EXPECT_EQ(image->hotY, 0);
    EXPECT_EQ(image->pixels, (std::vector<uint32_t>{B, T, T, B}));
}

TEST(CursorImageTest, MaskDecidesWhatShowsAndMissingMaskPixelsAreTransparent) {
    const DecodedBitmap cursor = bitmap(3, 2, {1, 0, 0, 1, 0, 1});
    const DecodedBitmap mask = bitmap(2, 2, {1, 1, 0, 1});  // narrower than the cursor
    const std::optional<CursorImage> image = buildCursorImage(&cursor, &mask, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, (std::vector<uint32_t>{B, W, T, T, W, T}));
}

TEST(CursorImageTest, ScaleEnlargesPixelsAndHotSpot) {
    const DecodedBitmap cursor = bitmap(2, 1, {1, 0}, 1, 1);
    const std::optional<CursorImage> image = buildCursorImage(&cursor, nullptr, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->hotX, 2);
    EXPECT_EQ(image->hotY, 2);
    EXPECT_EQ(image->pixels, (std::vector<uint32_t>{B, B, T, T, B, B, T, T}));
}

TEST(CursorImageTest, SizeIsCappedAt256) {
    const DecodedBitmap cursor = bitmap(100, 40, std::vector<uint8_t>(4000, 1));
    const std::optional<CursorImage> image = buildCursorImage(&cursor, nullptr, 4);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 160);
    EXPECT_EQ(image->pixels.size(), 256u * 160u);
}

TEST(CursorImageTest, MissingOrEmptyCursorBitmapFails) {
    const DecodedBitmap empty;
    const DecodedBitmap shortPixels = bitmap(4, 4, {1, 1});
    EXPECT_FALSE(buildCursorImage(nullptr, nullptr, 1));
    EXPECT_FALSE(buildCursorImage(&empty, nullptr, 1));
    EXPECT_FALSE(buildCursorImage(&shortPixels, nullptr, 1));
}

TEST(CursorImageTest, ScaleFollowsShownStageWidth) {
    const std::pair<int32_t, int32_t> cases[] = {{320, 1},  {640, 1},  {959, 1},   {960, 2},
                                                 {1280, 2}, {1600, 3}, {10000, 8}, {0, 1}};
    for (const auto& [width, scale] : cases)
        EXPECT_EQ(cursorScaleFor(width), scale) << width;
}

TEST(CursorImageTest, CursorValuesSelectTheCursor) {
    EXPECT_EQ(cursorRequestOf(LingoValue()).kind, CursorKind::arrow);
    EXPECT_EQ(cursorRequestOf(LingoValue::integer(0)).kind, CursorKind::arrow);
    EXPECT_EQ(cursorRequestOf(LingoValue::integer(4)).kind, CursorKind::wait);
    EXPECT_EQ(cursorRequestOf(LingoValue::integer(200)).kind, CursorKind::hidden);
    EXPECT_EQ(cursorRequestOf(LingoValue::newList(ValueKind::List)).kind, CursorKind::arrow);

    LingoValue bitmapOnly = LingoValue::newList(ValueKind::List);
    bitmapOnly.append(LingoValue::integer(12));
    const CursorRequest single = cursorRequestOf(bitmapOnly);
    EXPECT_EQ(single.kind, CursorKind::custom);
    EXPECT_EQ(single.cursorMember, 12);
    EXPECT_FALSE(single.hasMask);

    LingoValue withMask = LingoValue::newList(ValueKind::List);
    withMask.append(LingoValue::integer(0x10003));
    withMask.append(LingoValue::integer(4));
    const CursorRequest masked = cursorRequestOf(withMask);
    EXPECT_EQ(masked.kind, CursorKind::custom);
    EXPECT_EQ(masked.cursorMember, 0x10003);
    EXPECT_TRUE(masked.hasMask);
    EXPECT_EQ(masked.maskMember, 4);
    EXPECT_EQ(cursorCacheKey(masked), 0x00030004u);
}

TEST(CursorImageTest, CacheFindsByKeyScaleAndMovieAndEmptiesWhenFull) {
    CursorCache cache;
    const auto* movieA = reinterpret_cast<const Movie*>(0x1000);
    const auto* movieB = reinterpret_cast<const Movie*>(0x2000);
    EXPECT_TRUE(addCachedCursor(cache, CachedCursor{7, 1, movieA, 101}).empty());
    EXPECT_EQ(findCachedCursor(cache, 7, 1, movieA), 101u);
    EXPECT_EQ(findCachedCursor(cache, 7, 2, movieA), 0u);
    EXPECT_EQ(findCachedCursor(cache, 7, 1, movieB), 0u);
    EXPECT_EQ(findCachedCursor(cache, 8, 1, movieA), 0u);

    for (uint32_t key = 1; key < CursorCache::capacity; ++key)
        EXPECT_TRUE(addCachedCursor(cache, CachedCursor{100 + key, 1, movieA, 200 + key}).empty());
    ASSERT_EQ(cache.entries.size(), CursorCache::capacity);
    const std::vector<platform::CursorHandle> released =
        addCachedCursor(cache, CachedCursor{9, 1, movieB, 999});
    EXPECT_EQ(released.size(), CursorCache::capacity);
    EXPECT_EQ(released.front(), 101u);
    ASSERT_EQ(cache.entries.size(), 1u);
    EXPECT_EQ(findCachedCursor(cache, 7, 1, movieA), 0u);
    EXPECT_EQ(findCachedCursor(cache, 9, 1, movieB), 999u);
}

}  // namespace
}  // namespace tovrank

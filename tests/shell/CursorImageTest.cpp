/*
 * Follows a cursor from its Lingo value to a handle. `cursorRequestOf` turns the value into a kind
 * and member numbers, `buildCursorImage` joins a bitmap and its mask into scaled 32-bit pixels,
 * and `memberCursorHandle` looks in the cache first and has a cursor made only when none is
 * stored. Small bitmaps made by hand and invented handles stand in for real ones, so neither a
 * window nor a movie on disk is needed.
 */
#include "shell/CursorImage.h"

#include <gtest/gtest.h>

#include "moviefiles/Bitmap.h"
#include "moviefiles/Movie.h"

namespace tovrank {
namespace {

// Opaque black, opaque white and fully transparent, with the alpha in the highest byte.
constexpr uint32_t B = 0xFF000000u, W = 0xFFFFFFFFu, T = 0;

// Pixels are one byte each, row after row, with 1 for black. Their number is not compared with the
// size, which lets a test below make a bitmap with too few.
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
    // The first row, 1 0 0 under mask 1 1, gives black, white and, beyond the mask, transparent.
    // In the second row the mask's 0 hides a black pixel, and the last black one falls outside the
    // mask.
    EXPECT_EQ(image->pixels, (std::vector<uint32_t>{B, W, T, T, W, T}));
}

TEST(CursorImageTest, ScaleEnlargesPixelsAndHotSpot) {
    const DecodedBitmap cursor = bitmap(2, 1, {1, 0}, 1, 1);
    const std::optional<CursorImage> image = buildCursorImage(&cursor, nullptr, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->hotX, 2);
    // The hot spot is multiplied but not kept inside the image: (1, 1) becomes (2, 2), while the
    // rows are 0 and 1.
    EXPECT_EQ(image->hotY, 2);
    EXPECT_EQ(image->pixels, (std::vector<uint32_t>{B, B, T, T, B, B, T, T}));
}

TEST(CursorImageTest, SizeIsCappedAt256) {
    const DecodedBitmap cursor = bitmap(100, 40, std::vector<uint8_t>(4000, 1));
    const std::optional<CursorImage> image = buildCursorImage(&cursor, nullptr, 4);
    ASSERT_TRUE(image);
    // Each side is capped by itself, so the proportions may change: 100 × 4 = 400 is cut to 256,
    // and 40 × 4 = 160 stays.
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 160);
    EXPECT_EQ(image->pixels.size(), 256u * 160u);
}

TEST(CursorImageTest, MissingOrEmptyCursorBitmapFails) {
    const DecodedBitmap empty;
    // Sixteen pixels are needed and two are there: such a bitmap must be refused, not read past
    // its end.
    const DecodedBitmap shortPixels = bitmap(4, 4, {1, 1});
    EXPECT_FALSE(buildCursorImage(nullptr, nullptr, 1));
    EXPECT_FALSE(buildCursorImage(&empty, nullptr, 1));
    EXPECT_FALSE(buildCursorImage(&shortPixels, nullptr, 1));
}

TEST(CursorImageTest, ScaleFollowsShownStageWidth) {
    // The results fit the width divided by 640 and rounded, kept from 1 to 8: 959 gives 1, 960 is
    // exactly 1.5 and gives 2, 1600 is 2.5 and gives 3, and 10000 stops at 8.
    const std::pair<int32_t, int32_t> cases[] = {{320, 1},  {640, 1},  {959, 1},   {960, 2},
                                                 {1280, 2}, {1600, 3}, {10000, 8}, {0, 1}};
    for (const auto& [width, scale] : cases)
        EXPECT_EQ(cursorScaleFor(width), scale) << width;
}

TEST(CursorImageTest, CursorValuesSelectTheCursor) {
    EXPECT_EQ(cursorRequestOf(LingoValue()).kind, CursorKind::Arrow);
    EXPECT_EQ(cursorRequestOf(LingoValue::integer(0)).kind, CursorKind::Arrow);
    EXPECT_EQ(cursorRequestOf(LingoValue::integer(4)).kind, CursorKind::Wait);
    EXPECT_EQ(cursorRequestOf(LingoValue::integer(200)).kind, CursorKind::Hidden);
    EXPECT_EQ(cursorRequestOf(LingoValue::newList(ValueKind::List)).kind, CursorKind::Arrow);

    LingoValue bitmapOnly = LingoValue::newList(ValueKind::List);
    bitmapOnly.append(LingoValue::integer(12));
    const CursorRequest single = cursorRequestOf(bitmapOnly);
    EXPECT_EQ(single.kind, CursorKind::Custom);
    EXPECT_EQ(single.cursorMember, 12);
    EXPECT_FALSE(single.hasMask);

    LingoValue withMask = LingoValue::newList(ValueKind::List);
    // A member number with 1 in its upper half; the request passes it on whole, without splitting
    // off the library.
    withMask.append(LingoValue::integer(0x10003));
    withMask.append(LingoValue::integer(4));
    const CursorRequest masked = cursorRequestOf(withMask);
    EXPECT_EQ(masked.kind, CursorKind::Custom);
    EXPECT_EQ(masked.cursorMember, 0x10003);
    EXPECT_TRUE(masked.hasMask);
    EXPECT_EQ(masked.maskMember, 4);
    EXPECT_EQ(cursorCacheKey(masked), (CursorKey{0x10003, 4}));
}

TEST(CursorImageTest, CacheFindsByKeyScaleAndMovieAndEmptiesWhenFull) {
    CursorCache cache;
    // The cache only compares movies by address, so invented pointers will do as long as nothing
    // reads through them.
    const auto* movieA = reinterpret_cast<const Movie*>(0x1000);
    const auto* movieB = reinterpret_cast<const Movie*>(0x2000);
    // The call returns the handles that the cache let go, for the caller to destroy; while there
    // is room there are none.
    EXPECT_TRUE(addCachedCursor(cache, CachedCursor{{7, 0}, 1, movieA, 101}).empty());
    EXPECT_EQ(findCachedCursor(cache, {7, 0}, 1, movieA), 101u);
    EXPECT_EQ(findCachedCursor(cache, {7, 0}, 2, movieA), 0u);
    EXPECT_EQ(findCachedCursor(cache, {7, 0}, 1, movieB), 0u);
    EXPECT_EQ(findCachedCursor(cache, {8, 0}, 1, movieA), 0u);

    // Starts at 1 because one entry is already in, so the loop ends with the cache exactly full.
    for (int32_t key = 1; key < int32_t(CursorCache::capacity); ++key)
        EXPECT_TRUE(
            addCachedCursor(cache, CachedCursor{{100 + key, 0}, 1, movieA, platform::CursorHandle(200 + key)})
                .empty());
    ASSERT_EQ(cache.entries.size(), CursorCache::capacity);
    const std::vector<platform::CursorHandle> released =
        addCachedCursor(cache, CachedCursor{{9, 0}, 1, movieB, 999});
    // A full cache is emptied as a whole and not by its oldest entry alone. The handles come back
    // in the order they were added, 101 first, and the new cursor is left as the only entry.
    EXPECT_EQ(released.size(), CursorCache::capacity);
    EXPECT_EQ(released.front(), 101u);
    ASSERT_EQ(cache.entries.size(), 1u);
    EXPECT_EQ(findCachedCursor(cache, {7, 0}, 1, movieA), 0u);
    EXPECT_EQ(findCachedCursor(cache, {9, 0}, 1, movieB), 999u);
}

// Member 3 of the first library is a vertical bar, member 3 of the second a horizontal one.
std::unique_ptr<Movie> movieWithTwoCursorLibraries() {
    auto movie = std::make_unique<Movie>();
    const std::vector<uint8_t> shapes[] = {{1, 0, 1, 0}, {1, 1, 0, 0}};
    for (const std::vector<uint8_t>& pixels : shapes) {
        auto castLib = std::make_unique<CastLib>();
        // Counted before the library is added, so the two get numbers 1 and 2.
        castLib->libNumber = movie->castLibCount() + 1;
        castLib->members.resize(3);
        // Members count from 1, so number 3 is at index 2. Its decoded bitmap is put in place
        // directly, so there is no bitmap data to decode.
        CastMember& member = castLib->members[2];
        member.type = MemberType::bitmap;
        member.bitmapCache = std::make_unique<DecodedBitmap>(bitmap(2, 2, pixels));
        movie->castLibs.push_back(std::move(castLib));
    }
    return movie;
}

CursorRequest customCursor(int32_t reference) {
    LingoValue list = LingoValue::newList(ValueKind::List);
    list.append(LingoValue::integer(reference));
    return cursorRequestOf(list);
}

TEST(CursorImageTest, TheSameMemberNumberInTwoLibrariesGivesTwoCursors) {
    const std::unique_ptr<Movie> movie = movieWithTwoCursorLibraries();
    CursorCache cache;
    std::vector<std::vector<uint32_t>> made;
    const auto create = [&](const CursorImage& image) {
        made.push_back(image.pixels);
        // The handles are 1 and 2, not 0, because 0 is the cache's answer for a cursor it does not
        // have.
        return platform::CursorHandle(made.size());
    };
    const auto destroy = [](platform::CursorHandle) { FAIL() << "nothing should be destroyed"; };

    const platform::CursorHandle first =
        memberCursorHandle(cache, customCursor(3), *movie, 1, create, destroy);
    // The upper 16 bits choose the library: 1 << 16 | 3 is member 3 of the second, a plain 3 is
    // member 3 of the first. A cache key without those bits would return the first cursor here.
    const platform::CursorHandle second =
        memberCursorHandle(cache, customCursor(1 << 16 | 3), *movie, 1, create, destroy);
    EXPECT_NE(first, second);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0], (std::vector<uint32_t>{B, T, B, T}));
    EXPECT_EQ(made[1], (std::vector<uint32_t>{B, B, T, T}));
    // Asked again, each library's cursor comes from the cache.
    EXPECT_EQ(memberCursorHandle(cache, customCursor(3), *movie, 1, create, destroy), first);
    EXPECT_EQ(memberCursorHandle(cache, customCursor(1 << 16 | 3), *movie, 1, create, destroy), second);
    EXPECT_EQ(made.size(), 2u);

    // Takes the movie's entries out of the cache and returns their handles, so that the caller can
    // still destroy the cursors.
    const std::vector<platform::CursorHandle> forgotten = forgetMovieCursors(cache, movie.get());
    EXPECT_EQ(forgotten, (std::vector<platform::CursorHandle>{first, second}));
    EXPECT_TRUE(cache.entries.empty());
}

}  // namespace
}  // namespace tovrank

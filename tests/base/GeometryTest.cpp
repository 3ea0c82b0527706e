/*
 * Checks rectangle arithmetic and image views with small fixed numbers. Rectangles hold their left
 * and top edges but not the right and bottom ones, so width is right minus left and neighbours
 * that touch share no pixel. Views point into pixels owned by a vector or a picture, and their
 * stride counts pixels, not bytes.
 */
#include "base/Geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/Image.h"

namespace tovrank {
namespace {

TEST(Rect, IntersectionKeepsTheCommonPixelsAndIsEmptyWithoutAny) {
    struct Case {
        const char* what;
        Rect a, b, expected;
    };
    // The common part takes the larger left and top and the smaller right and bottom: for the
    // overlapping corner that is 50, 60, 100, 100. Without common pixels the result must be
    // exactly Rect{}, so touching edges may not give {10, 0, 10, 10}.
    const Case cases[] = {
        {"inside", {0, 0, 640, 480}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"overlapping corner", {0, 0, 100, 100}, {50, 60, 150, 160}, {50, 60, 100, 100}},
        {"negative coordinates", {-50, -40, 20, 10}, {0, 0, 640, 480}, {0, 0, 20, 10}},
        {"both negative", {-50, -40, -10, -5}, {-30, -60, -20, -20}, {-30, -40, -20, -20}},
        {"touching edges share nothing", {0, 0, 10, 10}, {10, 0, 20, 10}, {}},
        {"apart", {0, 0, 10, 10}, {20, 20, 30, 30}, {}},
        {"empty operand", {5, 5, 5, 50}, {0, 0, 640, 480}, {}},
        {"inverted operand", {30, 30, 10, 10}, {0, 0, 640, 480}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.intersection(c.b), c.expected);
        // Swapping the operands must not change the result.
        EXPECT_EQ(c.b.intersection(c.a), c.expected);
        EXPECT_EQ(c.a.intersection(c.b).empty(), c.expected == Rect{});
    }
}

TEST(Rect, ContainsTheLeftAndTopEdgesButNotTheRightAndBottom) {
    struct Case {
        Point point;
        bool inside;
    };
    const Rect r{-10, 20, 30, 60};
    // The rectangle covers x from -10 to 29 and y from 20 to 59, and the points lie on or just
    // past those limits.
    const Case cases[] = {
        {{-10, 20}, true},  {{29, 59}, true}, {{0, 40}, true},   {{30, 40}, false}, {{0, 60}, false},
        {{-11, 40}, false}, {{0, 19}, false}, {{30, 60}, false}, {{29, 20}, true},  {{-10, 59}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(r.contains(c.point), c.inside);
        EXPECT_EQ(r.contains(c.point.x, c.point.y), c.inside);
    }
    EXPECT_FALSE((Rect{5, 5, 5, 5}.contains(5, 5)));
    // An inverted rectangle holds nothing, even a point between its swapped edges.
    EXPECT_FALSE((Rect{10, 10, 0, 0}.contains(5, 5)));
}

TEST(Rect, SizesOffsetsAndEmptiness) {
    // A constexpr value lets the static_asserts below fail the build instead of the run. The right
    // edge is -5 + 20 = 15 and the bottom 10 + 30 = 40.
    constexpr Rect r = Rect::fromSize(-5, 10, 20, 30);
    static_assert(r == Rect{-5, 10, 15, 40});
    static_assert(r.width() == 20 && r.height() == 30);
    static_assert(r.size() == Size{20, 30} && r.origin() == Point{-5, 10});
    static_assert(Rect::at(Point{-5, 10}, Size{20, 30}) == r);
    static_assert(r.offset(5, -10) == Rect{0, 0, 20, 30});
    static_assert(!r.empty());
    static_assert(Rect{}.empty() && Rect{0, 0, 0, 5}.empty() && Rect{0, 0, 5, 0}.empty());
    static_assert(Rect{0, 0, -5, 5}.empty() && Rect{3, 3, 4, 4}.width() == 1);
    static_assert(Size{}.empty() && Size{0, 4}.empty() && Size{-1, 4}.empty() && !Size{1, 1}.empty());
}

TEST(ImageView, RowsFollowTheStrideAndAPictureGivesItsView) {
    std::vector<uint32_t> buffer(5 * 3);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = uint32_t(i);
    // The view skips the first column of a buffer 5 wide and shows 3 of its columns. Each value
    // equals its index, so row 2, column 2 must read 1 + 2 * 5 + 2 = 13.
    const ImageView part(buffer.data() + 1, 3, 3, 5);
    EXPECT_EQ(part.row(0)[0], 1u);
    EXPECT_EQ(part.row(2)[2], 13u);
    const ConstImageView readOnly = part;
    EXPECT_EQ(readOnly.row(1), part.row(1));
    EXPECT_EQ(readOnly.size(), (Size{3, 3}));
    // Without a stride argument the rows follow each other directly, so the stride is the width.
    EXPECT_EQ(ImageView(buffer.data(), 5, 3).stride, 5);
    EXPECT_TRUE(ConstImageView().empty());

    ArgbPicture picture{2, 2, {1, 2, 3, 4}};
    EXPECT_EQ(picture.view().row(1)[1], 4u);
    const ArgbPicture& constPicture = picture;
    EXPECT_EQ(constPicture.view().pixels, picture.pixels.data());
    EXPECT_EQ(constPicture.view().stride, 2);
}

}  // namespace
}  // namespace tovrank

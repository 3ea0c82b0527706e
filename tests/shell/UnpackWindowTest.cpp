/*
 * Draws the unpacking picture into memory for several amounts of data done and counts the
 * bar-coloured pixels along one row. That count must match both the expected width and the width
 * unpackBarFill reports. The window's texts are checked as well.
 */
#include "shell/UnpackWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tovrank {
namespace {

constexpr uint32_t barColor = 0xFF000080;

// The filled pixels of the bar's middle row.
int32_t filledBarPixels(const std::vector<uint32_t>& picture) {
    const Rect bar = unpackBar();
    const int32_t y = bar.top + bar.height() / 2;
    int32_t filled = 0;
    for (int32_t x = bar.left; x < bar.right; ++x)
        filled += picture[size_t(y) * unpackWindowWidth + size_t(x)] == barColor;
    return filled;
}

TEST(UnpackWindowTest, TheBarFillsWithTheDataDone) {
    // A full bar is 2 pixels narrower than its rectangle, one for each side edge.
    const int32_t inside = unpackBar().width() - 2;
    struct Case {
        uint64_t done, total;
        int32_t filled;
    };
    // More done than the total stays at a full bar, and a total of 0 also counts as full instead
    // of dividing by zero.
    for (const Case& c : {Case{0, 1000, 0}, Case{400, 1000, inside * 4 / 10}, Case{1000, 1000, inside},
                          Case{5000, 1000, inside}, Case{0, 0, inside}}) {
        SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.total));
        std::vector<uint32_t> picture(size_t(unpackWindowWidth) * unpackWindowHeight, 0);
        drawUnpackProgress(picture.data(), nullptr, "", UnpackStatus{c.done, c.total, "TRALUM.DXR"});
        EXPECT_EQ(filledBarPixels(picture), c.filled);
        EXPECT_EQ(unpackBarFill(UnpackStatus{c.done, c.total, ""}), c.filled);
        // The whole picture is drawn: nothing is left of what was there before.
        EXPECT_EQ(std::count(picture.begin(), picture.end(), 0u), 0);
    }
}

TEST(UnpackWindowTest, TheLineIsInTheInterfaceLanguage) {
    // 0x85 is the ellipsis as a single Windows-1252 byte; the text is not UTF-8.
    EXPECT_EQ(unpackingLine(true), "Cd-image uitpakken\x85");
    EXPECT_EQ(unpackingLine(false), "Unpacking the CD image\x85");
    EXPECT_STREQ(unpackWindowTitle, "Tovrank & Plimbo");
}

}  // namespace
}  // namespace tovrank

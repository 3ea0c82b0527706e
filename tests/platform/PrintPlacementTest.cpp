#include <gtest/gtest.h>

#include "platform/Printing.h"

namespace tovrank::platform {
namespace {

struct PlacementCase {
    const char* what;
    PrintablePage page;
    int32_t width;
    int32_t height;
    Rect expected;
};

// Printable sizes of real pages: A4 at 600 dpi (4960 × 7016 less unprintable edges), a receipt
// printer under four inches wide, and pictures wider or taller than the page.
const PlacementCase placementCases[] = {
    // One-inch margins; 3760 / 640 = 5.875 fills the usable width, centred down the page.
    {"600 dpi portrait page", {4960, 7016, 600, 600}, 640, 480, Rect::fromSize(600, 2098, 3760, 2820)},
    // The same page turned: the usable height limits the picture, centred across.
    {"600 dpi landscape page", {7016, 4960, 600, 600}, 640, 480, Rect::fromSize(1001, 600, 5013, 3760)},
    // 1000 pixels at 300 dpi is 3.3 inches: margins would leave 400 < 500, so none across.
    {"narrow printer", {1000, 1800, 300, 300}, 640, 480, Rect::fromSize(0, 525, 1000, 750)},
    // Exactly four inches: the margins leave exactly half, which is kept.
    {"four inches wide", {1200, 1800, 300, 300}, 640, 480, Rect::fromSize(300, 675, 600, 450)},
    // Too short for margins down the page, wide enough across.
    {"short page", {2400, 500, 300, 300}, 100, 100, Rect::fromSize(950, 0, 500, 500)},
    // A tall picture on a page with different resolutions across and down.
    {"tall picture, 300 x 600 dpi", {2400, 6000, 300, 600}, 10, 30, Rect::fromSize(400, 600, 1600, 4800)},
    {"empty picture", {4960, 7016, 600, 600}, 0, 480, {}},
    {"no page", {0, 0, 600, 600}, 640, 480, {}},
};

TEST(PrintPlacementTest, PicturesFitTheUsableAreaCentred) {
    for (const PlacementCase& c : placementCases) {
        const Rect rect = placePrintedPicture(c.page, c.width, c.height);
        EXPECT_EQ(rect, c.expected) << c.what << ": got " << rect.left << "," << rect.top << " "
                                    << rect.width() << "x" << rect.height();
    }
}

}  // namespace
}  // namespace tovrank::platform

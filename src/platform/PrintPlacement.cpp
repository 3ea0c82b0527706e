/*
 * Works out where on the page a picture goes, in device pixels: each axis first gets its own
 * usable stretch, then the smaller of the two scales applies to both, and the space left over is
 * split evenly. An empty picture or page gives a default Rect.
 */
#include "platform/Printing.h"

#include <algorithm>

namespace tovrank::platform {

namespace {

struct AxisArea {
    int32_t offset;
    int32_t usable;
};

// One inch each side, unless that leaves less than half of the printable length.
AxisArea usableArea(int32_t printable, int32_t pixelsPerInch) {
    const int64_t usable = int64_t(printable) - 2 * int64_t(pixelsPerInch);
    // At 600 pixels per inch, 4800 printable pixels leave 3600 and keep the margins; 2000 would
    // leave 800, under half, so all 2000 are used.
    if (usable * 2 < int64_t(printable)) return {0, printable};
    return {pixelsPerInch, int32_t(usable)};
}

}  // namespace

Rect placePrintedPicture(const PrintablePage& page, int32_t pictureWidth, int32_t pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || page.width <= 0 || page.height <= 0) return {};
    const AxisArea across = usableArea(page.width, page.pixelsPerInchX);
    const AxisArea down = usableArea(page.height, page.pixelsPerInchY);
    const double scale = std::min(double(across.usable) / pictureWidth, double(down.usable) / pictureHeight);
    const int32_t width = int32_t(scale * pictureWidth);
    const int32_t height = int32_t(scale * pictureHeight);
    return Rect::fromSize(across.offset + (across.usable - width) / 2,
                          down.offset + (down.usable - height) / 2, width, height);
}

}  // namespace tovrank::platform

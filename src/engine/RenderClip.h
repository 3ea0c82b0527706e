// Clipping and nearest-neighbour mapping shared by the sprite drawers. A sprite's pixels are made for
// the buffer rows and columns of its rectangle that lie in the area (scaled to buffer pixels); the
// source pixel of each is found with integer arithmetic only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/Renderer.h"

namespace tovrank {

// The buffer rows and columns a rectangle covers, relative to the area's top-left buffer pixel,
// together with the rectangle's own origin and size in buffer pixels.
struct PixelSpan {
    int32_t rowBegin = 0, rowEnd = 0;
    int32_t columnBegin = 0, columnEnd = 0;
    int32_t left = 0, top = 0;  // the rectangle's corner, scaled
    int32_t width = 0, height = 0;

    int32_t columns() const { return columnEnd - columnBegin; }
};

// Clips `rect` (area coordinates) to the area; false when nothing is left.
inline bool clipToArea(const DrawArea& area, const Rect& rect, PixelSpan& span) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
    // Rectangles of millions of pixels a side come only from wild Lingo values; they are not drawn.
    constexpr int64_t maxSide = int64_t(1) << 24;
    const int32_t s = area.scale;
    if ((int64_t(rect.right) - rect.left) * s > maxSide || (int64_t(rect.bottom) - rect.top) * s > maxSide)
        return false;
    if (std::abs(int64_t(rect.left)) * s > maxSide || std::abs(int64_t(rect.top)) * s > maxSide) return false;
    span.rowBegin = std::max(rect.top, area.clip.top) * s;
    span.rowEnd = std::min(rect.bottom, area.clip.bottom) * s;
    span.columnBegin = std::max(rect.left, area.clip.left) * s;
    span.columnEnd = std::min(rect.right, area.clip.right) * s;
    span.left = rect.left * s;
    span.top = rect.top * s;
    span.width = (rect.right - rect.left) * s;
    span.height = (rect.bottom - rect.top) * s;
    return span.rowBegin < span.rowEnd && span.columnBegin < span.columnEnd;
}

// The first buffer pixel of area row `row`.
inline uint32_t* areaRow(const DrawArea& area, int32_t row) {
    const int64_t y = int64_t(area.y0) * area.scale + row;
    return area.buffer + y * area.stride + int64_t(area.x0) * area.scale;
}

// The source index (of `sourceSize`) shown at buffer position `position` of a destination that
// starts at `destStart` and is `destSize` long.
inline int32_t sourceIndex(int32_t sourceSize, int32_t destStart, int32_t destSize, int32_t position) {
    return int32_t(int64_t(sourceSize) * (position - destStart) / destSize);
}

// The source indexes (as sourceIndex gives them) of consecutive buffer positions from `first` on,
// stepped without a division each.
class SourceSteps {
  public:
    SourceSteps(int32_t sourceSize, int32_t destStart, int32_t destSize, int32_t first)
        : divisor_(destSize), step_(sourceSize / destSize), stepRemainder_(sourceSize % destSize) {
        const int64_t start = int64_t(sourceSize) * (first - destStart);
        quotient_ = start / divisor_;
        remainder_ = start % divisor_;
    }

    int32_t index() const { return int32_t(quotient_); }
    void next() {
        quotient_ += step_;
        remainder_ += stepRemainder_;
        if (remainder_ >= divisor_) {
            ++quotient_;
            remainder_ -= divisor_;
        }
    }

  private:
    int64_t divisor_, step_, stepRemainder_;
    int64_t quotient_ = 0, remainder_ = 0;
};

// Source columns for the span's columns.
inline void mapSourceColumns(std::vector<int32_t>& out, int32_t sourceWidth, const PixelSpan& span) {
    out.resize(size_t(span.columns()));
    SourceSteps steps(sourceWidth, span.left, span.width, span.columnBegin);
    for (int32_t& column : out) {
        column = steps.index();
        steps.next();
    }
}

template <typename T>
T* scratch(std::vector<T>& buffer, size_t count) {
    if (buffer.size() < count) buffer.resize(count);
    return buffer.data();
}

}  // namespace tovrank

// Whole-pixel points, sizes and rectangles shared by the engine, the shell and the platform layer.
// A rectangle holds its edges: columns [left, right) and rows [top, bottom), as the movies' own rects
// and the sprite rectangles do, so that clipping is a max and a min per edge.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tovrank {

struct Point {
    int32_t x = 0, y = 0;

    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    int32_t width = 0, height = 0;

    constexpr bool empty() const { return width <= 0 || height <= 0; }
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    // The rectangle with its top-left corner at (x, y) and the given size.
    static constexpr Rect fromSize(int32_t x, int32_t y, int32_t width, int32_t height) {
        return Rect{x, y, x + width, y + height};
    }
    static constexpr Rect at(Point origin, Size size) {
        return fromSize(origin.x, origin.y, size.width, size.height);
    }

    constexpr int32_t width() const { return right - left; }
    constexpr int32_t height() const { return bottom - top; }
    constexpr Point origin() const { return Point{left, top}; }
    constexpr Size size() const { return Size{width(), height()}; }
    // No pixel inside: also when an edge lies beyond its opposite.
    constexpr bool empty() const { return left >= right || top >= bottom; }

    constexpr bool contains(int32_t x, int32_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    constexpr bool contains(Point point) const { return contains(point.x, point.y); }

    constexpr Rect offset(int32_t dx, int32_t dy) const {
        return Rect{left + dx, top + dy, right + dx, bottom + dy};
    }
    // The pixels both hold; Rect{} when they share none.
    constexpr Rect intersection(const Rect& other) const {
        const Rect common{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                          std::min(bottom, other.bottom)};
        return common.empty() ? Rect{} : common;
    }

    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace tovrank

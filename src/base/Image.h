// Pictures of 0xAARRGGBB pixels: a view of rows in someone else's buffer, and a picture owning its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "base/Geometry.h"

namespace tovrank {

// `width` x `height` pixels, rows top-down, `stride` pixels from the start of one row to the next.
template <typename Pixel>
struct BasicImageView {
    Pixel* pixels = nullptr;
    int32_t width = 0, height = 0;
    int32_t stride = 0;

    constexpr BasicImageView() = default;
    // Rows back to back.
    constexpr BasicImageView(Pixel* rows, int32_t viewWidth, int32_t viewHeight)
        : BasicImageView(rows, viewWidth, viewHeight, viewWidth) {}
    constexpr BasicImageView(Pixel* rows, int32_t viewWidth, int32_t viewHeight, int32_t rowStride)
        : pixels(rows), width(viewWidth), height(viewHeight), stride(rowStride) {}
    // A writable view is also a read-only one.
    template <typename Writable>
    requires std::is_same_v<Pixel, const Writable>
    constexpr BasicImageView(const BasicImageView<Writable>& view)  // NOLINT(google-explicit-constructor)
        : BasicImageView(view.pixels, view.width, view.height, view.stride) {}

    constexpr Pixel* row(int32_t y) const { return pixels + ptrdiff_t(y) * stride; }
    constexpr Size size() const { return Size{width, height}; }
    constexpr bool empty() const { return !pixels || width <= 0 || height <= 0; }
};

using ImageView = BasicImageView<uint32_t>;
using ConstImageView = BasicImageView<const uint32_t>;

// A picture owning its pixels, rows back to back.
struct ArgbPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top-down

    ImageView view() { return ImageView(pixels.data(), width, height); }
    ConstImageView view() const { return ConstImageView(pixels.data(), width, height); }
};

}  // namespace tovrank

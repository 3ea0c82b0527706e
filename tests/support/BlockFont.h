// A font for tests of drawn dialogs whose pixels do not depend on the system's fonts.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Fonts.h"

namespace tovrank::testing {

// Each character is `advance` pixels wide and drawn as a solid block over the whole line height.
class BlockFont final : public platform::Font {
  public:
    BlockFont(int32_t advance, int32_t height) : advance_(advance), height_(height) {}
    int32_t lineHeight() const override { return height_; }
    int32_t ascent() const override { return height_ - 2; }
    int32_t textWidth(std::string_view text) const override { return int32_t(text.size()) * advance_; }
    void drawLine(std::string_view text, int32_t x, int32_t top, uint32_t color,
                  const platform::GlyphTarget<uint32_t>& target) const override {
        for (size_t i = 0; i < text.size(); ++i)
            for (int32_t y = top + 2; y < top + height_ - 2; ++y)
                for (int32_t px = x + int32_t(i) * advance_; px < x + int32_t(i + 1) * advance_ - 1; ++px)
                    if (y >= 0 && y < target.height && px >= 0 && px < target.width)
                        target.pixels[size_t(y) * size_t(target.stride) + size_t(px)] = color;
    }
    void drawLineMask(std::string_view, int32_t, int32_t,
                      const platform::GlyphTarget<uint8_t>&) const override {}

  private:
    int32_t advance_, height_;
};

}  // namespace tovrank::testing

// Fonts through GDI, as the game's own player drew its texts: CreateFont with a character height in
// pixels and non-anti-aliased quality, GetTextExtentPoint32 for widths, and DrawText into a 32-bit
// DIB section for the glyphs. A face the system lacks falls back to its font mapping.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "platform/Fonts.h"

namespace tovrank::platform {

namespace {

constexpr int32_t minimumPixelSize = 1;
// Larger sizes cannot come from the game's fields; they would only make huge glyph bitmaps.
constexpr int32_t maximumPixelSize = 512;
constexpr UINT windows1252 = 1252;

// The movies' text bytes as UTF-16, so that the result does not depend on the system's code page.
std::wstring widenWindows1252(std::string_view text) {
    const int length = int(std::min<size_t>(text.size(), INT_MAX));
    if (length == 0) return {};
    std::wstring wide(size_t(length), L'\0');
    const int written = MultiByteToWideChar(windows1252, 0, text.data(), length, wide.data(), length);
    wide.resize(size_t(std::max(written, 0)));
    return wide;
}

// GDI colours are 0x00BBGGRR; ours are 0xAARRGGBB.
COLORREF gdiColor(uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

HFONT createFont(const FontRequest& request) {
    // The face name field holds at most LF_FACESIZE - 1 characters.
    std::wstring face = widenWindows1252(request.faceName);
    if (face.size() >= LF_FACESIZE) face.resize(LF_FACESIZE - 1);
    const int pixelSize = std::clamp(request.pixelSize, minimumPixelSize, maximumPixelSize);
    return CreateFontW(-pixelSize, 0, 0, 0, request.bold ? FW_BOLD : FW_NORMAL, request.italic,
                       request.underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       NONANTIALIASED_QUALITY, DEFAULT_PITCH, face.c_str());
}

// A top-down 32-bit DIB section selected into the font's device context while it lives.
struct ScratchBitmap {
    ScratchBitmap(HDC context, int32_t width, int32_t height) : dc(context) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap) return;
        pixels = static_cast<uint32_t*>(bits);
        previous = SelectObject(dc, bitmap);
    }
    ~ScratchBitmap() {
        if (!bitmap) return;
        SelectObject(dc, previous);
        DeleteObject(bitmap);
    }
    ScratchBitmap(const ScratchBitmap&) = delete;
    ScratchBitmap& operator=(const ScratchBitmap&) = delete;

    HDC dc;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* pixels = nullptr;
};

class GdiFont final : public Font {
  public:
    GdiFont(HDC dc, HFONT font) : dc_(dc), font_(font) {
        previousFont_ = SelectObject(dc_, font_);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc_, &metrics);
        lineHeight_ = std::max<int32_t>(metrics.tmHeight, 1);
        ascent_ = std::clamp<int32_t>(metrics.tmAscent, 0, lineHeight_);
    }
    ~GdiFont() override {
        SelectObject(dc_, previousFont_);
        DeleteObject(font_);
        DeleteDC(dc_);
    }
    GdiFont(const GdiFont&) = delete;
    GdiFont& operator=(const GdiFont&) = delete;

    int32_t lineHeight() const override { return lineHeight_; }
    int32_t ascent() const override { return ascent_; }

    int32_t textWidth(std::string_view text) const override { return extentOf(widenWindows1252(text)); }

    void drawLine(std::string_view text, int32_t x, int32_t top, uint32_t color,
                  const GlyphTarget<uint32_t>& target) const override {
        draw(text, x, top, color & 0xFFFFFF, color, target);
    }

    void drawLineMask(std::string_view text, int32_t x, int32_t top,
                      const GlyphTarget<uint8_t>& target) const override {
        draw(text, x, top, 0, uint8_t(255), target);
    }

  private:
    int32_t extentOf(const std::wstring& wide) const {
        if (wide.empty()) return 0;
        SIZE size{};
        GetTextExtentPoint32W(dc_, wide.c_str(), int(wide.size()), &size);
        return size.cx;
    }

    // The part of the target the line can touch. Glyphs may reach beyond their advance widths
    // (italic overhang, negative side bearings), so a margin of a line height is kept on both sides.
    Rect reachableArea(int32_t x, int32_t top, int32_t width, int32_t targetWidth,
                       int32_t targetHeight) const {
        const int64_t margin = lineHeight_;
        Rect area;
        area.left = int32_t(std::max<int64_t>(int64_t(x) - margin, 0));
        area.right = int32_t(std::min<int64_t>(int64_t(x) + width + margin, targetWidth));
        area.top = std::max(top, 0);
        area.bottom = int32_t(std::min<int64_t>(int64_t(top) + lineHeight_, targetHeight));
        return area;
    }

    // Draws the line in `rgb` into a DIB section covering `area` that starts out in another colour,
    // and sets `value` in the target wherever the DIB took the text colour.
    template <typename Pixel>
    void draw(std::string_view text, int32_t x, int32_t top, uint32_t rgb, Pixel value,
              const GlyphTarget<Pixel>& target) const {
        const std::wstring wide = widenWindows1252(text);
        if (wide.empty() || !target.pixels) return;
        const int32_t width = extentOf(wide);
        const Rect area = reachableArea(x, top, width, target.width, target.height);
        if (area.empty()) return;
        ScratchBitmap scratch(dc_, area.width(), area.height());
        if (!scratch.pixels) return;
        // A 32-bit DIB pixel read as a little-endian value is 0x00RRGGBB, like our colours.
        std::fill_n(scratch.pixels, size_t(area.width()) * size_t(area.height()), ~rgb & 0xFFFFFF);

        SetTextColor(dc_, gdiColor(rgb));
        SetBkMode(dc_, TRANSPARENT);
        const LONG left = LONG(int64_t(x) - area.left);
        const LONG lineTop = LONG(int64_t(top) - area.top);
        RECT box{left, lineTop, LONG(left + width), LONG(lineTop + lineHeight_)};
        DrawTextW(dc_, wide.c_str(), int(wide.size()), &box,
                  DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        GdiFlush();
        copyCoverage(scratch.pixels, area, rgb, value, target);
    }

    template <typename Pixel>
    static void copyCoverage(const uint32_t* pixels, const Rect& area, uint32_t rgb, Pixel value,
                             const GlyphTarget<Pixel>& target) {
        for (int32_t row = 0; row < area.height(); ++row) {
            const uint32_t* source = pixels + size_t(row) * size_t(area.width());
            Pixel* out = target.pixels + size_t(area.top + row) * size_t(target.stride) + size_t(area.left);
            for (int32_t column = 0; column < area.width(); ++column)
                if ((source[column] & 0xFFFFFF) == rgb) out[column] = value;
        }
    }

    HDC dc_;
    HFONT font_;
    HGDIOBJ previousFont_ = nullptr;
    int32_t lineHeight_ = 1;
    int32_t ascent_ = 1;
};

}  // namespace

std::unique_ptr<Font> openFont(const FontRequest& request) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    HFONT font = createFont(request);
    if (!font) {
        DeleteDC(dc);
        return nullptr;
    }
    return std::make_unique<GdiFont>(dc, font);
}

}  // namespace tovrank::platform

// Fonts through fontconfig (face names such as "Arial" resolve to metric-compatible faces like
// Liberation Sans) and FreeType (monochrome glyphs, as the original drew them without
// anti-aliasing). Glyphs are rendered once per font and byte and kept with the font.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "platform/Fonts.h"

namespace tovrank::platform {

namespace {

constexpr int32_t minimumPixelSize = 1;
// Larger sizes cannot come from the game's fields; they would only make huge glyph bitmaps.
constexpr int32_t maximumPixelSize = 512;

// Unicode of the Windows-1252 bytes 0x80 to 0x9F (unassigned bytes keep their own value).
constexpr std::array<uint16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t codePointOf(uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) return windows1252High[byte - 0x80];
    return byte;
}

// The libraries are opened on first use and kept for the whole run. Fontconfig's default
// configuration is released at exit (it keeps blocks no pointer of ours reaches).
struct FontLibraries {
    FT_Library freetype = nullptr;
    bool fontconfig = false;
    bool tried = false;
};

FontLibraries& libraries() {
    static FontLibraries state;
    if (!state.tried) {
        state.tried = true;
        if (FT_Init_FreeType(&state.freetype) != 0) state.freetype = nullptr;
        state.fontconfig = FcInit() == FcTrue;
        if (state.fontconfig) std::atexit(FcFini);
    }
    return state;
}

int32_t roundedPixels(FT_Long value26Dot6) {
    return int32_t((value26Dot6 + 32) >> 6);
}

struct Glyph {
    int32_t advance = 0;
    int32_t left = 0;  // from the pen position to the bitmap's left edge
    int32_t top = 0;   // from the baseline up to the bitmap's top row
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> coverage;  // width x rows, 1 = ink
};

struct FaceMatch {
    std::string file;
    int index = 0;
    bool needsBold = false;
    bool needsItalic = false;
};

bool matchFace(const FontRequest& request, FaceMatch& match) {
    if (!libraries().fontconfig) return false;
    FcConfig* config = nullptr;  // the default configuration
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.faceName.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return false;

    FcChar8* file = nullptr;
    bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        match.file = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) match.index = index;
        int weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        match.needsBold = request.bold && weight < FC_WEIGHT_DEMIBOLD;
        match.needsItalic = request.italic && slant == FC_SLANT_ROMAN;
    }
    FcPatternDestroy(found);
    return ok;
}

class FreetypeFont final : public Font {
  public:
    FreetypeFont(FT_Face face, const FaceMatch& match, bool underline)
        : face_(face), emboldened_(match.needsBold), slanted_(match.needsItalic), underline_(underline) {
        readMetrics();
    }
    ~FreetypeFont() override { FT_Done_Face(face_); }

    int32_t lineHeight() const override { return ascent_ + descent_; }
    int32_t ascent() const override { return ascent_; }

    int32_t textWidth(std::string_view text) const override {
        int32_t width = 0;
        for (char c : text)
            width += glyph(uint8_t(c)).advance;
        return width;
    }

    void drawLine(std::string_view text, int32_t x, int32_t top, uint32_t color,
                  const GlyphTarget<uint32_t>& target) const override {
        draw(text, x, top, color, target);
    }

    void drawLineMask(std::string_view text, int32_t x, int32_t top,
                      const GlyphTarget<uint8_t>& target) const override {
        draw(text, x, top, uint8_t(255), target);
    }

  private:
    void readMetrics() {
        const FT_Size_Metrics& metrics = face_->size->metrics;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0 &&
            FT_IS_SCALABLE(face_)) {
            // The Windows metrics, as the system the game was made for measures a line.
            ascent_ = roundedPixels(FT_MulFix(os2->usWinAscent, metrics.y_scale));
            descent_ = roundedPixels(FT_MulFix(os2->usWinDescent, metrics.y_scale));
        } else {
            ascent_ = roundedPixels(metrics.ascender);
            descent_ = roundedPixels(-metrics.descender);
        }
        ascent_ = std::max(ascent_, 1);
        descent_ = std::max(descent_, 0);
        if (FT_IS_SCALABLE(face_)) {
            underlineOffset_ =
                std::max(1, roundedPixels(-FT_MulFix(face_->underline_position, metrics.y_scale)));
            underlineThickness_ =
                std::max(1, roundedPixels(FT_MulFix(face_->underline_thickness, metrics.y_scale)));
        }
        underlineOffset_ = std::min(underlineOffset_, std::max(descent_ - 1, 0));
    }

    const Glyph& glyph(uint8_t byte) const {
        if (!glyphLoaded_[byte]) {
            glyphLoaded_[byte] = true;
            glyphs_[byte] = renderGlyph(byte);
        }
        return glyphs_[byte];
    }

    Glyph renderGlyph(uint8_t byte) const {
        Glyph result;
        if (byte < 0x20) return result;  // control characters have no shape
        const FT_UInt index = FT_Get_Char_Index(face_, codePointOf(byte));
        if (FT_Load_Glyph(face_, index, FT_LOAD_TARGET_MONO) != 0) return result;
        FT_GlyphSlot slot = face_->glyph;
        if (emboldened_) FT_GlyphSlot_Embolden(slot);
        if (slanted_) FT_GlyphSlot_Oblique(slot);
        result.advance = roundedPixels(slot->advance.x);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return result;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pitch <= 0 || !bitmap.buffer) return result;
        result.left = slot->bitmap_left;
        result.top = slot->bitmap_top;
        result.width = int32_t(bitmap.width);
        result.rows = int32_t(bitmap.rows);
        result.coverage.assign(size_t(result.width) * size_t(result.rows), 0);
        for (int32_t y = 0; y < result.rows; ++y) {
            const uint8_t* row = bitmap.buffer + size_t(y) * size_t(bitmap.pitch);
            uint8_t* out = result.coverage.data() + size_t(y) * size_t(result.width);
            for (int32_t x = 0; x < result.width; ++x) {
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
                else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                    out[x] = row[x] >= 128;
            }
        }
        return result;
    }

    template <typename Pixel>
    void draw(std::string_view text, int32_t x, int32_t top, Pixel value,
              const GlyphTarget<Pixel>& target) const {
        const int32_t baseline = top + ascent_;
        int32_t pen = x;
        for (char c : text) {
            const Glyph& g = glyph(uint8_t(c));
            const int32_t glyphLeft = pen + g.left;
            const int32_t glyphTop = baseline - g.top;
            for (int32_t row = 0; row < g.rows; ++row) {
                const int32_t y = glyphTop + row;
                if (y < 0 || y >= target.height) continue;
                Pixel* out = target.pixels + size_t(y) * size_t(target.stride);
                const uint8_t* coverage = g.coverage.data() + size_t(row) * size_t(g.width);
                for (int32_t column = 0; column < g.width; ++column) {
                    const int32_t px = glyphLeft + column;
                    if (coverage[column] && px >= 0 && px < target.width) out[px] = value;
                }
            }
            pen += g.advance;
        }
        if (underline_) drawUnderline(x, pen, baseline + underlineOffset_, value, target);
    }

    template <typename Pixel>
    void drawUnderline(int32_t from, int32_t to, int32_t y, Pixel value,
                       const GlyphTarget<Pixel>& target) const {
        const int32_t left = std::max(from, 0);
        const int32_t right = std::min(to, target.width);
        for (int32_t row = y; row < y + underlineThickness_; ++row) {
            if (row < 0 || row >= target.height) continue;
            Pixel* out = target.pixels + size_t(row) * size_t(target.stride);
            for (int32_t px = left; px < right; ++px)
                out[px] = value;
        }
    }

    FT_Face face_;
    bool emboldened_;
    bool slanted_;
    bool underline_;
    int32_t ascent_ = 1;
    int32_t descent_ = 0;
    int32_t underlineOffset_ = 1;
    int32_t underlineThickness_ = 1;
    mutable std::array<Glyph, 256> glyphs_{};
    mutable std::array<bool, 256> glyphLoaded_{};
};

}  // namespace

std::unique_ptr<Font> openFont(const FontRequest& request) {
    FT_Library freetype = libraries().freetype;
    if (!freetype) return nullptr;
    FaceMatch match;
    if (!matchFace(request, match)) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(freetype, match.file.c_str(), match.index, &face) != 0) return nullptr;
    const int32_t size = std::clamp(request.pixelSize, minimumPixelSize, maximumPixelSize);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0 &&
        !(face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0)) {
        FT_Done_Face(face);
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    return std::make_unique<FreetypeFont>(face, match, request.underline);
}

}  // namespace tovrank::platform

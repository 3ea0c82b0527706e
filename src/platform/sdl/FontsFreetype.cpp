// Fonts through fontconfig (face names such as "Arial" resolve to metric-compatible faces like
// Liberation Sans) and FreeType (monochrome glyphs, as the original drew them without
// anti-aliasing). Glyphs are rendered once per font and byte and kept with the font. Fontconfig's
// choices are kept in the user's cache folder (posix/FontChoiceCache.h): fontconfig itself is set
// up only when a face is asked for that the cache does not answer.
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
#include "platform/Platform.h"
#include "platform/posix/FontChoiceCache.h"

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

// FreeType is opened on first use and kept for the whole run; fontconfig only on the first request
// the cache does not answer. Fontconfig's default configuration is released at exit (it keeps
// blocks no pointer of ours reaches).
FT_Library freetypeLibrary() {
    static FT_Library freetype = [] {
        FT_Library library = nullptr;
        return FT_Init_FreeType(&library) == 0 ? library : nullptr;
    }();
    return freetype;
}

bool fontconfigReady() {
    static const bool ready = [] {
        if (FcInit() != FcTrue) return false;
        std::atexit(FcFini);
        return true;
    }();
    return ready;
}

// What fontconfig's choice depends on besides its files: the library's version, the environment
// it reads (configuration and font places, language) and the program's name.
std::string fontconfigSetup() {
    std::string setup = "fontconfig " + std::to_string(FcGetVersion());
    for (const char* name :
         {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "LC_ALL", "LC_CTYPE", "LANG",
          "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setup += std::string(" ") + name + "=" + environmentVariable(name).value_or("");
    const std::string program = programFilePath();
    return setup + " program=" + program.substr(program.rfind('/') + 1);
}

// $XDG_CACHE_HOME/tovrank/font-choices, else under ~/.cache; none without either.
std::string fontChoiceCachePath() {
    if (auto cache = environmentVariable("XDG_CACHE_HOME")) return *cache + "/tovrank/font-choices";
    if (auto home = environmentVariable("HOME")) return *home + "/.cache/tovrank/font-choices";
    return {};
}

FontChoiceCache& fontChoiceCache() {
    static FontChoiceCache cache(fontChoiceCachePath(), fontconfigSetup());
    return cache;
}

void addPaths(FcStrList* list, std::vector<std::string>& paths) {
    if (!list) return;
    while (FcChar8* path = FcStrListNext(list))
        paths.emplace_back(reinterpret_cast<const char*>(path));
    FcStrListDone(list);
}

// The files and folders a change of which can change fontconfig's choice: the configuration files
// read and their folders, the configuration folders, the font folders (a font added or removed
// changes its folder's time), and the user's own configuration places, which may not exist yet.
std::vector<std::string> fontconfigWatchedPaths() {
    std::vector<std::string> paths;
    addPaths(FcConfigGetConfigFiles(nullptr), paths);
    const size_t files = paths.size();
    for (size_t i = 0; i < files; ++i)
        paths.push_back(paths[i].substr(0, paths[i].rfind('/')));
    addPaths(FcConfigGetConfigDirs(nullptr), paths);
    addPaths(FcConfigGetFontDirs(nullptr), paths);
    const std::string configHome = environmentVariable("XDG_CONFIG_HOME")
                                       .value_or(environmentVariable("HOME").value_or("") + "/.config");
    paths.push_back(configHome + "/fontconfig");
    paths.push_back(configHome + "/fontconfig/fonts.conf");
    paths.push_back(configHome + "/fontconfig/conf.d");
    if (auto home = environmentVariable("HOME")) {
        paths.push_back(*home + "/.fonts.conf");
        paths.push_back(*home + "/.fonts.conf.d");
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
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

// Fontconfig's own choice for the request.
std::optional<FontChoiceMade> askFontconfig(const FontRequest& request) {
    if (!fontconfigReady()) return std::nullopt;
    FcConfig* config = nullptr;  // the default configuration
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.faceName.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return std::nullopt;

    std::optional<FontChoiceMade> made;
    FcChar8* file = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
        made.emplace();
        FontChoice& choice = made->choice;
        choice.file = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) choice.index = index;
        choice.weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(found, FC_WEIGHT, 0, &choice.weight);
        choice.slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_SLANT, 0, &choice.slant);
        made->watchedPaths = fontconfigWatchedPaths();
    }
    FcPatternDestroy(found);
    return made;
}

bool matchFace(const FontRequest& request, FaceMatch& match) {
    const std::optional<FontChoice> choice =
        chooseFontThroughCache(fontChoiceCache(), {request.faceName, request.bold, request.italic},
                               [&] { return askFontconfig(request); });
    if (!choice) return false;
    match.file = choice->file;
    match.index = choice->index;
    match.needsBold = request.bold && choice->weight < FC_WEIGHT_DEMIBOLD;
    match.needsItalic = request.italic && choice->slant == FC_SLANT_ROMAN;
    return true;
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
    FT_Library freetype = freetypeLibrary();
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

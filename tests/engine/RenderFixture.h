// Small compositions for the renderer tests: a movie whose members are made in memory (decoded
// bitmaps, texts, film-loop scores and rich-text pictures put straight into the member caches), a
// known palette, a fixed-width fake font and a clean engine and renderer state for every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Session.h"
#include "engine/EngineStartup.h"
#include "engine/EngineState.h"
#include "engine/Renderer.h"
#include "engine/TextRasterizer.h"

namespace tovrank::rendertest {

// Every character is 6 pixels wide; a line is 10 high with the baseline at 8. A drawn character is
// a 4 x 6 block from 2 pixels below the line's top, so pixels of the text are easy to find.
class FixedWidthFont final : public platform::Font {
  public:
    static constexpr int32_t advance = 6;
    static constexpr int32_t height = 10;

    int32_t lineHeight() const override { return height; }
    int32_t ascent() const override { return 8; }
    int32_t textWidth(std::string_view text) const override { return int32_t(text.size()) * advance; }
    void drawLine(std::string_view text, int32_t x, int32_t top, uint32_t color,
                  const platform::GlyphTarget<uint32_t>& target) const override {
        draw(text, x, top, color, target);
    }
    void drawLineMask(std::string_view text, int32_t x, int32_t top,
                      const platform::GlyphTarget<uint8_t>& target) const override {
        draw(text, x, top, uint8_t(255), target);
    }

  private:
    template <typename Pixel>
    static void draw(std::string_view text, int32_t x, int32_t top, Pixel value,
                     const platform::GlyphTarget<Pixel>& target) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ') continue;
            const int32_t left = x + int32_t(i) * advance;
            for (int32_t y = top + 2; y < top + 8; ++y)
                for (int32_t px = left; px < left + 4; ++px)
                    if (y >= 0 && y < target.height && px >= 0 && px < target.width)
                        target.pixels[size_t(y) * size_t(target.stride) + size_t(px)] = value;
        }
    }
};

inline std::unique_ptr<platform::Font> openFixedWidthFont(const platform::FontRequest&) {
    return std::make_unique<FixedWidthFont>();
}
inline std::unique_ptr<platform::Font> openNoFont(const platform::FontRequest&) {
    return nullptr;
}

// Palette entries the tests name: index i is grey level i, except a few distinct colours.
constexpr uint8_t red = 250;    // 0xFF0000
constexpr uint8_t green = 251;  // 0x00FF00
constexpr uint8_t blue = 252;   // 0x0000FF
constexpr uint8_t black = 255;  // 0x000000
constexpr uint8_t white = 0;    // 0xFFFFFF: index 0 is white, as in the movies' palettes

inline PaletteTable testPalette() {
    PaletteTable palette{};
    for (int i = 0; i < 256; ++i)
        palette[size_t(3 * i)] = palette[size_t(3 * i + 1)] = palette[size_t(3 * i + 2)] = uint8_t(i);
    auto set = [&](int index, uint8_t r, uint8_t g, uint8_t b) {
        palette[size_t(3 * index)] = r;
        palette[size_t(3 * index + 1)] = g;
        palette[size_t(3 * index + 2)] = b;
    };
    set(white, 255, 255, 255);
    set(red, 255, 0, 0);
    set(green, 0, 255, 0);
    set(blue, 0, 0, 255);
    set(black, 0, 0, 0);
    return palette;
}

inline uint32_t argbOf(uint8_t index) {
    const PaletteTable palette = testPalette();
    return 0xFF000000 | uint32_t(palette[3u * index]) << 16 | uint32_t(palette[3u * index + 1]) << 8 |
           palette[3u * index + 2];
}
inline uint32_t grey(uint32_t level) {
    return 0xFF000000 | level << 16 | level << 8 | level;
}

// A movie of one or more cast libraries whose members are made here.
class MemoryMovie {
  public:
    // Member slots are made up front so that references to members stay valid.
    explicit MemoryMovie(int32_t castLibs = 1, int32_t slots = 64) {
        for (int32_t n = 1; n <= castLibs; ++n) {
            auto castLib = std::make_unique<CastLib>();
            castLib->libNumber = n;
            castLib->members.resize(size_t(slots));
            movie.castLibs.push_back(std::move(castLib));
        }
        movie.name = "memory";
    }

    CastMember& member(int32_t number, int32_t type, int32_t castLib = 1) {
        CastLib& lib = *movie.castLibs[size_t(castLib - 1)];
        CastMember& slot = lib.members.at(size_t(number - 1));
        slot.type = type;
        return slot;
    }

    // An 8-bit (or 1-bit) bitmap from rows of palette indexes (1-bit: nonzero is set).
    DecodedBitmap& bitmap(int32_t number, const std::vector<std::vector<uint8_t>>& rows, int32_t depth = 8,
                          int32_t regX = 0, int32_t regY = 0, int32_t castLib = 1) {
        CastMember& slot = member(number, MemberType::bitmap, castLib);
        auto decoded = std::make_unique<DecodedBitmap>();
        decoded->height = int32_t(rows.size());
        decoded->width = rows.empty() ? 0 : int32_t(rows[0].size());
        decoded->bitDepth = depth;
        decoded->regX = regX;
        decoded->regY = regY;
        for (const auto& row : rows)
            for (uint8_t p : row)
                decoded->pixels.push_back(depth == 1 ? (p ? 0xFF : 0x00) : p);
        decoded->name = &slot.name;
        slot.bitmapCache = std::move(decoded);
        return *slot.bitmapCache;
    }

    // A bitmap of one colour.
    DecodedBitmap& solidBitmap(int32_t number, int32_t width, int32_t height, uint8_t index,
                               int32_t castLib = 1) {
        return bitmap(
            number,
            std::vector<std::vector<uint8_t>>(size_t(height), std::vector<uint8_t>(size_t(width), index)), 8,
            0, 0, castLib);
    }

    DecodedText& field(int32_t number, const std::string& text, int32_t boxWidth, int32_t boxHeight,
                       int32_t type = MemberType::field) {
        CastMember& slot = member(number, type);
        slot.textCache = std::make_unique<DecodedText>();
        slot.textCache->text = text;
        slot.textCache->boxWidth = boxWidth;
        slot.textCache->boxHeight = boxHeight;
        slot.textCache->boxType = 1;                            // a fixed box unless a test lets it grow
        slot.textCache->textColor = DecodedText::rgbColorFlag;  // black
        slot.textCache->decoded = true;
        return *slot.textCache;
    }

    CastMember& shape(int32_t number, int32_t fillType) {
        CastMember& slot = member(number, MemberType::shape);
        slot.shapeFillType = fillType;
        return slot;
    }

    // A film loop of `frames` whose rectangle is `rect`.
    CastMember& filmLoop(int32_t number, std::vector<ScoreFrame> frames, Rect rect, int32_t castLib = 1) {
        CastMember& slot = member(number, MemberType::filmLoop, castLib);
        slot.filmLoopScore = std::make_unique<Score>();
        slot.filmLoopScore->frames = std::move(frames);
        slot.rectLeft = rect.left;
        slot.rectTop = rect.top;
        slot.rectRight = rect.right;
        slot.rectBottom = rect.bottom;
        return slot;
    }

    Movie movie;
};

// A clean stage showing `movie` with the test palette, a simulated clock and the fake font.
class RenderTest : public ::testing::Test {
  protected:
    explicit RenderTest(int32_t slots = 64) : movies(1, slots) {}

    void SetUp() override {
        resetEngineLayer();
        session().headlessMode = true;
        setFontOpener(openFixedWidthFont);
        stage().currentPalette = testPalette();
        stage().stageColor = white;
        stage().stageContext.movie = &movies.movie;
    }
    void TearDown() override { resetEngineLayer(); }

    SpriteChannel& sprite(int32_t channel, int32_t member, int32_t locH, int32_t locV, int32_t ink = 0) {
        SpriteChannel& c = stage().stageContext.channels[size_t(channel)];
        c.member = member;
        c.castLib = 1;
        c.locH = locH;
        c.locV = locV;
        c.ink = ink;
        return c;
    }

    static uint32_t pixel(int32_t x, int32_t y) {
        return stage().stageBuffer[size_t(y) * stageWidth + size_t(x)];
    }
    static uint32_t pixelAt(const uint32_t* buffer, int32_t scale, int32_t x, int32_t y) {
        return buffer[size_t(y) * size_t(stageWidth * scale) + size_t(x)];
    }

    MemoryMovie movies;
};

}  // namespace tovrank::rendertest

// Bitmap sprites with their inks. A bitmap is first resolved into colours, with 0 where its ink
// leaves a pixel out, and then laid over the buffer row by row by the ink. For 8-bit bitmaps the
// whole resolved picture is kept until the palette changes, so a steady frame only copies and
// combines rows; replacement pictures are drawn over it (tinted during a palette fade). 1-bit
// bitmaps, mask inks and bitmaps beyond the budget resolve each source row as it is drawn. Rows
// repeated by scaling or stretching are resolved only once, and pictures shown at a whole multiple
// of their width are read straight by the ink's rows.
#include <algorithm>
#include <array>
#include <optional>

#include "engine/Inks.h"
#include "engine/RenderClip.h"
#include "engine/Renderer.h"

namespace tovrank {

namespace {

constexpr uint32_t opaque = 0xFF000000;

// Which pixels of an 8-bit bitmap the sprite's ink leaves out.
enum class SkipRule : int32_t {
    None,
    Zero,        // transparent ink, and mask ink without a mask member
    BackColor,   // background-transparent ink
    Matte,       // matte ink: the white area connected to the border
    MaskMember,  // mask ink: where the next member's 1-bit pixels are clear
};

SkipRule skipRuleOf(int32_t ink, bool hasMaskMember) {
    switch (ink) {
        case Ink::transparent:
            return SkipRule::Zero;
        case Ink::mask:
            return hasMaskMember ? SkipRule::MaskMember : SkipRule::Zero;
        case Ink::backgroundTransparent:
            return SkipRule::BackColor;
        case Ink::matte:
            return SkipRule::Matte;
        default:
            return SkipRule::None;
    }
}

// The pixel tests of the rules, by colour index p at bitmap column x.
struct KeepAll {
    bool operator()(uint8_t, int32_t) const { return true; }
};
struct KeepNonZero {
    bool operator()(uint8_t p, int32_t) const { return p != 0; }
};
struct KeepOtherThan {
    int32_t backColor;
    bool operator()(uint8_t p, int32_t) const { return p != backColor; }
};
struct KeepInsideMatte {
    const uint8_t* matteRow;
    bool operator()(uint8_t, int32_t x) const { return matteRow[x] != 0; }
};
// The mask member, shifted by the difference of the registration points; null row: outside.
struct KeepUnderMask {
    const uint8_t* maskRow;
    int32_t shiftX;
    int32_t maskWidth;
    bool operator()(uint8_t, int32_t x) const {
        const int32_t mx = x + shiftX;
        return maskRow && mx >= 0 && mx < maskWidth && maskRow[mx] != 0;
    }
};

// Bitmap columns of the pixels to resolve: a column table, or consecutive columns from `first`.
struct ColumnSource {
    const int32_t* table = nullptr;
    int32_t first = 0;
    int32_t operator[](int32_t i) const { return table ? table[i] : first + i; }
};

template <typename Keep>
void resolveIndexed(uint32_t* out, const uint8_t* source, ColumnSource columns, int32_t count,
                    const ArgbPalette& palette, Keep keep) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = columns[i];
        const uint8_t p = source[x];
        out[i] = keep(p, x) ? palette[p] : 0;
    }
}

void resolveOneBit(uint32_t* out, const uint8_t* source, const int32_t* columns, int32_t count, uint32_t fore,
                   uint32_t back) {
    for (int32_t i = 0; i < count; ++i)
        out[i] = source[columns[i]] ? fore : back;
}

// A replacement picture's pixels, left out by the same rules as the bitmap pixels they replace and
// tinted by the palette fade of those pixels.
struct ReplacementRow {
    const uint32_t* pixels;
    const int32_t* columns;
    const std::array<std::array<uint16_t, 3>, 256>* fadeFactors;  // null: no fade running
};

uint32_t tinted(uint32_t color, const std::array<uint16_t, 3>& factors) {
    const uint32_t r = std::min<uint32_t>(((color >> 16 & 0xFF) * factors[0]) >> 8, 255);
    const uint32_t g = std::min<uint32_t>(((color >> 8 & 0xFF) * factors[1]) >> 8, 255);
    const uint32_t b = std::min<uint32_t>(((color & 0xFF) * factors[2]) >> 8, 255);
    return r << 16 | g << 8 | b;
}

template <typename Keep>
void resolveReplaced(uint32_t* out, const uint8_t* source, const int32_t* columns, int32_t count,
                     const ReplacementRow& replacement, Keep keep) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = columns[i];
        const uint8_t p = source[x];
        const uint32_t color = replacement.pixels[replacement.columns[i]];
        if (!keep(p, x) || (color >> 24) < InkSource::replacementAlphaThreshold) {
            out[i] = 0;
            continue;
        }
        const uint32_t rgb =
            replacement.fadeFactors ? tinted(color, (*replacement.fadeFactors)[p]) : color & 0xFFFFFF;
        out[i] = opaque | rgb;
    }
}

// ---- matte masks --------------------------------------------------------------------------------

// 1 everywhere except the white (index 0) area connected to the border, found by a flood fill
// over the four neighbours.
void buildMatteMask(const DecodedBitmap& bitmap, std::vector<uint8_t>& mask, std::vector<int32_t>& stack) {
    const int32_t width = bitmap.width;
    const int32_t height = bitmap.height;
    const uint8_t* pixels = bitmap.pixels.data();
    mask.assign(size_t(width) * size_t(height), 1);
    stack.clear();
    auto seed = [&](int32_t x, int32_t y) {
        const int32_t at = y * width + x;
        if (pixels[at] == 0 && mask[size_t(at)]) {
            mask[size_t(at)] = 0;
            stack.push_back(at);
        }
    };
    for (int32_t x = 0; x < width; ++x) {
        seed(x, 0);
        seed(x, height - 1);
    }
    for (int32_t y = 0; y < height; ++y) {
        seed(0, y);
        seed(width - 1, y);
    }
    while (!stack.empty()) {
        const int32_t at = stack.back();
        stack.pop_back();
        const int32_t x = at % width;
        const int32_t y = at / width;
        if (x > 0) seed(x - 1, y);
        if (x + 1 < width) seed(x + 1, y);
        if (y > 0) seed(x, y - 1);
        if (y + 1 < height) seed(x, y + 1);
    }
}

const uint8_t* matteMaskOf(const DecodedBitmap& bitmap) {
    RendererState& state = renderer();
    auto found = state.matteMasks.find(&bitmap);
    if (found != state.matteMasks.end()) return found->second.data();
    if (state.matteMasks.size() < RendererState::matteMaskCapacity) {
        std::vector<uint8_t>& mask = state.matteMasks[&bitmap];
        buildMatteMask(bitmap, mask, state.floodStack);
        return mask.data();
    }
    buildMatteMask(bitmap, state.oneOffMatte, state.floodStack);
    return state.oneOffMatte.data();
}

// ---- the pixels of one source row ---------------------------------------------------------------

// Everything that stays the same over the rows of one bitmap sprite.
struct BitmapPass {
    const DecodedBitmap& bitmap;
    SkipRule rule;
    int32_t backColor;
    const uint8_t* matte = nullptr;  // fetched when rows are resolved (see withMatte)
    const DecodedBitmap* mask = nullptr;
    int32_t maskShiftX = 0, maskShiftY = 0;
    bool replaced = false;
};

template <typename Keep>
void resolveWith(const BitmapPass& pass, uint32_t* out, ColumnSource columns, int32_t count, int32_t sourceY,
                 const int32_t* replacementColumns, int32_t replacementY, Keep keep) {
    const uint8_t* source = pass.bitmap.pixels.data() + size_t(sourceY) * size_t(pass.bitmap.width);
    if (!pass.replaced) {
        resolveIndexed(out, source, columns, count, stage().argbPalette, keep);
        return;
    }
    const StageState& state = stage();
    const ReplacementRow replacement{
        pass.bitmap.replacementPixels.data() + size_t(replacementY) * size_t(pass.bitmap.replacementWidth),
        replacementColumns, state.fadeRunning ? &state.fadeFactors : nullptr};
    resolveReplaced(out, source, columns.table, count, replacement, keep);
}

void resolveRow(const BitmapPass& pass, uint32_t* out, ColumnSource columns, int32_t count, int32_t sourceY,
                const int32_t* replacementColumns = nullptr, int32_t replacementY = 0) {
    const DecodedBitmap& bitmap = pass.bitmap;
    auto with = [&](auto keep) {
        resolveWith(pass, out, columns, count, sourceY, replacementColumns, replacementY, keep);
    };
    switch (pass.rule) {
        case SkipRule::None:
            with(KeepAll{});
            break;
        case SkipRule::Zero:
            with(KeepNonZero{});
            break;
        case SkipRule::BackColor:
            with(KeepOtherThan{pass.backColor});
            break;
        case SkipRule::Matte:
            with(KeepInsideMatte{pass.matte + size_t(sourceY) * size_t(bitmap.width)});
            break;
        case SkipRule::MaskMember: {
            const DecodedBitmap& mask = *pass.mask;
            const int32_t maskY = sourceY + pass.maskShiftY;
            const uint8_t* maskRow = maskY >= 0 && maskY < mask.height
                                         ? mask.pixels.data() + size_t(maskY) * size_t(mask.width)
                                         : nullptr;
            with(KeepUnderMask{maskRow, pass.maskShiftX, mask.width});
            break;
        }
    }
}

// The pass with its matte mask when its rule needs one (taken only when rows are resolved, so that
// a full mask cache costs a flood fill only then).
BitmapPass withMatte(const BitmapPass& pass) {
    BitmapPass out = pass;
    if (pass.rule == SkipRule::Matte) out.matte = matteMaskOf(pass.bitmap);
    return out;
}

// ---- resolved bitmaps ---------------------------------------------------------------------------

uint64_t currentPaletteGeneration() {
    RendererState& state = renderer();
    if (state.generationPalette != stage().argbPalette) {
        state.generationPalette = stage().argbPalette;
        ++state.paletteGeneration;
    }
    return state.paletteGeneration;
}

// Makes room for `pixels` more by dropping the resolved bitmaps drawn longest ago (never those of
// the composition under way); false when that is not enough.
bool makeRoom(RendererState& state, size_t pixels) {
    if (pixels > state.resolvedPixelBudget) return false;
    while (state.resolvedPixelCount + pixels > state.resolvedPixelBudget) {
        auto oldest = state.resolvedBitmaps.end();
        for (auto it = state.resolvedBitmaps.begin(); it != state.resolvedBitmaps.end(); ++it)
            if (it->second.lastUsed < state.compositions &&
                (oldest == state.resolvedBitmaps.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        if (oldest == state.resolvedBitmaps.end()) return false;
        state.resolvedPixelCount -= oldest->second.pixels.size();
        state.resolvedBitmaps.erase(oldest);
    }
    return true;
}

// The whole bitmap resolved for the pass's rule in the current palette; null when it does not fit
// the budget (the caller then resolves row by row).
const uint32_t* resolvedBitmap(const BitmapPass& pass) {
    RendererState& state = renderer();
    const uint64_t generation = currentPaletteGeneration();
    const ResolvedBitmapKey key{&pass.bitmap, int32_t(pass.rule),
                                pass.rule == SkipRule::BackColor ? pass.backColor : 0};
    auto found = state.resolvedBitmaps.find(key);
    if (found == state.resolvedBitmaps.end()) {
        const size_t pixels = size_t(pass.bitmap.width) * size_t(pass.bitmap.height);
        if (!makeRoom(state, pixels)) return nullptr;
        found = state.resolvedBitmaps.emplace(key, ResolvedBitmap{}).first;
        found->second.pixels.resize(pixels);
        state.resolvedPixelCount += pixels;
    }
    ResolvedBitmap& resolved = found->second;
    resolved.lastUsed = state.compositions;
    if (resolved.paletteGeneration != generation) {
        const BitmapPass rows = withMatte(pass);
        const int32_t width = pass.bitmap.width;
        for (int32_t y = 0; y < pass.bitmap.height; ++y)
            resolveRow(rows, resolved.pixels.data() + size_t(y) * size_t(width), ColumnSource{nullptr, 0},
                       width, y);
        resolved.paletteGeneration = generation;
    }
    return resolved.pixels.data();
}

// How many buffer columns show each picture column when the span is a whole multiple (up to
// `maxFactor`) of the picture's width; 0 otherwise.
int32_t repeatFactor(const PixelSpan& span, int32_t width, int32_t maxFactor) {
    if (span.width % width != 0) return 0;
    const int32_t factor = span.width / width;
    return factor <= maxFactor ? factor : 0;
}

// The colours of a picture under the span's rows: read straight from the picture when each picture
// column fills a whole number of buffer columns, otherwise gathered through a column table into a
// scratch row (once per picture row).
class SpanColors {
  public:
    SpanColors(const PixelSpan& span, const uint32_t* picture, int32_t width, int32_t height,
               int32_t maxFactor, std::vector<int32_t>& columns, uint32_t* gathered)
        : span_(span),
          picture_(picture),
          width_(width),
          rows_(height, span.top, span.height, span.rowBegin),
          factor_(repeatFactor(span, width, maxFactor)) {
        const int32_t first = span.columnBegin - span.left;
        if (factor_ != 0) {
            firstColumn_ = first / factor_;
            phase_ = first % factor_;
            return;
        }
        mapSourceColumns(columns, width, span);
        columns_ = columns.data();
        gathered_ = gathered;
        factor_ = 1;
    }

    // Each colour fills `factor` buffer columns, the first one `factor - phase` of them.
    int32_t factor() const { return factor_; }
    int32_t phase() const { return phase_; }

    // The colours from the span's first column on, under the next buffer row (from span.rowBegin on).
    const uint32_t* nextRow() {
        const int32_t sourceY = rows_.index();
        rows_.next();
        const uint32_t* pictureRow = picture_ + size_t(sourceY) * size_t(width_);
        if (!gathered_) return pictureRow + firstColumn_;
        if (sourceY != gatheredY_) {
            for (int32_t i = 0; i < span_.columns(); ++i)
                gathered_[i] = pictureRow[columns_[i]];
            gatheredY_ = sourceY;
        }
        return gathered_;
    }

  private:
    const PixelSpan& span_;
    const uint32_t* picture_;
    int32_t width_;
    SourceSteps rows_;
    int32_t factor_;
    int32_t firstColumn_ = 0, phase_ = 0;
    const int32_t* columns_ = nullptr;
    uint32_t* gathered_ = nullptr;  // null: read straight from the picture
    int32_t gatheredY_ = -1;
};

// The sprite's ink as its rows are drawn.
struct InkUse {
    int32_t ink;
    bool copies;  // every source colour is written as it is (nothing is left out)
    int32_t k;
};

// Rows of a resolved picture over the span.
void drawResolvedRows(const DrawArea& area, const PixelSpan& span, const uint32_t* picture, int32_t width,
                      int32_t height, const InkUse& ink) {
    RendererState& state = renderer();
    const int32_t count = span.columns();
    SpanColors colors(span, picture, width, height, InkSource::maxFactor, state.sourceColumns,
                      scratch(state.sourceRow, size_t(count)));
    const SourcedInkRow drawRow = sourcedInkRow(ink.ink, ink.copies, colors.factor(), false);
    InkSource source{nullptr, colors.factor(), colors.phase(), nullptr};
    for (int32_t row = span.rowBegin; row < span.rowEnd; ++row) {
        source.colors = colors.nextRow();
        drawRow(areaRow(area, row) + span.columnBegin, source, count, ink.k);
    }
}

// During a palette fade, the fade factors of the colour index under each buffer column of the span's
// rows, as lanes for tintRow: looked up for each colour index once per drawing and for each column
// once per bitmap row.
class FadeLaneRows {
  public:
    FadeLaneRows(const PixelSpan& span, const DecodedBitmap& bitmap, std::vector<int32_t>& columns,
                 uint64_t* lanes)
        : bitmap_(bitmap),
          rows_(bitmap.height, span.top, span.height, span.rowBegin),
          count_(span.columns()),
          lanes_(lanes) {
        const StageState& state = stage();
        for (size_t index = 0; index < lanesOfIndex_.size(); ++index)
            lanesOfIndex_[index] = fadeLanes(state.fadeFactors[index]);
        mapSourceColumns(columns, bitmap.width, span);
        columns_ = columns.data();
    }

    // The lanes under the next buffer row (from span.rowBegin on).
    const uint64_t* nextRow() {
        const int32_t sourceY = rows_.index();
        rows_.next();
        if (sourceY != lanesY_) {
            const uint8_t* indexes = bitmap_.pixels.data() + size_t(sourceY) * size_t(bitmap_.width);
            for (int32_t i = 0; i < count_; ++i)
                lanes_[i] = lanesOfIndex_[indexes[columns_[i]]];
            lanesY_ = sourceY;
        }
        return lanes_;
    }

  private:
    const DecodedBitmap& bitmap_;
    SourceSteps rows_;
    int32_t count_;
    std::array<uint64_t, 256> lanesOfIndex_{};
    const int32_t* columns_ = nullptr;
    uint64_t* lanes_;
    int32_t lanesY_ = -1;
};

// Rows of a replacement picture over the span, left out where the resolved bitmap leaves its pixel
// out (a resolved pixel of 0) or where the replacement is mostly see-through, and during a palette
// fade tinted by the fade factors of the colour index under each pixel. The replacement row is read
// straight when it has the span's width and nothing is tinted.
void drawReplacedRows(const DrawArea& area, const PixelSpan& span, const uint32_t* picture,
                      const DecodedBitmap& bitmap, const InkUse& ink) {
    RendererState& state = renderer();
    const int32_t count = span.columns();
    uint32_t* gathered = scratch(state.sourceRow, size_t(count) * 3);
    uint32_t* tinted = gathered + 2 * size_t(count);
    SpanColors colors(span, picture, bitmap.width, bitmap.height, InkSource::maxFactor, state.sourceColumns,
                      gathered);
    SpanColors replacement(span, bitmap.replacementPixels.data(), bitmap.replacementWidth,
                           bitmap.replacementHeight, 1, state.replacementColumns, gathered + count);
    std::optional<FadeLaneRows> fade;
    if (stage().fadeRunning)
        fade.emplace(span, bitmap, state.fadeColumns, scratch(state.fadeLanes, size_t(count)));
    const SourcedInkRow drawRow = sourcedInkRow(ink.ink, ink.copies, colors.factor(), true);
    InkSource source{nullptr, colors.factor(), colors.phase(), nullptr};
    for (int32_t row = span.rowBegin; row < span.rowEnd; ++row) {
        source.colors = colors.nextRow();
        source.replacement = replacement.nextRow();
        if (fade) {
            tintRow(tinted, source.replacement, fade->nextRow(), count);
            source.replacement = tinted;
        }
        drawRow(areaRow(area, row) + span.columnBegin, source, count, ink.k);
    }
}

// ---- row by row ---------------------------------------------------------------------------------

void drawRowByRow(const SpriteDraw& draw, const PixelSpan& span, const BitmapPass& spritePass,
                  uint32_t oneBitFore, uint32_t oneBitBack, InkRow applyInk, int32_t k) {
    RendererState& state = renderer();
    const BitmapPass pass = withMatte(spritePass);
    const DecodedBitmap& bitmap = pass.bitmap;
    const int32_t count = span.columns();
    mapSourceColumns(state.sourceColumns, bitmap.width, span);
    const int32_t* columns = state.sourceColumns.data();
    const int32_t* replacementColumns = nullptr;
    if (pass.replaced) {
        mapSourceColumns(state.replacementColumns, bitmap.replacementWidth, span);
        replacementColumns = state.replacementColumns.data();
    }
    uint32_t* resolved = scratch(state.sourceRow, size_t(count));
    int32_t resolvedY = -1;
    int32_t resolvedReplacementY = -1;
    for (int32_t row = span.rowBegin; row < span.rowEnd; ++row) {
        const int32_t sourceY = sourceIndex(bitmap.height, span.top, span.height, row);
        const int32_t replacementY =
            pass.replaced ? sourceIndex(bitmap.replacementHeight, span.top, span.height, row) : 0;
        if (sourceY != resolvedY || replacementY != resolvedReplacementY) {
            if (bitmap.bitDepth == 1)
                resolveOneBit(resolved, bitmap.pixels.data() + size_t(sourceY) * size_t(bitmap.width),
                              columns, count, oneBitFore, oneBitBack);
            else
                resolveRow(pass, resolved, ColumnSource{columns, 0}, count, sourceY, replacementColumns,
                           replacementY);
            resolvedY = sourceY;
            resolvedReplacementY = replacementY;
        }
        applyInk(areaRow(draw.area, row) + span.columnBegin, resolved, count, k);
    }
}

// The 1-bit bitmap of the next member in the same cast library, or null.
const DecodedBitmap* maskBitmapOf(const SpriteDraw& draw) {
    CastMember* next = findMemberInCast(draw.castLib, draw.sprite.member + 1);
    if (!next || next->type != MemberType::bitmap) return nullptr;
    const DecodedBitmap* mask = decodeBitmap(draw.castLib, *next);
    return mask && mask->bitDepth == 1 ? mask : nullptr;
}

bool hasReplacement(const SpriteDraw& draw, DecodedBitmap& bitmap) {
    const std::string_view movieName = draw.context.movie ? std::string_view(draw.context.movie->name) : "";
    if (!renderer().hooks.lookupReplacement(bitmap, stage().argbPalette, movieName)) return false;
    return bitmap.replacementWidth > 0 && bitmap.replacementHeight > 0 &&
           bitmap.replacementPixels.size() >=
               size_t(bitmap.replacementWidth) * size_t(bitmap.replacementHeight);
}

}  // namespace

void drawBitmapSprite(const SpriteDraw& draw) {
    DecodedBitmap* bitmap = decodeBitmap(draw.castLib, draw.member);
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return;
    if (bitmap->pixels.size() < size_t(bitmap->width) * size_t(bitmap->height)) return;
    PixelSpan span;
    if (!clipToArea(draw.area, draw.rect, span)) return;

    const StageState& stageState = stage();
    const SpriteChannel& sprite = draw.sprite;
    const int32_t k = blendPercent(sprite.blend);
    if (bitmap->bitDepth == 1) {
        // 1-bit pixels are the sprite's colours, written as they are whatever the ink.
        const BitmapPass pass{*bitmap, SkipRule::None, sprite.backColor};
        const uint32_t fore = stageState.argbPalette[size_t(sprite.foreColor & 0xFF)];
        const uint32_t back =
            inkSkipsBackground(sprite.ink) ? 0 : stageState.argbPalette[size_t(sprite.backColor & 0xFF)];
        drawRowByRow(draw, span, pass, fore, back, inkRow(Ink::copy), k);
        return;
    }

    const DecodedBitmap* mask = sprite.ink == Ink::mask ? maskBitmapOf(draw) : nullptr;
    BitmapPass pass{*bitmap, skipRuleOf(sprite.ink, mask != nullptr), sprite.backColor};
    if (mask) {
        pass.mask = mask;
        pass.maskShiftX = mask->regX - bitmap->regX;
        pass.maskShiftY = mask->regY - bitmap->regY;
    }
    pass.replaced = hasReplacement(draw, *bitmap);

    const bool leavesNothingOut = pass.rule == SkipRule::None && !pass.replaced;
    const InkUse ink{sprite.ink, leavesNothingOut && inkWritesSource(sprite.ink), k};
    if (pass.rule != SkipRule::MaskMember) {
        BitmapPass indexed = pass;
        indexed.replaced = false;
        if (const uint32_t* picture = resolvedBitmap(indexed)) {
            if (pass.replaced)
                drawReplacedRows(draw.area, span, picture, *bitmap, ink);
            else
                drawResolvedRows(draw.area, span, picture, bitmap->width, bitmap->height, ink);
            return;
        }
    }
    drawRowByRow(draw, span, pass, 0, 0, ink.copies ? copyRow : inkRow(ink.ink), k);
}

std::vector<uint32_t> bitmapToArgb(const DecodedBitmap& bitmap) {
    const size_t count = size_t(std::max(bitmap.width, 0)) * size_t(std::max(bitmap.height, 0));
    std::vector<uint32_t> out(count);
    const ArgbPalette& palette = stage().argbPalette;
    for (size_t i = 0; i < count && i < bitmap.pixels.size(); ++i) {
        const uint8_t p = bitmap.pixels[i];
        out[i] = bitmap.bitDepth == 1 ? (p ? 0xFF000000 : 0xFFFFFFFF) : palette[p];
    }
    return out;
}

}  // namespace tovrank

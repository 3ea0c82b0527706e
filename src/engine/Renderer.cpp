/*
 * Composes the stage picture from sprite channels, back to front, into a 32-bit buffer.
 * composeStage refreshes the palette tables, asks which areas changed, and redraws either those
 * areas or everything; composeHiRes always redraws everything at a larger scale and relies on the
 * palette tables composeStage built. Both paths end in drawMovieInArea, which finds each channel's
 * member and passes it to the drawer for its type; film loops come back into it with a temporary
 * context. The drawers clip to the area and map buffer pixels to source pixels, sharing the caches
 * and scratch rows in renderer().
 */
#include "engine/Renderer.h"

#include <algorithm>
#include <unordered_set>

#include "base/Session.h"
#include "engine/Inks.h"
#include "engine/RenderClip.h"
#include "engine/SpriteGeometry.h"
#include "engine/StageDamage.h"

namespace tovrank {

namespace {

constexpr uint32_t opaque = 0xFF000000;
constexpr uint16_t filmLoopOwnCastLib = 0xFFFF;  // a film loop's channel naming the loop's own library

// The clock a composition has read already, for its drawing of the stage: a frame reads the clock
// once for the stage, whatever parts of it are drawn.
std::optional<uint32_t> presetClock;

// The preset reading serves one call and is then gone. The stage's own channels take it; film
// loops and windows drawn afterwards in the same composition read the engine clock themselves.
uint32_t compositionClock() {
    if (!presetClock) return engineClock();
    const uint32_t clock = *presetClock;
    presetClock.reset();
    return clock;
}

// Only the low eight bits choose the entry, so 256 gives entry 0 and -1 gives entry 255, and the
// lookup cannot leave the table.
uint32_t paletteColor(int32_t index) {
    return stage().argbPalette[size_t(index & 0xFF)];
}

// Keeps the previous current context and puts it back on every way out.
class CurrentContextScope {
  public:
    // Scopes nest: a film loop makes its local context current while the movie around it is still
    // being drawn. Putting the old pointer back matters because that local context is destroyed as
    // soon as the loop is done.
    explicit CurrentContextScope(MovieContext& context) : previous_(stage().currentContext) {
        stage().currentContext = &context;
    }
    ~CurrentContextScope() { stage().currentContext = previous_; }
    CurrentContextScope(const CurrentContextScope&) = delete;
    CurrentContextScope& operator=(const CurrentContextScope&) = delete;

  private:
    MovieContext* previous_;
};

// The rectangle is in stage pixels with right and bottom exclusive: at scale 2, columns 10 to 20
// fill buffer columns 20 ... 39. Nothing is clipped here, so the caller must pass a rectangle that
// lies on the stage.
void fillStageRect(uint32_t* buffer, int32_t stride, int32_t scale, int32_t left, int32_t top, int32_t right,
                   int32_t bottom, uint32_t color) {
    for (int32_t y = top * scale; y < bottom * scale; ++y)
        std::fill(buffer + int64_t(y) * stride + left * scale, buffer + int64_t(y) * stride + right * scale,
                  color);
}

// ---- fields and buttons -----------------------------------------------------------------------

void drawTextSprite(const SpriteDraw& draw) {
    DecodedText* text = decodeText(draw.castLib, draw.member);
    if (!text) return;
    const TextImage* image = textImageFor(renderer().textImages, *text, stage().argbPalette, draw.caret);
    if (!image || image->width <= 0 || image->height <= 0) return;
    // The text image sets the size, not the sprite's rectangle, so text is not stretched when the
    // two differ.
    const Rect bounds{draw.rect.left, draw.rect.top, draw.rect.left + image->width,
                      draw.rect.top + image->height};
    PixelSpan span;
    if (!clipToArea(draw.area, bounds, span)) return;
    std::vector<int32_t>& columns = renderer().sourceColumns;
    mapSourceColumns(columns, image->width, span);
    // Pixels with alpha 0 are always left out. Alpha 1 is a marker: such pixels are left out only
    // under an ink that skips the background and are drawn in their own colour otherwise. The
    // marker is overwritten with full alpha before a pixel reaches the buffer.
    const uint32_t skippedAlpha = inkSkipsBackground(draw.sprite.ink) ? 0x01 : 0x00;
    for (int32_t row = span.rowBegin; row < span.rowEnd; ++row) {
        const uint32_t* source =
            image->pixels.data() +
            size_t(sourceIndex(image->height, span.top, span.height, row)) * size_t(image->width);
        uint32_t* out = areaRow(draw.area, row) + span.columnBegin;
        for (int32_t i = 0; i < span.columns(); ++i) {
            const uint32_t pixel = source[columns[size_t(i)]];
            const uint32_t alpha = pixel >> 24;
            if (alpha != 0 && alpha != skippedAlpha) out[i] = pixel | opaque;
        }
    }
}

// ---- shapes -------------------------------------------------------------------------------------

void drawShapeSprite(const SpriteDraw& draw) {
    const SpriteChannel& sprite = draw.sprite;
    const int32_t ink = sprite.ink;
    // With equal colours these inks leave nothing to see. Only the low eight bits are compared, as
    // in the palette lookup.
    if ((ink == Ink::transparent || ink == Ink::backgroundTransparent) &&
        (sprite.foreColor & 0xFF) == (sprite.backColor & 0xFF))
        return;
    PixelSpan span;
    if (!clipToArea(draw.area, draw.rect, span)) return;
    const uint32_t color = paletteColor(sprite.foreColor);
    const bool blend = ink == Ink::blend;
    const int32_t k = blendPercent(sprite.blend);
    const bool outline = draw.member.shapeFillType == 0;
    const int32_t s = draw.area.scale;
    // The edges come from the whole rectangle, not from its clipped part, so a shape cut off by
    // the area shows no false outline along the cut.
    const int32_t right = span.left + span.width;
    const int32_t bottom = span.top + span.height;
    // Callers pass columns of the unclipped rectangle; the clamp keeps the writes inside the area,
    // and a range that ends up empty paints nothing.
    auto paint = [&](uint32_t* out, int32_t from, int32_t to) {
        from = std::max(from, span.columnBegin);
        to = std::min(to, span.columnEnd);
        for (int32_t x = from; x < to; ++x)
            out[x] = blend ? blendInk(out[x], color, Ink::blend, k) : color;
    };
    for (int32_t row = span.rowBegin; row < span.rowEnd; ++row) {
        uint32_t* out = areaRow(draw.area, row);
        if (!outline || row < span.top + s || row >= bottom - s) {
            paint(out, span.left, right);
        } else {
            // The left and right edges, one stage pixel each; they meet in a rectangle two wide.
            const int32_t leftEdgeEnd = std::min(span.left + s, right);
            paint(out, span.left, leftEdgeEnd);
            // Starting no earlier than the end of the left edge keeps a pixel from being blended
            // twice. With left 10, right 11 and scale 1, the left edge paints column 10 and this
            // range is 11 to 11, which is empty.
            paint(out, std::max(right - s, leftEdgeEnd), right);
        }
    }
}

// ---- rich text ----------------------------------------------------------------------------------

uint32_t mixed(uint32_t src, uint32_t backdrop, uint32_t alpha) {
    // The weighted sum is divided by 255 and rounded down before it is shifted into place. Source
    // 200 over backdrop 100 at alpha 128 gives (25600 + 12700) / 255 = 150.
    auto component = [&](int shift) {
        return ((src >> shift & 0xFF) * alpha + (backdrop >> shift & 0xFF) * (255 - alpha)) / 255 << shift;
    };
    return opaque | component(16) | component(8) | component(0);
}

void drawRichTextSprite(const SpriteDraw& draw) {
    const std::vector<uint32_t>* picture = decodeRichText(draw.castLib, draw.member);
    const int32_t width = draw.member.richTextWidth;
    const int32_t height = draw.member.richTextHeight;
    // The size check protects the row arithmetic below, which trusts the member's width and height
    // to index the picture.
    if (!picture || width <= 0 || height <= 0 || picture->size() < size_t(width) * size_t(height)) return;
    const Rect bounds{draw.rect.left, draw.rect.top, std::min(draw.rect.right, draw.rect.left + width),
                      std::min(draw.rect.bottom, draw.rect.top + height)};
    PixelSpan unclipped;
    if (!clipToArea(draw.area, bounds, unclipped)) return;
    // The picture is not stretched: it keeps its own size from the sprite's corner.
    PixelSpan span = unclipped;
    // The clip above used the smaller of sprite and picture. Mapping needs the picture's full
    // size: for a picture 100 wide in a sprite 60 wide, a span width of 60 would squeeze all 100
    // columns in, while 100 shows the first 60 unchanged.
    span.width = width * draw.area.scale;
    span.height = height * draw.area.scale;
    std::vector<int32_t>& columns = renderer().sourceColumns;
    mapSourceColumns(columns, width, span);
    const bool overBuffer = inkSkipsBackground(draw.sprite.ink);
    const uint32_t background = opaque | draw.member.richTextBackColor;
    for (int32_t row = span.rowBegin; row < span.rowEnd; ++row) {
        const uint32_t* source =
            picture->data() + size_t(sourceIndex(height, span.top, span.height, row)) * size_t(width);
        uint32_t* out = areaRow(draw.area, row) + span.columnBegin;
        for (int32_t i = 0; i < span.columns(); ++i) {
            const uint32_t pixel = source[columns[size_t(i)]];
            const uint32_t alpha = pixel >> 24;
            // Under a background-skipping ink the text is mixed with what is already in the buffer
            // and empty pixels leave it alone. Otherwise the member's own background colour is
            // used, so empty pixels cover what lies below.
            const uint32_t backdrop = overBuffer ? out[i] : background;
            if (alpha > 0)
                out[i] = mixed(pixel, backdrop, alpha);
            else if (!overBuffer)
                out[i] = backdrop;
        }
    }
}

// ---- digital video ------------------------------------------------------------------------------

void drawVideoSprite(const SpriteDraw& draw, uint32_t clock) {
    const RendererHooks& hooks = renderer().hooks;
    const int32_t duration = hooks.videoDurationTicks(draw.castLib, draw.member);
    if (duration < 0) return;
    const auto frame =
        hooks.videoFrameAtTicks(draw.castLib, draw.member, videoTimeTicks(draw.sprite, clock, duration));
    if (!frame || frame->empty()) return;
    PixelSpan span;
    if (!clipToArea(draw.area, draw.rect, span)) return;
    std::vector<int32_t>& columns = renderer().sourceColumns;
    // The frame is stretched to the sprite's whole rectangle, even when only a part of it is
    // inside the area.
    mapSourceColumns(columns, frame->width, span);
    for (int32_t row = span.rowBegin; row < span.rowEnd; ++row) {
        const uint32_t* source = frame->row(sourceIndex(frame->height, span.top, span.height, row));
        uint32_t* out = areaRow(draw.area, row) + span.columnBegin;
        for (int32_t i = 0; i < span.columns(); ++i)
            out[i] = source[columns[size_t(i)]] | opaque;
    }
}

// ---- film loops ---------------------------------------------------------------------------------

void drawMovieInArea(const DrawArea& area, MovieContext& context);

// Copies one frame of the loop's score into a temporary context and draws that like a movie, in
// the same area and with the same clip. The depth counter must go up before the nested call and
// down after it, since a loop may contain itself.
void drawFilmLoopSprite(const SpriteDraw& draw) {
    RendererState& state = renderer();
    if (state.filmLoopDepth >= RendererState::maxFilmLoopDepth) return;
    const Score* score = filmLoopScore(draw.castLib, draw.member);
    if (!score || score->frames.empty()) return;
    const int32_t frameCount = score->frameCount();
    // The second remainder keeps a negative count in range. With 10 frames, 23 gives frame 3, and
    // -1 gives -1 + 10 = 9.
    const int32_t frameIndex = ((draw.sprite.framesSinceMemberChange % frameCount) + frameCount) % frameCount;
    const ScoreFrame& frame = score->frames[size_t(frameIndex)];

    MovieContext loop;
    loop.movie = draw.context.movie;
    for (int32_t c = 1; c <= ScoreFrame::spriteChannelCount; ++c) {
        const ScoreChannel& source = frame.channels[size_t(c - 1)];
        SpriteChannel& channel = loop.channels[size_t(c)];
        channel = SpriteChannel{};
        // An empty score channel stays invisible, so drawMovieInArea passes over it.
        channel.visible = 0;
        if (source.member == 0) continue;
        const bool ownLibrary = source.castLib == 0 || source.castLib == filmLoopOwnCastLib;
        channel.castLib = ownLibrary ? draw.castLib.libNumber : source.castLib;
        channel.member = source.member;
        channel.ink = source.ink;
        channel.foreColor = source.foreColor;
        channel.backColor = source.backColor;
        channel.stretch = source.stretch;
        channel.blend = source.blend;
        channel.width = source.width;
        channel.height = source.height;
        // Moves the channel from the loop's own coordinates to the area's: with the sprite at 100,
        // the member's left at 20 and the channel at 50, it lands at 130. The loop's contents are
        // moved but not scaled.
        channel.locH = draw.rect.left - draw.member.rectLeft + source.locH;
        channel.locV = draw.rect.top - draw.member.rectTop + source.locV;
        channel.visible = 1;
        // A loop inside this loop picks its frame by the same count, so both advance together.
        channel.framesSinceMemberChange = draw.sprite.framesSinceMemberChange;
    }
    ++state.filmLoopDepth;
    drawMovieInArea(draw.area, loop);
    --state.filmLoopDepth;
}

// ---- channels -----------------------------------------------------------------------------------

void drawSprite(const SpriteDraw& draw, uint32_t clock) {
    switch (draw.member.type) {
        case MemberType::bitmap:
            drawBitmapSprite(draw);
            break;
        case MemberType::filmLoop:
            drawFilmLoopSprite(draw);
            break;
        case MemberType::field:
        case MemberType::button:
            drawTextSprite(draw);
            break;
        case MemberType::shape:
            drawShapeSprite(draw);
            break;
        case MemberType::digitalVideo:
            drawVideoSprite(draw, clock);
            break;
        case MemberType::richText:
            drawRichTextSprite(draw);
            break;
        default:
            break;  // palettes, pictures, sounds, movies and scripts have no picture
    }
}

// Channels are drawn in rising order, so a higher channel covers a lower one. The context is made
// current before anything is looked up, and the previous one returns on every exit.
void drawMovieInArea(const DrawArea& area, MovieContext& context) {
    CurrentContextScope scope(context);
    if (!context.movie) return;
    const int32_t focusedChannel = renderer().hooks.focusedFieldChannel(context);
    const uint32_t clock = compositionClock();
    // The caret shows during the first half of each second: clock 0 ... 499 gives true, 500 ...
    // 999 gives false.
    const bool caretPhase = (clock / 500) % 2 == 0;
    for (int32_t channel = 1; channel <= spriteChannelCount; ++channel) {
        const SpriteChannel& sprite = context.channels[size_t(channel)];
        if (!sprite.visible || sprite.member == 0 || sprite.hidden) continue;
        CastLib* castLib = nullptr;
        CastMember* member = findMember(*context.movie, sprite.castLib, sprite.member, &castLib);
        if (!member || !castLib) continue;
        const Rect rect = spriteRect(context, channel);
        // A quick test against the area's full size; the drawers clip to the narrower area.clip
        // themselves.
        if (rect.right <= 0 || rect.bottom <= 0 || rect.left >= area.width || rect.top >= area.height)
            continue;
        const bool caret = channel == focusedChannel && caretPhase;
        drawSprite({area, context, sprite, channel, rect, *castLib, *member, caret}, clock);
    }
}

}  // namespace

RendererState& renderer() {
    static RendererState state;
    return state;
}

// Empties the caches and puts the default hooks back (resetEngineLayer).
void resetRenderer() {
    renderer() = RendererState{};
    drawWholeStageNext();
    presetClock.reset();
}

// Must run while the members still hold their decoded text and bitmaps, because the cache entries
// are found by those addresses.
void forgetMovieImages(const Movie& movie) {
    std::unordered_set<const void*> decoded;
    for (const std::unique_ptr<CastLib>& castLib : movie.castLibs) {
        if (!castLib) continue;
        for (const CastMember& member : castLib->members) {
            if (member.textCache) decoded.insert(member.textCache.get());
            if (member.bitmapCache) decoded.insert(member.bitmapCache.get());
        }
    }
    // A movie loaded later may reuse the addresses the last composition was compared by.
    drawWholeStageNext();
    RendererState& state = renderer();
    std::erase_if(state.textImages.entries, [&](const auto& entry) { return decoded.contains(entry.first); });
    std::erase_if(state.matteMasks, [&](const auto& entry) { return decoded.contains(entry.first); });
    std::erase_if(state.resolvedBitmaps, [&](const auto& entry) {
        if (!decoded.contains(entry.first.bitmap)) return false;
        // The running total has to shrink with each erased entry, or the pixel budget would count
        // pictures that are gone.
        state.resolvedPixelCount -= entry.second.pixels.size();
        return true;
    });
}

int32_t videoTimeTicks(const SpriteChannel& sprite, uint32_t clock, int32_t durationTicks) {
    const int64_t elapsed = clockDifference(clock, uint32_t(sprite.rateStartTime));
    // Elapsed milliseconds become whole ticks before the rate is applied: 2500 ms is 150 ticks, so
    // a start at 30 with rate 1 gives 180. A video of 120 ticks then stays at 120.
    const int64_t ticks = int64_t(sprite.movieTime) + elapsed * 60 / 1000 * sprite.movieRate;
    // The upper bound is raised to at least 0 because std::clamp needs bounds in order.
    return int32_t(std::clamp<int64_t>(ticks, 0, std::max(durationTicks, 0)));
}

void drawMovie(ImageView buffer, const Rect& area, MovieContext& context) {
    const StageState& state = stage();
    DrawArea draw;
    draw.buffer = buffer.pixels;
    draw.scale = std::max(state.renderScale, 1);
    draw.stride = buffer.stride;
    draw.x0 = area.left;
    draw.y0 = area.top;
    draw.width = area.width();
    draw.height = area.height();
    // Nothing is drawn outside the stage, whatever area a caller names.
    const Rect stageInArea = Rect{0, 0, stageWidth, stageHeight}.offset(-area.left, -area.top);
    // The clip is in area coordinates. An area from -20 to 80 across is 100 wide and the stage
    // begins at its column 20, so the columns 20 to 100 remain.
    draw.clip = Rect{0, 0, draw.width, draw.height}.intersection(stageInArea);
    drawMovieInArea(draw, context);
}

// The scale and stride in the stage state hold only during the composition, where drawMovie reads
// the scale, and go back to scale 1 at the end. Windows are painted after the stage, in list
// order, so a later one covers an earlier one.
void composeScaled(uint32_t* buffer, int32_t scale) {
    StageState& state = stage();
    ++renderer().compositions;
    state.renderScale = scale;
    state.renderStride = stageWidth * scale;
    std::fill_n(buffer, size_t(stageWidth) * size_t(stageHeight) * size_t(scale) * size_t(scale),
                paletteColor(int32_t(state.stageColor)));
    const ImageView composed(buffer, stageWidth * scale, stageHeight * scale);
    drawMovie(composed, Rect{0, 0, stageWidth, stageHeight}, state.stageContext);
    for (const auto& window : state.windows) {
        if (!window || !window->open || !window->visible || !window->context) continue;
        // A window that is even partly off the stage is skipped whole, which also meets the needs
        // of fillStageRect.
        if (window->left < 0 || window->top < 0 || window->right > stageWidth || window->bottom > stageHeight)
            continue;
        if (window->right <= window->left || window->bottom <= window->top) continue;
        const Movie* movie = window->context->movie;
        // A window without a movie is still filled, with palette entry 0, and gets no sprites.
        fillStageRect(buffer, state.renderStride, scale, window->left, window->top, window->right,
                      window->bottom, paletteColor(movie ? int32_t(movie->stageColor) : 0));
        drawMovie(composed, Rect{window->left, window->top, window->right, window->bottom}, *window->context);
    }
    state.renderScale = 1;
    state.renderStride = stageWidth;
}

namespace {

// Composes only `areas` of the stage into the stage buffer: in each, the stage colour and then every
// sprite clipped to it. The stage shows no window (a window makes the whole stage be composed).
void composeStageAreas(uint32_t* buffer, const std::vector<Rect>& areas, uint32_t clock) {
    StageState& state = stage();
    // Counts as one composition however many areas are drawn.
    ++renderer().compositions;
    const uint32_t background = paletteColor(int32_t(state.stageColor));
    for (const Rect& rect : areas) {
        fillStageRect(buffer, stageWidth, 1, rect.left, rect.top, rect.right, rect.bottom, background);
        DrawArea area;
        area.buffer = buffer;
        // The area keeps its default origin and size, the whole stage, so sprite positions stay in
        // stage coordinates and only the clip narrows the drawing.
        area.clip = rect;
        // Set again for each area because the first read uses it up; otherwise later areas could
        // show the caret or a video at another moment.
        presetClock = clock;
        drawMovieInArea(area, state.stageContext);
    }
}

}  // namespace

uint32_t* composeStage() {
    StageState& state = stage();
    if (state.stageBuffer.empty()) {
        state.stageBuffer.assign(size_t(stageWidth) * size_t(stageHeight), 0);
        // A new buffer holds no earlier picture to keep, so redrawing only the changed areas would
        // leave the rest blank.
        drawWholeStageNext();
    }
    // Comes before any drawing, since the fills and sprites below take their colours from this
    // table.
    rebuildArgbPalette();
    rebuildFadeFactors();
    if (!state.stageContext.movie) {
        drawWholeStageNext();
        composeScaled(state.stageBuffer.data(), 1);
        return state.stageBuffer.data();
    }
    // One reading serves both the search for changes and the drawing, so what is drawn matches
    // what was found to have changed.
    const uint32_t clock = engineClock();
    const StageAreas& changed = changedStageAreas(clock);
    if (changed.whole) {
        presetClock = clock;
        composeScaled(state.stageBuffer.data(), 1);
    } else {
        composeStageAreas(state.stageBuffer.data(), changed.areas, clock);
    }
    // A leftover reading would be taken by a later composition as the present time.
    presetClock.reset();
    return state.stageBuffer.data();
}

uint32_t* composeHiRes() {
    const int32_t scale = renderer().hooks.stageScale();
    if (scale < 2) return nullptr;
    StageState& state = stage();
    const size_t size = size_t(stageWidth) * size_t(stageHeight) * size_t(scale) * size_t(scale);
    // The buffer is replaced only when the scale changes; its old contents do not matter, because
    // composeScaled fills it completely first. Scale 2 needs 1280 x 960 = 1228800 pixels.
    if (state.hiResBuffer.size() != size) state.hiResBuffer.assign(size, 0);
    composeScaled(state.hiResBuffer.data(), scale);
    return state.hiResBuffer.data();
}

}  // namespace tovrank

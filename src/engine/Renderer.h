// The stage renderer: turns the sprite channels of the stage and of every open movie window into a
// 32-bit ARGB picture of the 640 x 480 stage (or an integer multiple of it for texture packs). It
// reads the channels as they are at the moment of composition and redraws the whole buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Image.h"
#include "engine/EngineState.h"
#include "engine/PaletteFade.h"
#include "engine/TextImageCache.h"

namespace tovrank {

// What the renderer asks of other parts of the engine. Every hook has a working default: no focused
// field, no video, no replacement, scale 1.
struct RendererHooks {
    // The channel of the field being edited in a context (0: none).
    std::function<int32_t(const MovieContext& context)> focusedFieldChannel = [](const MovieContext&) {
        return 0;
    };
    // Digital video: the length of the member's video in ticks, or below 0 when it cannot be opened.
    std::function<int32_t(CastLib& castLib, CastMember& member)> videoDurationTicks =
        [](CastLib&, CastMember&) { return -1; };
    // The picture (0xAARRGGBB) of the member's video at a time in ticks, or nothing.
    std::function<std::optional<ConstImageView>(CastLib& castLib, CastMember& member, int32_t ticks)>
        videoFrameAtTicks =
            [](CastLib&, CastMember&, int32_t) -> std::optional<ConstImageView> { return std::nullopt; };
    // Texture packs: true when the bitmap has a replacement picture (in its replacement fields).
    std::function<bool(DecodedBitmap& bitmap, const ArgbPalette& palette, std::string_view movieName)>
        lookupReplacement = [](DecodedBitmap&, const ArgbPalette&, std::string_view) { return false; };
    // Texture packs: the scale of the high-resolution stage (1 ... 4).
    std::function<int32_t()> stageScale = [] { return 1; };
};

// The part of the buffer being drawn into: a movie's area on the stage and the buffer's layout.
struct DrawArea {
    uint32_t* buffer = nullptr;   // the whole composed buffer
    int32_t stride = stageWidth;  // pixels per buffer row
    int32_t scale = 1;            // buffer pixels per stage pixel
    int32_t x0 = 0, y0 = 0;       // the area's top-left corner on the stage
    int32_t width = stageWidth, height = stageHeight;
    // The part of the area (in area coordinates) that lies on the stage; drawing stays inside it.
    Rect clip{0, 0, stageWidth, stageHeight};
};

// One channel to draw, with its member and its rectangle in area coordinates.
struct SpriteDraw {
    const DrawArea& area;
    MovieContext& context;
    const SpriteChannel& sprite;
    int32_t channel;
    Rect rect;
    CastLib& castLib;
    CastMember& member;
    bool caret;  // the caret of the focused field is shown in this composition
};

// A bitmap in the colours of the current palette with the pixels its ink leaves out set to 0; kept
// while the palette stays the same, so that a steady frame only copies and combines rows.
struct ResolvedBitmapKey {
    const DecodedBitmap* bitmap = nullptr;
    int32_t skipRule = 0;   // which pixels the ink leaves out
    int32_t backColor = 0;  // the colour left out by the background-transparent ink

    bool operator==(const ResolvedBitmapKey&) const = default;
};
struct ResolvedBitmapKeyHash {
    size_t operator()(const ResolvedBitmapKey& key) const {
        return std::hash<const void*>()(key.bitmap) ^
               (size_t(key.skipRule) << 8 | size_t(uint32_t(key.backColor)) << 16);
    }
};
struct ResolvedBitmap {
    std::vector<uint32_t> pixels;
    uint64_t paletteGeneration = 0;
    uint64_t lastUsed = 0;  // the composition that last drew it
};

struct RendererState {
    static constexpr size_t matteMaskCapacity = 4096;
    // Film loops inside film loops are drawn to this depth (a loop that shows itself ends here).
    static constexpr int32_t maxFilmLoopDepth = 8;

    RendererHooks hooks;
    TextImageCache textImages;
    // 1 = opaque, 0 = the white area connected to the bitmap's border; per decoded bitmap.
    std::unordered_map<const DecodedBitmap*, std::vector<uint8_t>> matteMasks;
    int32_t filmLoopDepth = 0;

    std::unordered_map<ResolvedBitmapKey, ResolvedBitmap, ResolvedBitmapKeyHash> resolvedBitmaps;
    size_t resolvedPixelCount = 0;
    // Resolved bitmaps are kept up to this many pixels (64 MB); the least recently drawn go first.
    size_t resolvedPixelBudget = size_t(1) << 24;
    // The palette the resolved bitmaps were made with changes its generation when it changes.
    ArgbPalette generationPalette{};
    uint64_t paletteGeneration = 1;
    uint64_t compositions = 0;

    // Scratch rows reused by every drawing, so that steady composition allocates nothing.
    std::vector<int32_t> sourceColumns;
    std::vector<int32_t> replacementColumns;
    std::vector<uint32_t> sourceRow;
    std::vector<int32_t> fadeColumns;
    std::vector<uint64_t> fadeLanes;
    std::vector<uint8_t> oneOffMatte;
    std::vector<int32_t> floodStack;
};

RendererState& renderer();
// Drops every picture made from the movie's members (text images, matte masks, resolved bitmaps):
// they are keyed by the members' addresses, which a movie loaded later may reuse.
void forgetMovieImages(const Movie& movie);

// Composes the stage at scale 1 into the stage buffer and returns it (640 x 480 pixels).
uint32_t* composeStage();
// Composes the high-resolution stage at the texture packs' scale; null when that scale is below 2.
// composeStage runs first (it builds the palette tables).
uint32_t* composeHiRes();
// Composes the stage and the open windows into `buffer` of (640 s) x (480 s) pixels.
void composeScaled(uint32_t* buffer, int32_t scale);
// Draws channels 1 ... 48 of `context` into `area` (stage coordinates) of `buffer`, the whole buffer
// being composed at the composition's scale. The context is current while it runs.
void drawMovie(ImageView buffer, const Rect& area, MovieContext& context);

void drawBitmapSprite(const SpriteDraw& draw);

// The bitmap as ARGB pixels: 8-bit pixels through argbPalette, 1-bit pixels black (set) and white.
std::vector<uint32_t> bitmapToArgb(const DecodedBitmap& bitmap);

// A digital video sprite's time in ticks at `clock`, kept to 0 ... durationTicks.
int32_t videoTimeTicks(const SpriteChannel& sprite, uint32_t clock, int32_t durationTicks);

}  // namespace tovrank

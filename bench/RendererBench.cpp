// Stage composition against the memory-bandwidth floor: a 640 x 480 stage with 48 bitmap sprites of
// 160 x 120 in mixed inks (copy, transparent, matte, blend, background transparent), composed at
// the scales 1 to 4, and side by side the same pixels written by a plain copy loop (the stage
// fill and every sprite's rectangle copied from a ready-made source). Prints the time per frame of
// both and their ratio. At 2, 3 and 4 the scene is composed a second time with replacement pictures of
// the stage's scale for half of the bitmaps (as texture packs give them), with the frames per second,
// and once more at 4 half way through a palette fade, which tints the replacement pictures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/Session.h"
#include "engine/EngineStartup.h"
#include "engine/EngineState.h"
#include "engine/Inks.h"
#include "engine/PaletteFade.h"
#include "engine/Renderer.h"

namespace tovrank {
namespace {

constexpr int32_t spriteWidth = 160;
constexpr int32_t spriteHeight = 120;
constexpr int32_t spriteCount = 48;
constexpr int32_t bitmapCount = 8;
constexpr int32_t inks[] = {Ink::copy, Ink::transparent, Ink::matte, Ink::blend, Ink::backgroundTransparent};

// A picture with a white frame (left out by matte), an enclosed white window (kept by matte) and
// colours everywhere else, some of them the back colour 7.
void paintBitmap(DecodedBitmap& bitmap, int32_t seed) {
    bitmap.width = spriteWidth;
    bitmap.height = spriteHeight;
    bitmap.bitDepth = 8;
    bitmap.pixels.resize(size_t(spriteWidth) * spriteHeight);
    for (int32_t y = 0; y < spriteHeight; ++y) {
        for (int32_t x = 0; x < spriteWidth; ++x) {
            const bool frame = x < 6 || y < 6 || x >= spriteWidth - 6 || y >= spriteHeight - 6;
            const bool window = x >= 60 && x < 90 && y >= 40 && y < 70;
            const uint8_t colour = uint8_t(1 + (x * 7 + y * 13 + seed * 31) % 254);
            bitmap.pixels[size_t(y) * spriteWidth + size_t(x)] = frame || window ? 0 : colour;
        }
    }
}

struct Scene {
    Movie movie;
    std::vector<Rect> rects;  // where each sprite lands on the stage (clipped)
};

std::unique_ptr<Scene> buildScene() {
    auto scene = std::make_unique<Scene>();
    auto castLib = std::make_unique<CastLib>();
    castLib->members.resize(bitmapCount);
    for (int32_t i = 0; i < bitmapCount; ++i) {
        CastMember& member = castLib->members[size_t(i)];
        member.type = MemberType::bitmap;
        member.bitmapCache = std::make_unique<DecodedBitmap>();
        paintBitmap(*member.bitmapCache, i);
    }
    scene->movie.castLibs.push_back(std::move(castLib));

    resetEngineLayer();
    StageState& state = stage();
    state.currentPalette = systemPalette();
    state.stageColor = 42;
    state.stageContext.movie = &scene->movie;
    for (int32_t c = 1; c <= spriteCount; ++c) {
        SpriteChannel& sprite = state.stageContext.channels[size_t(c)];
        const int32_t i = c - 1;
        sprite.castLib = 1;
        sprite.member = 1 + i % bitmapCount;
        sprite.ink = inks[size_t(i) % std::size(inks)];
        sprite.blend = 60;
        sprite.backColor = 7;
        // Three layers of a 4 x 4 grid, shifted so that sprites overlap and some cross the edges.
        sprite.locH = (i % 4) * spriteWidth + (i / 16) * 37 - 20;
        sprite.locV = ((i / 4) % 4) * spriteHeight + (i / 16) * 23 - 10;
        scene->rects.push_back({std::max(sprite.locH, 0), std::max(sprite.locV, 0),
                                std::min(sprite.locH + spriteWidth, stageWidth),
                                std::min(sprite.locV + spriteHeight, stageHeight)});
    }
    return scene;
}

// Gives bitmaps 1, 3, 5 and 7 a replacement picture of `scale` times their size, partly see-through.
void replaceHalfOfTheBitmaps(Scene& scene, int32_t scale) {
    RendererHooks& hooks = renderer().hooks;
    hooks.lookupReplacement = [](DecodedBitmap& bitmap, const ArgbPalette&, std::string_view) {
        return !bitmap.replacementPixels.empty();
    };
    for (int32_t i = 0; i < bitmapCount; ++i) {
        DecodedBitmap& bitmap = *scene.movie.castLibs[0]->members[size_t(i)].bitmapCache;
        bitmap.replacementPixels.clear();
        if (i % 2 == 0) continue;
        bitmap.replacementWidth = spriteWidth * scale;
        bitmap.replacementHeight = spriteHeight * scale;
        for (int32_t y = 0; y < bitmap.replacementHeight; ++y)
            for (int32_t x = 0; x < bitmap.replacementWidth; ++x)
                bitmap.replacementPixels.push_back(
                    (x + y) % 17 == 0 ? 0x20000000u : 0xFF000000u | uint32_t(x * 977 + y * 131));
    }
}

// The floor: the stage fill and every sprite rectangle copied from a source at the same scale.
void plainCopy(uint32_t* out, const uint32_t* source, const std::vector<Rect>& rects, int32_t scale) {
    const size_t stride = size_t(stageWidth) * size_t(scale);
    std::fill_n(out, stride * size_t(stageHeight) * size_t(scale), 0xFF336699u);
    for (const Rect& rect : rects) {
        const size_t width = size_t(rect.right - rect.left) * size_t(scale);
        for (int32_t y = rect.top * scale; y < rect.bottom * scale; ++y) {
            uint32_t* row = out + size_t(y) * stride + size_t(rect.left) * size_t(scale);
            const uint32_t* from = source + size_t(y - rect.top * scale) * width;
            for (size_t x = 0; x < width; ++x)
                row[x] = from[x];
        }
    }
}

template <typename Work>
double microsecondsPerFrame(Work work, int32_t frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int32_t frame = 0; frame < frames; ++frame)
        work();
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / frames;
}

uint32_t checksum(const std::vector<uint32_t>& pixels) {
    uint32_t sum = 0;
    for (uint32_t p : pixels)
        sum = sum * 31 + p;
    return sum;
}

// One row of the table: the stage composed at `scale` against the plain copy of the same pixels.
void printCompositionAgainstCopy(const std::vector<Rect>& rects, int32_t scale) {
    const size_t size = size_t(stageWidth) * stageHeight * size_t(scale) * size_t(scale);
    std::vector<uint32_t> composed(size), copied(size);
    std::vector<uint32_t> source(size_t(spriteWidth) * spriteHeight * size_t(scale) * size_t(scale),
                                 0xFF808080u);
    const int32_t frames = 40 / (scale * scale) + 4;
    // Rounds alternate so that both loops see the same machine state.
    double compose = 1e30, copy = 1e30;
    for (int32_t round = 0; round < 7; ++round) {
        compose =
            std::min(compose, microsecondsPerFrame([&] { composeScaled(composed.data(), scale); }, frames));
        copy = std::min(copy, microsecondsPerFrame(
                                  [&] { plainCopy(copied.data(), source.data(), rects, scale); }, frames));
    }
    std::printf("%5d  %16.1f  %13.1f  %5.2f  %8.0f   (checksums %08x %08x)\n", scale, compose, copy,
                compose / copy, 1e6 / compose, checksum(composed), checksum(copied));
}

}  // namespace
}  // namespace tovrank

int main() {
    using namespace tovrank;
    session().headlessMode = true;
    auto scene = buildScene();
    composeStage();  // builds the palette tables and the matte masks

    std::printf("48 sprites of 160 x 120 (copy, transparent, matte, blend, background transparent)\n");
    std::printf("scale  compose us/frame  copy us/frame  ratio  frames/s\n");
    for (int32_t scale : {1, 2, 3, 4})
        printCompositionAgainstCopy(scene->rects, scale);

    // A steady scene where one sprite moves: only the areas it left and entered are composed again.
    {
        SpriteChannel& mover = stage().stageContext.channels[1];
        const int32_t startH = mover.locH;
        double moving = 1e30, whole = 1e30;
        std::vector<uint32_t> composed(size_t(stageWidth) * stageHeight);
        for (int32_t round = 0; round < 7; ++round) {
            moving = std::min(moving, microsecondsPerFrame(
                                          [&] {
                                              mover.locH = startH + (mover.locH - startH + 3) % 200;
                                              composeStage();
                                          },
                                          40));
            whole = std::min(whole, microsecondsPerFrame([&] { composeScaled(composed.data(), 1); }, 40));
        }
        std::printf(
            "one sprite moving (scale 1): %.1f us/frame against %.1f for the whole stage, ratio %.2f\n",
            moving, whole, moving / whole);
    }

    // Texture packs: half of the bitmaps replaced by pictures drawn at full detail.
    std::printf("with replacement pictures for 4 of the 8 bitmaps\n");
    std::printf("scale  compose us/frame  copy us/frame  ratio  frames/s\n");
    for (int32_t scale : {2, 3, 4}) {
        replaceHalfOfTheBitmaps(*scene, scale);
        printCompositionAgainstCopy(scene->rects, scale);
    }

    // During a palette fade every frame has new colours: the bitmaps are resolved again each time.
    {
        std::vector<uint32_t> copied(size_t(stageWidth) * stageHeight);
        std::vector<uint32_t> source(size_t(spriteWidth) * spriteHeight, 0xFF808080u);
        uint8_t level = 0;
        double compose = 1e30, copy = 1e30;
        for (int32_t round = 0; round < 7; ++round) {
            compose = std::min(compose, microsecondsPerFrame(
                                            [&] {
                                                stage().currentPalette[3] = ++level;
                                                composeStage();
                                            },
                                            20));
            copy = std::min(copy, microsecondsPerFrame(
                                      [&] { plainCopy(copied.data(), source.data(), scene->rects, 1); }, 20));
        }
        std::printf("fading (scale 1, new palette every frame): %.1f us/frame, ratio %.2f\n", compose,
                    compose / copy);
    }

    // Half way through a fade to black, with the replacement pictures of scale 4.
    {
        StageState& state = stage();
        state.paletteFade.active = true;
        state.paletteFade.source = state.currentPalette;
        state.paletteFade.target.fill(0);
        for (uint8_t& component : state.currentPalette)
            component = uint8_t(component / 2);
        rebuildArgbPalette();
        rebuildFadeFactors();
        std::printf("half way through a palette fade, with the replacement pictures\n");
        std::printf("scale  compose us/frame  copy us/frame  ratio  frames/s\n");
        printCompositionAgainstCopy(scene->rects, 4);
    }
    return 0;
}

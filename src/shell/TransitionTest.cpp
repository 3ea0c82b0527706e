/*
 * Renders the transitions between two generated pictures and saves one file per code. Both
 * pictures are built once and differ clearly in colour and pattern, so it shows in each sample
 * which pixels come from which side.
 */
#include "shell/TransitionTest.h"

#include <cstdint>
#include <vector>

#include "base/Text.h"
#include "engine/EngineState.h"
#include "engine/StageImage.h"
#include "engine/Transitions.h"

namespace tovrank {

namespace {

constexpr int32_t lastSampledCode = 52;
constexpr int32_t sampleChunk = 8;
constexpr double sampleProgress = 0.35;

using Picture = std::vector<uint32_t>;

template <typename PixelAt>
Picture makeStagePicture(PixelAt pixelAt) {
    Picture picture(size_t(stageWidth) * stageHeight);
    for (int32_t y = 0; y < stageHeight; ++y) {
        for (int32_t x = 0; x < stageWidth; ++x)
            picture[size_t(y) * stageWidth + size_t(x)] = pixelAt(x, y);
    }
    return picture;
}

// White 4-pixel grid lines every 80 pixels over a blue ground that changes from row to row.
Picture gridPicture() {
    return makeStagePicture([](int32_t x, int32_t y) -> uint32_t {
        if (x % 80 < 4 || y % 80 < 4) return 0xFFFFFFFF;
        // The row term stays within bits 6 to 15, at most 1017 << 6 = 65088, so it alters green
        // and blue but not red. Row 60 gives 127 << 6 = 0x1FC0 and the colour 0xFF205FC0.
        return 0xFF2040C0 | uint32_t(y * 255 / 120) << 6;
    });
}

// Orange diagonal stripes, a little bluer towards the right, with black gaps.
Picture stripedPicture() {
    return makeStagePicture([](int32_t x, int32_t y) -> uint32_t {
        // Of every 60 diagonals 54 are orange and 6 black. The column term is at most 254, so it
        // stays inside the blue byte.
        if ((x + y) % 60 > 5) return 0xFFF09020 | uint32_t(x * 255 / 640);
        return 0xFF000000;
    });
}

}  // namespace

int runTransitionTest(const std::string& folder) {
    const Picture from = gridPicture();
    const Picture to = stripedPicture();
    Picture out(from.size());
    for (int32_t code = 1; code <= lastSampledCode; ++code) {
        renderTransitionStep(ImageView(out.data(), stageWidth, stageHeight),
                             ConstImageView(from.data(), stageWidth, stageHeight),
                             ConstImageView(to.data(), stageWidth, stageHeight), code, sampleChunk,
                             sampleProgress, 1, Rect{0, 0, stageWidth, stageHeight});
        saveBmp(formatText("%s/t%02d.bmp", folder.c_str(), code),
                ConstImageView(out.data(), stageWidth, stageHeight));
    }
    return 0;
}

}  // namespace tovrank

#include "engine/Transitions.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/EngineState.h"

namespace tovrank {

namespace {

// Everything one step needs, worked out once. "Area" positions count from the area's top-left corner;
// buffer rows and columns are stage rows and columns times the scale.
struct Step {
    int32_t scale = 1;
    int64_t stride = stageWidth;
    const uint32_t* previous = nullptr;  // the area's top-left buffer pixel in each picture
    const uint32_t* next = nullptr;
    uint32_t* out = nullptr;
    int32_t width = 0, height = 0;              // the area in stage pixels
    int32_t bufferWidth = 0, bufferHeight = 0;  // the area in buffer pixels
    double progress = 0;
    int32_t block = 1;        // block size of the dissolves and bands
    int32_t stripWidth = 8;   // width of the strips and of the wide dissolve's blocks
    int32_t blockHeight = 6;  // height of the wide dissolve's blocks
    int32_t px = 0, py = 0;   // how far the motion has come, in stage pixels
    double halfWidth = 0, halfHeight = 0;

    const uint32_t* previousRow(int32_t row) const { return previous + row * stride; }
    const uint32_t* nextRow(int32_t row) const { return next + row * stride; }
    uint32_t* outRow(int32_t row) const { return out + row * stride; }
};

// ---- Random thresholds: the same position gives the same threshold at every step. ----

constexpr double hashThreshold(uint32_t h) {
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return double((h >> 8) ^ (h >> 23)) * 0x1p-24;
}

constexpr double positionThreshold(uint32_t a, uint32_t b) {
    return hashThreshold(a * 0x8DA6B343u ^ b * 0xD8163841u);
}

// ---- Pattern codes: each stage pixel of the area shows the new picture or the old one. ----

// Fills showsNew[0 .. width) for stage row y of the area.
using RowRule = void (*)(const Step& step, int32_t y, uint8_t* showsNew);

template <typename Condition>
void fillRow(const Step& step, uint8_t* showsNew, Condition condition) {
    for (int32_t x = 0; x < step.width; ++x)
        showsNew[x] = condition(x) ? 1 : 0;
}

void fillWholeRow(const Step& step, uint8_t* showsNew, bool value) {
    std::memset(showsNew, value ? 1 : 0, size_t(step.width));
}

// Distance from the vertical (horizontal) centre line, 0 at the centre and towards 1 at the edges.
double centreDistanceX(const Step& step, int32_t x) {
    double d = x + 0.5 - step.halfWidth;
    return (d < 0 ? -d : d) / step.halfWidth;
}
double centreDistanceY(const Step& step, int32_t y) {
    double d = y + 0.5 - step.halfHeight;
    return (d < 0 ? -d : d) / step.halfHeight;
}

void wipeFromLeft(const Step& step, int32_t, uint8_t* row) {
    fillRow(step, row, [&](int32_t x) { return x < step.px; });
}
void wipeFromRight(const Step& step, int32_t, uint8_t* row) {
    fillRow(step, row, [&](int32_t x) { return step.width - 1 - x < step.px; });
}
void wipeFromTop(const Step& step, int32_t y, uint8_t* row) {
    fillWholeRow(step, row, y < step.py);
}
void wipeFromBottom(const Step& step, int32_t y, uint8_t* row) {
    fillWholeRow(step, row, step.height - 1 - y < step.py);
}

void openFromVerticalLine(const Step& step, int32_t, uint8_t* row) {
    fillRow(step, row, [&](int32_t x) { return step.progress > centreDistanceX(step, x); });
}
void closeFromLeftAndRight(const Step& step, int32_t, uint8_t* row) {
    fillRow(step, row, [&](int32_t x) { return centreDistanceX(step, x) > 1 - step.progress; });
}
void openFromHorizontalLine(const Step& step, int32_t y, uint8_t* row) {
    fillWholeRow(step, row, step.progress > centreDistanceY(step, y));
}
void closeFromTopAndBottom(const Step& step, int32_t y, uint8_t* row) {
    fillWholeRow(step, row, centreDistanceY(step, y) > 1 - step.progress);
}
void boxFromCentre(const Step& step, int32_t y, uint8_t* row) {
    if (!(step.progress > centreDistanceY(step, y))) return fillWholeRow(step, row, false);
    openFromVerticalLine(step, y, row);
}
void boxFromEdges(const Step& step, int32_t y, uint8_t* row) {
    if (centreDistanceY(step, y) > 1 - step.progress) return fillWholeRow(step, row, true);
    closeFromLeftAndRight(step, y, row);
}

void pixelDissolve(const Step& step, int32_t y, uint8_t* row) {
    fillRow(step, row,
            [&](int32_t x) { return step.progress > positionThreshold(uint32_t(x), uint32_t(y)); });
}
// Dissolve in blocks of blockWidth x blockHeight stage pixels.
void dissolveBlocks(const Step& step, int32_t y, uint8_t* row, int32_t blockWidth, int32_t blockHeight) {
    const uint32_t blockRow = uint32_t(y / blockHeight);
    fillRow(step, row,
            [&](int32_t x) { return step.progress > positionThreshold(uint32_t(x / blockWidth), blockRow); });
}
void squareDissolve(const Step& step, int32_t y, uint8_t* row) {
    dissolveBlocks(step, y, row, step.block, step.block);
}
void wideDissolve(const Step& step, int32_t y, uint8_t* row) {
    dissolveBlocks(step, y, row, step.stripWidth, step.blockHeight);
}
void stripSquareDissolve(const Step& step, int32_t y, uint8_t* row) {
    dissolveBlocks(step, y, row, step.stripWidth, step.stripWidth);
}

constexpr std::array<std::array<uint8_t, 4>, 4> ditherMatrix = {{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

void orderedDither(const Step& step, int32_t y, uint8_t* row) {
    const auto& matrixRow = ditherMatrix[size_t(y % 4)];
    fillRow(step, row, [&](int32_t x) { return step.progress > (matrixRow[size_t(x % 4)] + 0.5) / 16; });
}

void randomRows(const Step& step, int32_t y, uint8_t* row) {
    fillWholeRow(step, row,
                 step.progress > hashThreshold(uint32_t(y / step.block) * 0xD8163841u ^ 0xDF8EE6D5u));
}
void randomColumns(const Step& step, int32_t, uint8_t* row) {
    fillRow(step, row, [&](int32_t x) {
        return step.progress > hashThreshold(uint32_t(x / step.block) * 0x8DA6B343u ^ 0x48F46ACBu);
    });
}

// Blinds 48 rows high, each opening downwards from its top.
void horizontalBlinds(const Step& step, int32_t y, uint8_t* row) {
    fillWholeRow(step, row, 48 * step.progress > y % 48);
}
// Blinds 64 columns wide, each opening rightwards from its left.
void verticalBlinds(const Step& step, int32_t, uint8_t* row) {
    fillRow(step, row, [&](int32_t x) { return 64 * step.progress > x % 64; });
}

// Squares of 40 pixels: the even ones fill top-down in the first half, the odd ones in the second.
void checkerboard(const Step& step, int32_t y, uint8_t* row) {
    const double rowThreshold = ((y % 40) + 0.5) / 40;
    const int32_t squareRow = y / 40;
    fillRow(step, row, [&](int32_t x) {
        const bool even = (x / 40 + squareRow) % 2 == 0;
        const double reached = even ? 2 * step.progress : 2 * step.progress - 1;
        return reached > rowThreshold;
    });
}

// How far strip k of n has filled, as a share of its length: strips start one after another.
double stripFill(const Step& step, int32_t k, int32_t n) {
    return std::clamp(2 * step.progress - double(k) / n, 0.0, 1.0);
}

// Strips stripWidth columns wide, each filling vertically.
template <bool countFromRight, bool fillFromBottom>
void columnStrips(const Step& step, int32_t y, uint8_t* row) {
    const int32_t w = step.stripWidth;
    const int32_t n = (step.width + w - 1) / w;
    const int32_t p = fillFromBottom ? step.height - 1 - y : y;
    fillRow(step, row, [&](int32_t x) {
        const int32_t k = countFromRight ? n - 1 - x / w : x / w;
        return stripFill(step, k, n) * step.height > p;
    });
}

// Strips stripWidth rows high, each filling horizontally.
template <bool countFromBottom, bool fillFromRight>
void rowStrips(const Step& step, int32_t y, uint8_t* row) {
    const int32_t w = step.stripWidth;
    const int32_t n = (step.height + w - 1) / w;
    const int32_t k = countFromBottom ? n - 1 - y / w : y / w;
    const double reach = stripFill(step, k, n) * step.width;
    fillRow(step, row, [&](int32_t x) { return reach > (fillFromRight ? step.width - 1 - x : x); });
}

// Copies one buffer row of the area: each stage column from the picture its choice names, in runs of
// equal choices (a run is run length x scale buffer pixels).
void composePatternRow(const Step& step, const uint8_t* showsNew, int32_t row) {
    const uint32_t* oldRow = step.previousRow(row);
    const uint32_t* newRow = step.nextRow(row);
    uint32_t* outRow = step.outRow(row);
    const int32_t s = step.scale;
    if (s == 1) {
        for (int32_t x = 0; x < step.width; ++x)
            outRow[x] = showsNew[x] ? newRow[x] : oldRow[x];
        return;
    }
    for (int32_t runStart = 0; runStart < step.width;) {
        int32_t runEnd = runStart + 1;
        while (runEnd < step.width && showsNew[runEnd] == showsNew[runStart])
            ++runEnd;
        const uint32_t* source = showsNew[runStart] ? newRow : oldRow;
        std::copy_n(source + runStart * s, (runEnd - runStart) * s, outRow + runStart * s);
        runStart = runEnd;
    }
}

// Composes the area from a pattern: the choices of each stage row hold for its scale buffer rows.
void composePattern(const Step& step, RowRule rule) {
    std::array<uint8_t, stageWidth> showsNew;
    for (int32_t y = 0; y < step.height; ++y) {
        rule(step, y, showsNew.data());
        for (int32_t sub = 0; sub < step.scale; ++sub)
            composePatternRow(step, showsNew.data(), y * step.scale + sub);
    }
}

// ---- Sliding codes: one picture moves over or away from the other. ----

enum class Motion : uint8_t {
    Pattern,
    Push,    // the old picture moves away, the new one follows right behind it
    Reveal,  // the old picture moves away and uncovers the new one
    Cover,   // the new picture moves in over the old one
};

enum class Picture : uint8_t { Previous, Next };

// Copies output columns [from, to) of area row `row` from area row `sourceRow` of a picture, shifted
// by `shift` columns (column X comes from column X + shift).
void copySpan(const Step& step, int32_t row, Picture picture, int32_t sourceRow, int32_t from, int32_t to,
              int32_t shift) {
    if (from >= to) return;
    const uint32_t* source =
        picture == Picture::Previous ? step.previousRow(sourceRow) : step.nextRow(sourceRow);
    std::copy_n(source + from + shift, to - from, step.outRow(row) + from);
}

// The part [from, to) of 0 ... size that stays inside 0 ... size after moving by `offset`.
struct Overlap {
    int32_t from, to;
};
Overlap overlapAfterShift(int32_t size, int32_t offset) {
    return {std::clamp(offset, 0, size), std::clamp(size + offset, 0, size)};
}

bool insideRows(const Step& step, int32_t row) {
    return row >= 0 && row < step.bufferHeight;
}

void composeSlide(const Step& step, Motion motion, int32_t dx, int32_t dy) {
    const int32_t W = step.bufferWidth, H = step.bufferHeight;
    const int32_t movedX = step.px * step.scale, movedY = step.py * step.scale;
    if (motion == Motion::Cover) {
        // Output (X, Y) shows new(X + A, Y + B) where that lies inside the area.
        const int32_t A = (W - movedX) * dx, B = (H - movedY) * dy;
        const Overlap columns = overlapAfterShift(W, -A);
        for (int32_t Y = 0; Y < H; ++Y) {
            if (!insideRows(step, Y + B)) {
                copySpan(step, Y, Picture::Previous, Y, 0, W, 0);
                continue;
            }
            copySpan(step, Y, Picture::Previous, Y, 0, columns.from, 0);
            copySpan(step, Y, Picture::Next, Y + B, columns.from, columns.to, A);
            copySpan(step, Y, Picture::Previous, Y, columns.to, W, 0);
        }
        return;
    }
    // Output (X, Y) shows old(X - Ox, Y - Oy) where that lies inside the area.
    const int32_t Ox = movedX * dx, Oy = movedY * dy;
    const Overlap columns = overlapAfterShift(W, Ox);
    // Elsewhere a push shows new(X - Ox + dx W, Y - Oy + dy H), the new picture right behind the old
    // one; a reveal shows new(X, Y), unmoved.
    const bool push = motion == Motion::Push;
    const int32_t newShift = push ? -Ox + dx * W : 0;
    for (int32_t Y = 0; Y < H; ++Y) {
        const int32_t oldY = Y - Oy;
        const int32_t newY = push ? oldY + dy * H : Y;
        if (!insideRows(step, oldY)) {
            copySpan(step, Y, Picture::Next, newY, 0, W, newShift);
            continue;
        }
        copySpan(step, Y, Picture::Next, newY, 0, columns.from, newShift);
        copySpan(step, Y, Picture::Previous, oldY, columns.from, columns.to, -Ox);
        copySpan(step, Y, Picture::Next, newY, columns.to, W, newShift);
    }
}

// ---- The codes. ----

struct TransitionKind {
    Motion motion = Motion::Pattern;
    int8_t dx = 0, dy = 0;
    RowRule rule = nullptr;
};

constexpr TransitionKind pattern(RowRule rule) {
    return {Motion::Pattern, 0, 0, rule};
}
constexpr TransitionKind slide(Motion motion, int8_t dx, int8_t dy) {
    return {motion, dx, dy, nullptr};
}

constexpr std::array<TransitionKind, 53> transitionKinds = {
    pattern(pixelDissolve),               // 0
    pattern(wipeFromLeft),                // 1
    pattern(wipeFromRight),               // 2
    pattern(wipeFromTop),                 // 3
    pattern(wipeFromBottom),              // 4
    pattern(openFromVerticalLine),        // 5
    pattern(closeFromLeftAndRight),       // 6
    pattern(openFromHorizontalLine),      // 7
    pattern(closeFromTopAndBottom),       // 8
    pattern(boxFromCentre),               // 9
    pattern(boxFromEdges),                // 10
    slide(Motion::Push, -1, 0),           // 11
    slide(Motion::Push, 1, 0),            // 12
    slide(Motion::Push, 0, 1),            // 13
    slide(Motion::Push, 0, -1),           // 14
    slide(Motion::Reveal, 0, -1),         // 15
    slide(Motion::Reveal, 1, -1),         // 16
    slide(Motion::Reveal, 1, 0),          // 17
    slide(Motion::Reveal, 1, 1),          // 18
    slide(Motion::Reveal, 0, 1),          // 19
    slide(Motion::Reveal, -1, 1),         // 20
    slide(Motion::Reveal, -1, 0),         // 21
    slide(Motion::Reveal, -1, -1),        // 22
    pattern(squareDissolve),              // 23
    pattern(wideDissolve),                // 24
    pattern(stripSquareDissolve),         // 25
    pattern(orderedDither),               // 26
    pattern(randomRows),                  // 27
    pattern(randomColumns),               // 28
    slide(Motion::Cover, 0, 1),           // 29
    slide(Motion::Cover, -1, 1),          // 30
    slide(Motion::Cover, 1, 1),           // 31
    slide(Motion::Cover, -1, 0),          // 32
    slide(Motion::Cover, 1, 0),           // 33
    slide(Motion::Cover, 0, -1),          // 34
    slide(Motion::Cover, -1, -1),         // 35
    slide(Motion::Cover, 1, -1),          // 36
    pattern(horizontalBlinds),            // 37
    pattern(checkerboard),                // 38
    pattern(columnStrips<true, true>),    // 39
    pattern(columnStrips<false, true>),   // 40
    pattern(rowStrips<false, false>),     // 41
    pattern(rowStrips<true, false>),      // 42
    pattern(rowStrips<false, true>),      // 43
    pattern(rowStrips<true, true>),       // 44
    pattern(columnStrips<true, false>),   // 45
    pattern(columnStrips<false, false>),  // 46
    pattern(boxFromCentre),               // 47
    pattern(boxFromEdges),                // 48
    pattern(verticalBlinds),              // 49
    pattern(squareDissolve),              // 50
    pattern(squareDissolve),              // 51
    pattern(squareDissolve),              // 52
};

// A push moves along one axis only, so the new picture following the old one always lies in the area.
constexpr bool pushesMoveAlongOneAxis() {
    for (const TransitionKind& kind : transitionKinds) {
        if (kind.motion == Motion::Push && kind.dx != 0 && kind.dy != 0) return false;
    }
    return true;
}
static_assert(pushesMoveAlongOneAxis());

// Every other code dissolves pixel by pixel.
const TransitionKind& transitionKind(int32_t code) {
    static constexpr TransitionKind otherCodes = pattern(pixelDissolve);
    return code >= 0 && code < int32_t(transitionKinds.size()) ? transitionKinds[size_t(code)] : otherCodes;
}

void copyWholePicture(uint32_t* out, const uint32_t* source, int32_t s) {
    std::copy_n(source, size_t(stageWidth) * size_t(s) * stageHeight * size_t(s), out);
}

}  // namespace

void renderTransitionStep(ImageView out, ConstImageView previous, ConstImageView next, int32_t code,
                          int32_t chunk, double t, int32_t s, const Rect& area) {
    const int32_t scale = std::max(s, 1);
    const Rect clipped = area.intersection(Rect{0, 0, stageWidth, stageHeight});
    if (clipped.empty()) return copyWholePicture(out.pixels, next.pixels, scale);
    // Outside a partial area the new picture shows at once.
    if (clipped.width() < stageWidth || clipped.height() < stageHeight)
        copyWholePicture(out.pixels, next.pixels, scale);

    Step step;
    step.scale = scale;
    step.stride = int64_t(stageWidth) * scale;
    const int64_t origin = int64_t(clipped.top) * scale * step.stride + int64_t(clipped.left) * scale;
    step.previous = previous.pixels + origin;
    step.next = next.pixels + origin;
    step.out = out.pixels + origin;
    step.width = clipped.width();
    step.height = clipped.height();
    step.bufferWidth = step.width * scale;
    step.bufferHeight = step.height * scale;
    step.progress = t > 0 ? std::min(t, 1.0) : 0.0;  // NaN counts as 0
    step.block = chunk >= 2 ? chunk : 1;
    step.stripWidth = chunk >= 2 ? chunk : 8;
    step.blockHeight = std::max(3 * step.stripWidth / 4, 1);
    step.px = int32_t(step.width * step.progress);
    step.py = int32_t(step.height * step.progress);
    if (chunk >= 2) {
        step.px -= step.px % step.block;
        step.py -= step.py % step.block;
    }
    step.halfWidth = step.width / 2.0;
    step.halfHeight = step.height / 2.0;

    const TransitionKind& kind = transitionKind(code);
    if (kind.motion == Motion::Pattern) {
        composePattern(step, kind.rule);
    } else {
        composeSlide(step, kind.motion, kind.dx, kind.dy);
    }
}

std::optional<Rect> changedStageArea(const uint32_t* previous, const uint32_t* next, int32_t s) {
    const int32_t scale = std::max(s, 1);
    const int32_t W = stageWidth * scale, H = stageHeight * scale;
    const size_t rowBytes = size_t(W) * sizeof(uint32_t);
    auto rowDiffers = [&](int32_t Y) {
        return std::memcmp(previous + int64_t(Y) * W, next + int64_t(Y) * W, rowBytes) != 0;
    };
    int32_t top = 0;
    while (top < H && !rowDiffers(top))
        ++top;
    if (top == H) return std::nullopt;
    int32_t bottom = H - 1;
    while (!rowDiffers(bottom))
        --bottom;

    // Within those rows, each row only needs scanning up to the columns found so far.
    int32_t leftmost = W, rightmost = -1;
    for (int32_t Y = top; Y <= bottom; ++Y) {
        const uint32_t* a = previous + int64_t(Y) * W;
        const uint32_t* b = next + int64_t(Y) * W;
        for (int32_t X = 0; X < leftmost; ++X) {
            if (a[X] != b[X]) {
                leftmost = X;
                break;
            }
        }
        for (int32_t X = W - 1; X > rightmost; --X) {
            if (a[X] != b[X]) {
                rightmost = X;
                break;
            }
        }
    }
    const int32_t left = leftmost / scale, right = rightmost / scale;
    return Rect{left, top / scale, right + 1, bottom / scale + 1};
}

std::optional<Rect> transitionArea(bool changeArea, const uint32_t* previous, const uint32_t* next,
                                   int32_t s) {
    if (!changeArea) return Rect{0, 0, stageWidth, stageHeight};
    return changedStageArea(previous, next, s);
}

double transitionProgress(uint32_t elapsedMs, int32_t durationMs) {
    if (durationMs <= 0) return 1.0;
    return double(elapsedMs) / std::min(durationMs, maxTransitionDuration);
}

}  // namespace tovrank

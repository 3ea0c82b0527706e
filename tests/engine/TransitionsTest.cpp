#include "engine/Transitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/EngineState.h"

namespace tovrank {
namespace {

// Every pixel of the two pictures tells which picture and which buffer position it shows, so that a
// rendered step can be read back as "new (or old) picture at (x, y)".
constexpr uint32_t newPictureFlag = 0x80000000u;

uint32_t tagOf(bool fromNew, int32_t x, int32_t y) {
    return (fromNew ? newPictureFlag : 0) | uint32_t(y) << 12 | uint32_t(x);
}

struct Source {
    bool fromNew;
    int32_t x, y;

    bool operator==(const Source&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const Source& source) {
    return stream << (source.fromNew ? "new" : "old") << "(" << source.x << ", " << source.y << ")";
}

Source sourceOf(uint32_t pixel) {
    return {(pixel & newPictureFlag) != 0, int32_t(pixel & 0xFFF), int32_t(pixel >> 12 & 0x7FF)};
}

constexpr Rect wholeStage = {0, 0, stageWidth, stageHeight};

// An area by its corner and size.
constexpr Rect areaOf(int32_t left, int32_t top, int32_t width, int32_t height) {
    return Rect::fromSize(left, top, width, height);
}

class TaggedPictures {
  public:
    explicit TaggedPictures(int32_t scale = 1)
        : passedScale_(scale), width_(stageWidth * scale), height_(stageHeight * scale) {
        const size_t size = size_t(width_) * size_t(height_);
        previous_.resize(size);
        next_.resize(size);
        out_.assign(size, 0xDEADBEEF);
        for (int32_t y = 0; y < height_; ++y) {
            for (int32_t x = 0; x < width_; ++x) {
                previous_[index(x, y)] = tagOf(false, x, y);
                next_[index(x, y)] = tagOf(true, x, y);
            }
        }
    }

    void render(int32_t code, int32_t chunk, double t, const Rect& area = wholeStage) {
        renderTransitionStep(
            ImageView(out_.data(), width_, height_), ConstImageView(previous_.data(), width_, height_),
            ConstImageView(next_.data(), width_, height_), code, chunk, t, passedScale_, area);
    }
    // Passes another scale than the pictures are made for.
    void passScale(int32_t scale) { passedScale_ = scale; }

    // What the buffer pixel (x, y) of the last step shows.
    Source at(int32_t x, int32_t y) const { return sourceOf(out_[index(x, y)]); }
    bool showsNew(int32_t x, int32_t y) const { return at(x, y).fromNew; }
    bool showsOnly(const std::vector<uint32_t>& picture) const { return out_ == picture; }
    const std::vector<uint32_t>& previous() const { return previous_; }
    const std::vector<uint32_t>& next() const { return next_; }
    const std::vector<uint32_t>& out() const { return out_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

  private:
    size_t index(int32_t x, int32_t y) const { return size_t(y) * size_t(width_) + size_t(x); }

    int32_t passedScale_, width_, height_;
    std::vector<uint32_t> previous_, next_, out_;
};

Source oldAt(int32_t x, int32_t y) {
    return {false, x, y};
}
Source newAt(int32_t x, int32_t y) {
    return {true, x, y};
}

struct PixelCase {
    int32_t code;
    int32_t chunk;
    double t;
    int32_t x, y;
    Source expected;
};

void expectPixels(TaggedPictures& pictures, const std::vector<PixelCase>& cases,
                  const Rect& area = wholeStage) {
    for (const PixelCase& c : cases) {
        pictures.render(c.code, c.chunk, c.t, area);
        EXPECT_EQ(pictures.at(c.x, c.y), c.expected)
            << "code " << c.code << " chunk " << c.chunk << " t " << c.t << " at " << c.x << ", " << c.y;
    }
}

TEST(TransitionStep, WipesAndCentreShapes) {
    TaggedPictures pictures;
    expectPixels(pictures, {
                               // Code 1 at one half: the left 320 columns new.
                               {1, 0, 0.5, 319, 0, newAt(319, 0)},
                               {1, 0, 0.5, 320, 0, oldAt(320, 0)},
                               {1, 0, 0.5, 0, 479, newAt(0, 479)},
                               {1, 0, 0.5, 639, 479, oldAt(639, 479)},
                               // With chunk 16, 326 columns are lowered to 320.
                               {1, 16, 0.51, 319, 5, newAt(319, 5)},
                               {1, 16, 0.51, 320, 5, oldAt(320, 5)},
                               {1, 16, 0.51, 325, 5, oldAt(325, 5)},
                               {1, 0, 0.51, 325, 5, newAt(325, 5)},
                               {2, 0, 0.25, 480, 0, newAt(480, 0)},
                               {2, 0, 0.25, 479, 0, oldAt(479, 0)},
                               {3, 0, 0.25, 0, 119, newAt(0, 119)},
                               {3, 0, 0.25, 0, 120, oldAt(0, 120)},
                               {4, 0, 0.25, 0, 360, newAt(0, 360)},
                               {4, 0, 0.25, 0, 359, oldAt(0, 359)},
                               // Opening from the vertical centre line: |x + 0.5 - 320| < 80.
                               {5, 0, 0.25, 240, 9, newAt(240, 9)},
                               {5, 0, 0.25, 239, 9, oldAt(239, 9)},
                               {5, 0, 0.25, 399, 9, newAt(399, 9)},
                               {5, 0, 0.25, 400, 9, oldAt(400, 9)},
                               // Closing from the sides: |x + 0.5 - 320| > 240.
                               {6, 0, 0.25, 79, 9, newAt(79, 9)},
                               {6, 0, 0.25, 80, 9, oldAt(80, 9)},
                               {6, 0, 0.25, 559, 9, oldAt(559, 9)},
                               {6, 0, 0.25, 560, 9, newAt(560, 9)},
                               {7, 0, 0.25, 9, 180, newAt(9, 180)},
                               {7, 0, 0.25, 9, 179, oldAt(9, 179)},
                               {7, 0, 0.25, 9, 299, newAt(9, 299)},
                               {7, 0, 0.25, 9, 300, oldAt(9, 300)},
                               {8, 0, 0.25, 9, 59, newAt(9, 59)},
                               {8, 0, 0.25, 9, 60, oldAt(9, 60)},
                               {8, 0, 0.25, 9, 420, newAt(9, 420)},
                               {8, 0, 0.25, 9, 419, oldAt(9, 419)},
                               // Boxes: both conditions (9, 47) or either (10, 48).
                               {9, 0, 0.25, 240, 180, newAt(240, 180)},
                               {9, 0, 0.25, 239, 180, oldAt(239, 180)},
                               {9, 0, 0.25, 240, 179, oldAt(240, 179)},
                               {47, 0, 0.25, 399, 299, newAt(399, 299)},
                               {47, 0, 0.25, 400, 299, oldAt(400, 299)},
                               {10, 0, 0.25, 80, 60, oldAt(80, 60)},
                               {10, 0, 0.25, 79, 60, newAt(79, 60)},
                               {10, 0, 0.25, 80, 59, newAt(80, 59)},
                               {48, 0, 0.25, 320, 420, newAt(320, 420)},
                               {48, 0, 0.25, 320, 419, oldAt(320, 419)},
                           });
}

TEST(TransitionStep, PushMovesBothPictures) {
    TaggedPictures pictures;
    expectPixels(pictures, {
                               // Code 12 at a quarter: the new picture's right quarter enters from the left.
                               {12, 0, 0.25, 0, 7, newAt(480, 7)},
                               {12, 0, 0.25, 159, 7, newAt(639, 7)},
                               {12, 0, 0.25, 160, 7, oldAt(0, 7)},
                               {12, 0, 0.25, 639, 7, oldAt(479, 7)},
                               {11, 0, 0.25, 0, 3, oldAt(160, 3)},
                               {11, 0, 0.25, 479, 3, oldAt(639, 3)},
                               {11, 0, 0.25, 480, 3, newAt(0, 3)},
                               {11, 0, 0.25, 639, 3, newAt(159, 3)},
                               {13, 0, 0.25, 5, 0, newAt(5, 360)},
                               {13, 0, 0.25, 5, 119, newAt(5, 479)},
                               {13, 0, 0.25, 5, 120, oldAt(5, 0)},
                               {14, 0, 0.25, 5, 359, oldAt(5, 479)},
                               {14, 0, 0.25, 5, 360, newAt(5, 0)},
                               // Chunk 8 lowers 0.3 x 640 = 192 (already a multiple) and 0.3 x 480 = 144.
                               {12, 8, 0.3, 191, 0, newAt(639, 0)},
                               {12, 8, 0.3, 192, 0, oldAt(0, 0)},
                               // Chunk 50: 160 columns are lowered to 150.
                               {12, 50, 0.25, 149, 0, newAt(639, 0)},
                               {12, 50, 0.25, 150, 0, oldAt(0, 0)},
                           });
}

TEST(TransitionStep, RevealMovesTheOldPictureAway) {
    TaggedPictures pictures;
    expectPixels(pictures,
                 {
                     {15, 0, 0.25, 5, 359, oldAt(5, 479)},     {15, 0, 0.25, 5, 360, newAt(5, 360)},
                     {16, 0, 0.25, 160, 0, oldAt(0, 120)},     {16, 0, 0.25, 159, 0, newAt(159, 0)},
                     {16, 0, 0.25, 639, 359, oldAt(479, 479)}, {16, 0, 0.25, 639, 360, newAt(639, 360)},
                     {17, 0, 0.25, 160, 0, oldAt(0, 0)},       {17, 0, 0.25, 159, 0, newAt(159, 0)},
                     {18, 0, 0.25, 160, 120, oldAt(0, 0)},     {18, 0, 0.25, 160, 119, newAt(160, 119)},
                     {18, 0, 0.25, 159, 120, newAt(159, 120)}, {19, 0, 0.25, 0, 120, oldAt(0, 0)},
                     {19, 0, 0.25, 0, 119, newAt(0, 119)},     {20, 0, 0.25, 479, 120, oldAt(639, 0)},
                     {20, 0, 0.25, 480, 120, newAt(480, 120)}, {20, 0, 0.25, 479, 119, newAt(479, 119)},
                     {21, 0, 0.25, 479, 0, oldAt(639, 0)},     {21, 0, 0.25, 480, 0, newAt(480, 0)},
                     {22, 0, 0.25, 479, 359, oldAt(639, 479)}, {22, 0, 0.25, 480, 0, newAt(480, 0)},
                     {22, 0, 0.25, 0, 360, newAt(0, 360)},
                 });
}

TEST(TransitionStep, CoverSlidesTheNewPictureIn) {
    TaggedPictures pictures;
    expectPixels(pictures,
                 {
                     // Code 33 at a quarter: the new picture's right quarter over the old one.
                     {33, 0, 0.25, 0, 7, newAt(480, 7)},       {33, 0, 0.25, 159, 7, newAt(639, 7)},
                     {33, 0, 0.25, 160, 7, oldAt(160, 7)},     {33, 0, 0.25, 639, 7, oldAt(639, 7)},
                     {29, 0, 0.25, 3, 0, newAt(3, 360)},       {29, 0, 0.25, 3, 119, newAt(3, 479)},
                     {29, 0, 0.25, 3, 120, oldAt(3, 120)},     {30, 0, 0.25, 480, 0, newAt(0, 360)},
                     {30, 0, 0.25, 639, 119, newAt(159, 479)}, {30, 0, 0.25, 479, 0, oldAt(479, 0)},
                     {30, 0, 0.25, 480, 120, oldAt(480, 120)}, {31, 0, 0.25, 0, 0, newAt(480, 360)},
                     {31, 0, 0.25, 159, 119, newAt(639, 479)}, {31, 0, 0.25, 160, 0, oldAt(160, 0)},
                     {32, 0, 0.25, 480, 5, newAt(0, 5)},       {32, 0, 0.25, 479, 5, oldAt(479, 5)},
                     {34, 0, 0.25, 3, 360, newAt(3, 0)},       {34, 0, 0.25, 3, 359, oldAt(3, 359)},
                     {35, 0, 0.25, 480, 360, newAt(0, 0)},     {35, 0, 0.25, 479, 360, oldAt(479, 360)},
                     {35, 0, 0.25, 480, 359, oldAt(480, 359)}, {36, 0, 0.25, 159, 360, newAt(639, 0)},
                     {36, 0, 0.25, 160, 360, oldAt(160, 360)},
                 });
}

TEST(TransitionStep, BlindsCheckerboardAndStrips) {
    TaggedPictures pictures;
    expectPixels(pictures, {
                               // Code 37 at one half: the top 24 rows of every 48-row band.
                               {37, 0, 0.5, 0, 23, newAt(0, 23)},
                               {37, 0, 0.5, 0, 24, oldAt(0, 24)},
                               {37, 0, 0.5, 0, 47, oldAt(0, 47)},
                               {37, 0, 0.5, 0, 48, newAt(0, 48)},
                               {37, 0, 0.5, 0, 71, newAt(0, 71)},
                               {37, 0, 0.5, 0, 72, oldAt(0, 72)},
                               {49, 0, 0.25, 15, 0, newAt(15, 0)},
                               {49, 0, 0.25, 16, 0, oldAt(16, 0)},
                               {49, 0, 0.25, 64, 0, newAt(64, 0)},
                               // Even squares fill in the first half, odd ones in the second.
                               {38, 0, 0.25, 0, 19, newAt(0, 19)},
                               {38, 0, 0.25, 0, 20, oldAt(0, 20)},
                               {38, 0, 0.25, 40, 0, oldAt(40, 0)},
                               {38, 0, 0.25, 40, 40, newAt(40, 40)},
                               {38, 0, 0.25, 80, 0, newAt(80, 0)},
                               {38, 0, 0.75, 0, 39, newAt(0, 39)},
                               {38, 0, 0.75, 40, 19, newAt(40, 19)},
                               {38, 0, 0.75, 40, 20, oldAt(40, 20)},
                               // Strips 8 columns wide, 80 of them: at a quarter the first is half full,
                               // strip 20 a quarter, strip 40 not started.
                               {46, 0, 0.25, 0, 239, newAt(0, 239)},
                               {46, 0, 0.25, 0, 240, oldAt(0, 240)},
                               {46, 0, 0.25, 160, 119, newAt(160, 119)},
                               {46, 0, 0.25, 160, 120, oldAt(160, 120)},
                               {46, 0, 0.25, 320, 0, oldAt(320, 0)},
                               {45, 0, 0.25, 639, 239, newAt(639, 239)},
                               {45, 0, 0.25, 639, 240, oldAt(639, 240)},
                               {45, 0, 0.25, 479, 119, newAt(479, 119)},
                               {45, 0, 0.25, 479, 120, oldAt(479, 120)},
                               {40, 0, 0.25, 0, 240, newAt(0, 240)},
                               {40, 0, 0.25, 0, 239, oldAt(0, 239)},
                               {39, 0, 0.25, 639, 240, newAt(639, 240)},
                               {39, 0, 0.25, 639, 239, oldAt(639, 239)},
                               {39, 0, 0.25, 0, 479, oldAt(0, 479)},
                               // Strips 8 rows high, 60 of them.
                               {41, 0, 0.25, 319, 0, newAt(319, 0)},
                               {41, 0, 0.25, 320, 0, oldAt(320, 0)},
                               {41, 0, 0.25, 159, 120, newAt(159, 120)},
                               {41, 0, 0.25, 160, 120, oldAt(160, 120)},
                               {42, 0, 0.25, 319, 479, newAt(319, 479)},
                               {42, 0, 0.25, 320, 479, oldAt(320, 479)},
                               {42, 0, 0.25, 0, 0, oldAt(0, 0)},
                               {43, 0, 0.25, 320, 0, newAt(320, 0)},
                               {43, 0, 0.25, 319, 0, oldAt(319, 0)},
                               {44, 0, 0.25, 320, 479, newAt(320, 479)},
                               {44, 0, 0.25, 319, 479, oldAt(319, 479)},
                               // Chunk 16 makes the strips 16 wide (40 of them): strip 10 at a quarter.
                               {46, 16, 0.25, 160, 119, newAt(160, 119)},
                               {46, 16, 0.25, 160, 120, oldAt(160, 120)},
                           });
}

TEST(TransitionStep, OrderedDitherTurnsAShareOfEveryBlock) {
    TaggedPictures pictures;
    for (double t : {0.25, 0.5}) {
        pictures.render(26, 0, t);
        const int32_t expectedPerBlock = int32_t(t * 16);
        for (int32_t blockY = 0; blockY < stageHeight; blockY += 4) {
            for (int32_t blockX = 0; blockX < stageWidth; blockX += 4) {
                int32_t shown = 0;
                for (int32_t y = blockY; y < blockY + 4; ++y) {
                    for (int32_t x = blockX; x < blockX + 4; ++x)
                        shown += pictures.showsNew(x, y) ? 1 : 0;
                }
                ASSERT_EQ(shown, expectedPerBlock) << "t " << t << " block " << blockX << ", " << blockY;
            }
        }
    }
    // Matrix cells 0 and 12 at a quarter: (0, 0) turns, (0, 1) does not; cell 3 turns.
    pictures.render(26, 0, 0.25);
    EXPECT_TRUE(pictures.showsNew(0, 0));
    EXPECT_FALSE(pictures.showsNew(0, 1));
    EXPECT_TRUE(pictures.showsNew(0, 2));
    EXPECT_FALSE(pictures.showsNew(1, 0));
}

// Thresholds of the hash, as multiples of 2^-24: a pixel turns once the progress is above its threshold.
struct DissolveCase {
    int32_t code;
    int32_t chunk;
    int32_t x, y;
    uint32_t threshold;  // x 2^-24
};

TEST(TransitionStep, DissolvesTurnEachPixelAtItsHashThreshold) {
    const std::vector<DissolveCase> cases = {
        {0, 0, 17, 30, 7156057},                                // r(17, 30)
        {0, 8, 17, 30, 7156057},                                // chunk does not matter pixel by pixel
        {53, 0, 17, 30, 7156057},                               // other codes dissolve pixel by pixel
        {-1, 0, 17, 30, 7156057},  {0, 0, 300, 200, 14766643},  // r(300, 200)
        {0, 0, 1, 0, 3971737},                                  // r(1, 0)
        {0, 0, 0, 1, 12608211},                                 // r(0, 1)
        {23, 8, 17, 30, 4603759},                               // r(2, 3)
        {23, 0, 17, 30, 7156057},                               // blocks of 1
        {50, 8, 17, 30, 4603759},  {51, 8, 17, 30, 4603759},
        {52, 8, 17, 30, 4603759},  {24, 8, 17, 30, 9174832},  // 8 x 6 blocks: r(2, 5)
        {24, 0, 17, 30, 9174832},                             // width 8 without a chunk
        {24, 2, 17, 30, 5474262},                             // 2 x 1 blocks: r(8, 30)
        {25, 8, 17, 30, 4603759},                             // 8 x 8 blocks: r(2, 3)
        {25, 0, 17, 30, 4603759},                             // 8 x 8 without a chunk
        {27, 4, 17, 30, 15237182},                            // row band 7
        {28, 4, 17, 30, 8588107},                             // column band 4
    };
    TaggedPictures pictures;
    for (const DissolveCase& c : cases) {
        const double threshold = c.threshold * 0x1p-24;
        pictures.render(c.code, c.chunk, threshold);
        EXPECT_FALSE(pictures.showsNew(c.x, c.y)) << "code " << c.code << " chunk " << c.chunk;
        pictures.render(c.code, c.chunk, std::nextafter(threshold, 1.0));
        EXPECT_TRUE(pictures.showsNew(c.x, c.y)) << "code " << c.code << " chunk " << c.chunk;
    }
    // Position (0, 0) has threshold 0: it turns with the first step.
    pictures.render(0, 0, 1e-9);
    EXPECT_TRUE(pictures.showsNew(0, 0));
}

TEST(TransitionStep, BlocksAndBandsTurnTogether) {
    TaggedPictures pictures;
    struct Group {
        int32_t code, chunk;
        int32_t x0, y0, x1, y1;  // two pixels of the same block or band
    };
    for (const Group& g : std::vector<Group>{{23, 8, 16, 24, 23, 31},
                                             {24, 8, 16, 30, 23, 35},
                                             {25, 0, 16, 24, 23, 31},
                                             {27, 4, 0, 28, 639, 31},
                                             {28, 4, 16, 0, 19, 479}}) {
        for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            pictures.render(g.code, g.chunk, t);
            EXPECT_EQ(pictures.showsNew(g.x0, g.y0), pictures.showsNew(g.x1, g.y1)) << "code " << g.code;
        }
    }
}

TEST(TransitionStep, UnknownCodesDissolvePixelByPixel) {
    TaggedPictures pictures;
    pictures.render(0, 0, 0.4);
    const std::vector<uint32_t> pixelDissolve = pictures.out();
    for (int32_t code : {53, 54, 99, 1000, -1, -52}) {
        pictures.render(code, 0, 0.4);
        EXPECT_TRUE(pictures.showsOnly(pixelDissolve)) << "code " << code;
    }
}

// Every code shows the old picture at the start and, on the whole stage with a chunk that divides it,
// the new picture at the end; progress outside 0 ... 1 counts as its nearest end.
TEST(TransitionStep, EveryCodeStartsOldAndEndsNew) {
    TaggedPictures pictures;
    for (int32_t code = -2; code <= 60; ++code) {
        for (int32_t chunk : {0, 1, 8, 16}) {
            for (double t : {0.0, -0.5}) {
                pictures.render(code, chunk, t);
                EXPECT_TRUE(pictures.showsOnly(pictures.previous())) << "code " << code << " chunk " << chunk;
            }
            for (double t : {1.0, 1.7}) {
                pictures.render(code, chunk, t);
                EXPECT_TRUE(pictures.showsOnly(pictures.next())) << "code " << code << " chunk " << chunk;
            }
        }
    }
}

bool isSlidingCode(int32_t code) {
    return (code >= 11 && code <= 22) || (code >= 29 && code <= 36);
}

// Pattern codes take the choice from the stage position alone, so a picture never takes back a pixel.
TEST(TransitionStep, PatternsNeverTakeBackAPixel) {
    TaggedPictures pictures;
    for (int32_t code = 0; code <= 53; ++code) {
        if (isSlidingCode(code)) continue;
        std::vector<uint8_t> shown(size_t(stageWidth) * stageHeight, 0);
        for (double t : {0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95}) {
            pictures.render(code, 8, t);
            for (int32_t y = 0; y < stageHeight; ++y) {
                for (int32_t x = 0; x < stageWidth; ++x) {
                    const bool now = pictures.showsNew(x, y);
                    uint8_t& before = shown[size_t(y) * stageWidth + size_t(x)];
                    ASSERT_TRUE(now || !before) << "code " << code << " t " << t << " at " << x << ", " << y;
                    before = now ? 1 : 0;
                }
            }
        }
    }
}

// At scale 2 every pattern decides per stage pixel, i.e. per 2 x 2 block of buffer pixels, exactly as
// at scale 1, and each buffer pixel shows its own position of the chosen picture.
TEST(TransitionStep, HighResolutionPatternsUseStagePositions) {
    TaggedPictures single(1), doubled(2);
    for (int32_t code = 0; code <= 53; ++code) {
        if (isSlidingCode(code)) continue;
        single.render(code, 8, 0.35);
        doubled.render(code, 8, 0.35);
        for (int32_t y = 0; y < stageHeight; ++y) {
            for (int32_t x = 0; x < stageWidth; ++x) {
                const bool fromNew = single.showsNew(x, y);
                for (int32_t sub = 0; sub < 4; ++sub) {
                    const int32_t X = 2 * x + sub % 2, Y = 2 * y + sub / 2;
                    ASSERT_EQ(doubled.at(X, Y), (Source{fromNew, X, Y})) << "code " << code;
                }
            }
        }
    }
}

TEST(TransitionStep, HighResolutionSlidesMoveByScaledPixels) {
    TaggedPictures pictures(2);
    expectPixels(pictures, {
                               {12, 0, 0.25, 0, 14, newAt(960, 14)},
                               {12, 0, 0.25, 319, 14, newAt(1279, 14)},
                               {12, 0, 0.25, 320, 14, oldAt(0, 14)},
                               {33, 0, 0.25, 319, 3, newAt(1279, 3)},
                               {33, 0, 0.25, 320, 3, oldAt(320, 3)},
                               {13, 0, 0.25, 1, 239, newAt(1, 959)},
                               {13, 0, 0.25, 1, 240, oldAt(1, 0)},
                               {18, 0, 0.25, 320, 240, oldAt(0, 0)},
                               {18, 0, 0.25, 319, 240, newAt(319, 240)},
                           });
}

TEST(TransitionStep, ScaleBelowOneCountsAsOne) {
    TaggedPictures expected, pictures;
    expected.render(23, 8, 0.4);
    for (int32_t scale : {0, -3}) {
        pictures.passScale(scale);
        pictures.render(23, 8, 0.4);
        EXPECT_TRUE(pictures.showsOnly(expected.out())) << "scale " << scale;
        pictures.render(12, 0, 0.25);
        EXPECT_EQ(pictures.at(160, 7), oldAt(0, 7));
    }
}

TEST(TransitionArea, PositionsCountFromTheAreaCorner) {
    TaggedPictures pictures;
    // Area (100, 100, 200, 100): code 12 moves by 50 columns inside it.
    const Rect area = areaOf(100, 100, 200, 100);
    expectPixels(pictures,
                 {
                     {12, 0, 0.25, 100, 150, newAt(250, 150)},
                     {12, 0, 0.25, 149, 150, newAt(299, 150)},
                     {12, 0, 0.25, 150, 150, oldAt(100, 150)},
                     {12, 0, 0.25, 299, 199, oldAt(249, 199)},
                     {13, 0, 0.25, 100, 100, newAt(100, 175)},
                     {13, 0, 0.25, 100, 125, oldAt(100, 100)},
                     {33, 0, 0.25, 149, 100, newAt(299, 100)},
                     {33, 0, 0.25, 150, 100, oldAt(150, 100)},
                     // Outside the area the new picture shows at once.
                     {12, 0, 0.25, 99, 150, newAt(99, 150)},
                     {12, 0, 0.25, 300, 150, newAt(300, 150)},
                     {12, 0, 0.25, 150, 99, newAt(150, 99)},
                     {12, 0, 0.25, 150, 200, newAt(150, 200)},
                     {12, 0, 0.0, 150, 200, newAt(150, 200)},
                     // Patterns count rows and columns from the corner too.
                     {1, 0, 0.5, 199, 150, newAt(199, 150)},
                     {1, 0, 0.5, 200, 150, oldAt(200, 150)},
                     {37, 0, 0.5, 150, 123, newAt(150, 123)},
                     {37, 0, 0.5, 150, 124, oldAt(150, 124)},
                     {37, 0, 0.5, 150, 148, newAt(150, 148)},
                 },
                 area);
}

TEST(TransitionArea, ClippedToTheStage) {
    TaggedPictures pictures;
    // (-50, -20, 200, 100) keeps (0, 0, 150, 80): code 1 at one half shows 75 new columns.
    expectPixels(pictures,
                 {
                     {1, 0, 0.5, 74, 10, newAt(74, 10)},
                     {1, 0, 0.5, 75, 10, oldAt(75, 10)},
                     {1, 0, 0.5, 149, 79, oldAt(149, 79)},
                     {1, 0, 0.5, 150, 10, newAt(150, 10)},
                     {1, 0, 0.5, 10, 80, newAt(10, 80)},
                     {12, 0, 0.5, 0, 0, newAt(75, 0)},
                 },
                 areaOf(-50, -20, 200, 100));
    // (600, 450, 100, 100) keeps (600, 450, 40, 30): code 3 at one half shows 15 new rows.
    expectPixels(pictures,
                 {
                     {3, 0, 0.5, 610, 464, newAt(610, 464)},
                     {3, 0, 0.5, 610, 465, oldAt(610, 465)},
                     {3, 0, 0.5, 639, 479, oldAt(639, 479)},
                     {3, 0, 0.5, 599, 465, newAt(599, 465)},
                     {14, 0, 0.5, 639, 464, oldAt(639, 479)},
                     {14, 0, 0.5, 639, 465, newAt(639, 450)},
                 },
                 areaOf(600, 450, 100, 100));
}

TEST(TransitionArea, NothingLeftShowsTheNewPicture) {
    TaggedPictures pictures;
    for (const Rect& area : std::vector<Rect>{areaOf(700, 0, 50, 50),
                                              areaOf(0, 480, 640, 10),
                                              areaOf(-100, 0, 50, 480),
                                              areaOf(0, -30, 640, 30),
                                              areaOf(10, 10, 0, 100),
                                              areaOf(10, 10, 100, -5),
                                              {2147483000, 0, 2147483647, 10},
                                              areaOf(-2147483000, 0, 100, 10)}) {
        pictures.render(1, 0, 0.5, area);
        EXPECT_TRUE(pictures.showsOnly(pictures.next())) << area.left << ", " << area.top;
    }
    // A huge area is the whole stage.
    pictures.render(1, 0, 0.5, areaOf(-1000, -1000, 2147483000, 2147483000));
    EXPECT_EQ(pictures.at(319, 0), newAt(319, 0));
    EXPECT_EQ(pictures.at(320, 0), oldAt(320, 0));
}

// An odd-sized area has a centre pixel; the centre line lies in its middle, not half a pixel off.
TEST(TransitionArea, OddAreaOpensFromItsCentrePixel) {
    TaggedPictures pictures;
    expectPixels(pictures,
                 {
                     {5, 0, 0.001, 50, 0, newAt(50, 0)},
                     {5, 0, 0.001, 49, 0, oldAt(49, 0)},
                     {5, 0, 0.001, 51, 0, oldAt(51, 0)},
                     {6, 0, 0.001, 0, 0, oldAt(0, 0)},
                     {6, 0, 0.001, 100, 0, oldAt(100, 0)},
                     {6, 0, 0.02, 0, 0, newAt(0, 0)},
                 },
                 areaOf(0, 0, 101, 480));
}

TEST(TransitionArea, HighResolutionArea) {
    TaggedPictures pictures(2);
    // Stage area (10, 20, 100, 50) is buffer (20, 40, 200, 100); code 1 at one half: 50 stage columns.
    expectPixels(pictures,
                 {
                     {1, 0, 0.5, 20, 40, newAt(20, 40)},
                     {1, 0, 0.5, 119, 139, newAt(119, 139)},
                     {1, 0, 0.5, 120, 40, oldAt(120, 40)},
                     {1, 0, 0.5, 219, 139, oldAt(219, 139)},
                     {1, 0, 0.5, 220, 40, newAt(220, 40)},
                     {1, 0, 0.5, 19, 40, newAt(19, 40)},
                     {1, 0, 0.5, 120, 39, newAt(120, 39)},
                     {1, 0, 0.5, 120, 140, newAt(120, 140)},
                     {12, 0, 0.5, 20, 41, newAt(120, 41)},
                     {12, 0, 0.5, 120, 41, oldAt(20, 41)},
                 },
                 areaOf(10, 20, 100, 50));
}

// Two flat pictures that differ only in the given buffer pixels.
struct ChangedPixels {
    explicit ChangedPixels(int32_t scale)
        : width(stageWidth * scale),
          previous(size_t(width) * stageHeight * size_t(scale), 0xFF336699u),
          next(previous) {}
    void change(int32_t x, int32_t y, uint32_t value = 0xFF000000u) {
        next[size_t(y) * size_t(width) + size_t(x)] = value;
    }

    int32_t width;
    std::vector<uint32_t> previous, next;
};

TEST(ChangedStageArea, BoundingBoxOfTheChangedPixels) {
    struct Case {
        const char* name;
        int32_t scale;
        std::vector<std::pair<int32_t, int32_t>> changed;  // buffer pixels
        Rect expected;
    };
    const std::vector<Case> cases = {
        {"one pixel", 1, {{5, 7}}, areaOf(5, 7, 1, 1)},
        {"two corners", 1, {{0, 0}, {639, 479}}, areaOf(0, 0, 640, 480)},
        {"scattered", 1, {{300, 10}, {20, 200}, {400, 100}}, areaOf(20, 10, 381, 191)},
        {"last row only", 1, {{639, 479}}, areaOf(639, 479, 1, 1)},
        {"one buffer pixel at scale 2", 2, {{401, 301}}, areaOf(200, 150, 1, 1)},
        {"scale 2 corners of a square", 2, {{400, 300}, {599, 499}}, areaOf(200, 150, 100, 100)},
        {"scale 2 odd pixels", 2, {{401, 301}, {598, 498}}, areaOf(200, 150, 100, 100)},
        {"scale 3 far corner", 3, {{1919, 1439}}, areaOf(639, 479, 1, 1)},
    };
    for (const Case& c : cases) {
        ChangedPixels pictures(c.scale);
        for (auto [x, y] : c.changed)
            pictures.change(x, y);
        EXPECT_EQ(changedStageArea(pictures.previous.data(), pictures.next.data(), c.scale), c.expected)
            << c.name;
    }
}

TEST(ChangedStageArea, NothingWhenThePicturesAreEqual) {
    ChangedPixels pictures(1);
    EXPECT_EQ(changedStageArea(pictures.previous.data(), pictures.next.data(), 1), std::nullopt);
    // The presentation then shows the new picture at once, but only when asked for the changed area.
    EXPECT_EQ(transitionArea(true, pictures.previous.data(), pictures.next.data(), 1), std::nullopt);
    EXPECT_EQ(transitionArea(false, pictures.previous.data(), pictures.next.data(), 1),
              (Rect{0, 0, stageWidth, stageHeight}));
}

// Only a 100 x 100 square changes: the transition runs there and everything else shows the new
// picture from the first step.
TEST(ChangedStageArea, TransitionOfAChangedSquare) {
    ChangedPixels pictures(1);
    for (int32_t y = 150; y < 250; ++y) {
        for (int32_t x = 200; x < 300; ++x)
            pictures.change(x, y, 0xFF00FF00u);
    }
    pictures.change(0, 0, 0xFF0000FFu);  // also changed, but outside the area given below
    auto area = transitionArea(true, pictures.previous.data(), pictures.next.data(), 1);
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, (areaOf(0, 0, 300, 250)));

    std::vector<uint32_t> out(pictures.previous.size());
    renderTransitionStep(ImageView(out.data(), stageWidth, stageHeight),
                         ConstImageView(pictures.previous.data(), stageWidth, stageHeight),
                         ConstImageView(pictures.next.data(), stageWidth, stageHeight), 1, 0, 0.3, 1,
                         areaOf(200, 150, 100, 100));
    auto pixel = [&](int32_t x, int32_t y) { return out[size_t(y) * stageWidth + size_t(x)]; };
    EXPECT_EQ(pixel(200, 150), 0xFF00FF00u);
    EXPECT_EQ(pixel(229, 249), 0xFF00FF00u);
    EXPECT_EQ(pixel(230, 150), 0xFF336699u);
    EXPECT_EQ(pixel(299, 249), 0xFF336699u);
    EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);
}

TEST(TransitionProgress, ElapsedOverTheCappedDuration) {
    struct Case {
        uint32_t elapsed;
        int32_t duration;
        double expected;
    };
    for (const Case& c : std::vector<Case>{{0, 500, 0.0},
                                           {250, 500, 0.5},
                                           {500, 500, 1.0},
                                           {3, 1000, 0.003},
                                           {1000, 5000, 0.5},  // longer than 2 s: capped
                                           {2000, 2000, 1.0},
                                           {3000, 2000, 1.5},
                                           {10, 0, 1.0},  // no duration: over at once
                                           {0, -7, 1.0}}) {
        EXPECT_DOUBLE_EQ(transitionProgress(c.elapsed, c.duration), c.expected)
            << c.elapsed << " of " << c.duration;
    }
    EXPECT_EQ(maxTransitionDuration, 2000);
}

}  // namespace
}  // namespace tovrank

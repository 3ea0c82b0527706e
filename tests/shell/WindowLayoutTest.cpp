/*
 * Checks how the 640x480 stage is placed in a window, how points are carried between window and
 * stage, which scale a new window gets and which Lingo code each key gives. The client-point test
 * takes its rectangle from fitStageRect before calling clientToStage, so a fault in the fitting
 * shows up there too. The key test builds its expected table first and then walks all key numbers
 * from 0 to 255, which also covers the keys that have no code.
 */
#include "shell/WindowLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace tovrank {
namespace {

using platform::KeyId;

TEST(WindowLayoutTest, StageFitsClientWithIntegerSnapping) {
    struct Case {
        int32_t clientWidth, clientHeight;
        Point corner;
        Size size;
    };
    // The largest 4:3 area is found first, then cut to a whole multiple of 640x480 if that costs
    // little. For 700x500 it is 666 wide; 640 loses about 4 %, so it snaps, and the spare 60 and
    // 20 pixels are halved into the corner 30, 10. For 1920x1080 it is 1440 wide; 1280 would lose
    // 11 %, so it stays. Odd space rounds down: (400 - 225) / 2 gives 87.
    const Case cases[] = {
        {640, 480, {0, 0}, {640, 480}},
        {960, 720, {0, 0}, {960, 720}},    // k = 1 loses more than 5 %: whole size
        {700, 500, {30, 10}, {640, 480}},  // wide: maxW 666, snapped to 640
        {640, 600, {0, 60}, {640, 480}},   // tall
        {600, 450, {0, 0}, {600, 450}},    // below 640: whole size
        {1280, 960, {0, 0}, {1280, 960}},
        {1300, 1000, {10, 20}, {1280, 960}},  // snapped to 2x
        {1920, 1080, {240, 0}, {1440, 1080}},
        {320, 240, {0, 0}, {320, 240}},
        {300, 400, {0, 87}, {300, 225}},  // tall and small
    };
    for (const Case& c : cases) {
        const Rect fitted = fitStageRect(c.clientWidth, c.clientHeight);
        SCOPED_TRACE(testing::Message() << c.clientWidth << "x" << c.clientHeight);
        EXPECT_EQ(fitted.origin(), c.corner);
        EXPECT_EQ(fitted.size(), c.size);
    }
}

TEST(WindowLayoutTest, ClientPointsMapToStageWithoutClamping) {
    struct Case {
        int32_t clientWidth, clientHeight, clientX, clientY, stageX, stageY;
    };
    // The corner is subtracted first, then the scale is applied. 1000x600 holds an 800x600 stage
    // at 100, 0, so client x 90 becomes -10 * 640 / 800 = -8. Fractions are dropped: 959 * 640 /
    // 960 gives 639.
    const Case cases[] = {
        {960, 720, 0, 0, 0, 0},          {960, 720, 959, 719, 639, 479}, {960, 720, 480, 360, 320, 240},
        {700, 500, 30, 10, 0, 0},        {800, 600, 0, 0, 0, 0},         {1000, 600, 90, 300, -8, 240},
        {700, 500, 0, 5, -30, -5},       // left black bar: negative
        {700, 500, 699, 499, 669, 489},  // right and bottom bars: beyond the stage
        {1280, 960, 641, 481, 320, 240},
    };
    for (const Case& c : cases) {
        const Rect rect = fitStageRect(c.clientWidth, c.clientHeight);
        const Point point = clientToStage(rect, c.clientX, c.clientY);
        SCOPED_TRACE(testing::Message()
                     << c.clientWidth << "x" << c.clientHeight << " at " << c.clientX << "," << c.clientY);
        EXPECT_EQ(point.x, c.stageX);
        EXPECT_EQ(point.y, c.stageY);
    }
}

TEST(WindowLayoutTest, EmptyStageRectLeavesPointsUnchanged) {
    // A rectangle without width or height has no scale to divide by, so the point comes back as it
    // was.
    const Point point = clientToStage(Rect{5, 5, 5, 5}, 17, 23);
    EXPECT_EQ(point.x, 17);
    EXPECT_EQ(point.y, 23);
}

TEST(WindowLayoutTest, StagePointsMapBackToPixelCentres) {
    const Rect doubled{0, 0, 1280, 960};
    // x % 480 gives a row that is on the stage for every x; 639 becomes 159.
    for (int32_t x : {0, 1, 320, 639}) {
        const Point client = stageToClient(doubled, x, x % 480);
        // At double size stage pixel x covers client pixels 2x and 2x + 1. The centre falls on the
        // second, and halving it with the remainder dropped leads back to x.
        EXPECT_EQ(client.x, 2 * x + 1);
        const Point back = clientToStage(doubled, client.x, client.y);
        EXPECT_EQ(back.x, x);
        EXPECT_EQ(back.y, x % 480);
    }
    // At scale 1 the half pixel is rounded away, so the stage's corner lands exactly on the
    // rectangle's corner.
    const Point offset = stageToClient(Rect{30, 10, 670, 490}, 0, 0);
    EXPECT_EQ(offset.x, 30);
    EXPECT_EQ(offset.y, 10);
}

TEST(WindowLayoutTest, InitialScaleIsTheLargestThatFits) {
    struct Case {
        int32_t requested, usableWidth, usableHeight;
        int32_t expected;
    };
    // A request of 0 means the scale is worked out, and the frame counts towards the size: 1280 +
    // 16 = 1296 and 960 + 64 = 1024 just fit, one pixel less in width does not. On 3840x2100 scale
    // 4 needs 1984 rows and scale 5 would need 2464.
    const Case cases[] = {
        {3, 800, 600, 3},                                        // asked for: taken as is
        {0, 1920, 1040, 2},                                      // 1280x960 + frame fits, 1920x1440 not
        {0, 1296, 1024, 2},                                      // exactly fits with a 16x64 frame
        {0, 1295, 1024, 1}, {0, 800, 600, 1}, {0, 320, 200, 1},  // never below 1
        {0, 3840, 2100, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested << " " << c.usableWidth << "x" << c.usableHeight);
        EXPECT_EQ(
            initialWindowScale(c.requested, platform::DisplayArea{{c.usableWidth, c.usableHeight}, {16, 64}}),
            c.expected);
    }
}

// The 76 keys with the codes Lingo reports for them.
std::map<int32_t, int32_t> expectedKeyCodes() {
    std::map<int32_t, int32_t> codes{
        {int32_t(KeyId::Escape), 53},      {int32_t(KeyId::Enter), 36},     {int32_t(KeyId::Tab), 48},
        {int32_t(KeyId::Space), 49},       {int32_t(KeyId::Backspace), 51}, {int32_t(KeyId::Delete), 117},
        {int32_t(KeyId::Left), 123},       {int32_t(KeyId::Right), 124},    {int32_t(KeyId::Down), 125},
        {int32_t(KeyId::Up), 126},         {int32_t(KeyId::Home), 115},     {int32_t(KeyId::End), 119},
        {int32_t(KeyId::PageUp), 116},     {int32_t(KeyId::PageDown), 121}, {int32_t(KeyId::KeypadPlus), 69},
        {int32_t(KeyId::KeypadMinus), 78}, {int32_t(KeyId::Equals), 24},    {int32_t(KeyId::Minus), 27},
    };
    const int32_t functionCodes[12] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    for (int n = 1; n <= 12; ++n)
        codes[int32_t(platform::functionKey(n))] = functionCodes[n - 1];
    // The letters stand in order of rising code, not of the alphabet, and pair with the numbers
    // below by position: B, at index 10, gets 11. Both lists must be changed together.
    const char* letters = "ASDFHGZXCVBQWERYTOUIPLJKNM";
    const int32_t letterCodes[26] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13,
                                     14, 15, 16, 17, 31, 32, 34, 35, 37, 38, 40, 45, 46};
    for (int i = 0; i < 26; ++i)
        codes[int32_t(platform::letterKey(letters[i]))] = letterCodes[i];
    // The index is the digit itself. The codes do not rise evenly: 5 has 23 but 6 has 22, and the
    // keypad jumps from 89 for 7 to 91 for 8.
    const int32_t digitCodes[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
    const int32_t keypadCodes[10] = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
    for (int d = 0; d <= 9; ++d) {
        codes[int32_t(platform::digitKey(d))] = digitCodes[d];
        codes[int32_t(platform::keypadDigitKey(d))] = keypadCodes[d];
    }
    return codes;
}

TEST(WindowLayoutTest, KeyTableGivesLingoCodesAndZeroElsewhere) {
    const std::map<int32_t, int32_t> expected = expectedKeyCodes();
    // 18 named keys, 12 function keys, 26 letters and 20 digits. Two entries with the same key
    // number would merge in the map and lower the count.
    ASSERT_EQ(expected.size(), 76u);
    // The numbering is that of the Windows virtual keys.
    EXPECT_EQ(int32_t(platform::letterKey('A')), 65);
    EXPECT_EQ(int32_t(platform::functionKey(12)), 123);
    EXPECT_EQ(int32_t(platform::keypadDigitKey(9)), 105);
    for (int32_t key = 0; key < 256; ++key) {
        const auto found = expected.find(key);
        SCOPED_TRACE(testing::Message() << "key " << key);
        // A result of 0 does not by itself mean an unknown key, since the letter A has code 0 too.
        EXPECT_EQ(lingoKeyCode(KeyId(key)), found == expected.end() ? 0 : found->second);
    }
}

TEST(WindowLayoutTest, ModifierKeysAreRecognisedAndHaveNoCode) {
    const KeyId modifiers[] = {KeyId::Shift,    KeyId::Control,    KeyId::Alt,
                               KeyId::CapsLock, KeyId::LeftSystem, KeyId::RightSystem,
                               KeyId::Menu,     KeyId::NumLock,    KeyId::ScrollLock};
    for (KeyId key : modifiers) {
        // This has to be asked separately, because code 0 alone cannot tell a modifier from the
        // letter A.
        EXPECT_TRUE(isModifierKey(key)) << int32_t(key);
        EXPECT_EQ(lingoKeyCode(key), 0) << int32_t(key);
    }
    // An unknown key is not taken for a modifier, although it has no code either.
    for (KeyId key : {KeyId::Enter, KeyId::Space, platform::letterKey('A'), KeyId::Unknown})
        EXPECT_FALSE(isModifierKey(key)) << int32_t(key);
}

}  // namespace
}  // namespace tovrank

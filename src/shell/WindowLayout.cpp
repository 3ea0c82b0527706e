/*
 * Computes the stage's place in the window, converts points between client and stage, chooses the
 * starting scale and looks up keys. Nothing here keeps state: each result depends on the arguments
 * and constant tables alone. clientToStage and stageToClient both expect the rectangle that
 * fitStageRect gave for the current client size, and with any other rectangle the pointer and the
 * picture would disagree.
 */
#include "shell/WindowLayout.h"

#include <array>
#include <utility>

namespace tovrank {

using platform::KeyId;

Rect fitStageRect(int32_t clientWidth, int32_t clientHeight) {
    const int64_t w = clientWidth, h = clientHeight;
    // Tall means that the width is the limit and the bars lie above and below; otherwise the
    // height is the limit and the bars lie at the sides.
    const bool tall = h >= w * 3 / 4;
    const int64_t maxWidth = tall ? w : h * 4 / 3;
    const int64_t multiple = maxWidth / 640;
    // Here "whole size" is the whole 4:3 area, not a whole multiple. 1920x1080 allows a width of
    // 1440; the multiple 1280 is under 95 % of that (1368), so the stage is 1440x1080. 1300x1000
    // allows 1300; 1280 is not under 1235, so the stage snaps to 1280x960 at (10, 20). Below 640
    // the multiple would be 0.
    const bool useWholeSize = maxWidth < 640 || multiple * 640 < maxWidth * 95 / 100;
    Size fitted;
    if (useWholeSize) {
        fitted.width = int32_t(maxWidth);
        fitted.height = int32_t(tall ? w * 3 / 4 : h);
    } else {
        fitted.width = int32_t(multiple * 640);
        fitted.height = int32_t(multiple * 480);
    }
    return Rect::at(Point{int32_t((w - fitted.width) / 2), int32_t((h - fitted.height) / 2)}, fitted);
}

Point clientToStage(const Rect& rect, int32_t clientX, int32_t clientY) {
    Point point{clientX, clientY};
    // An empty rectangle leaves the coordinate as it came, which avoids a division by zero.
    if (rect.right > rect.left)
        point.x = int32_t(int64_t(clientX - rect.left) * 640 / (rect.right - rect.left));
    if (rect.bottom > rect.top)
        point.y = int32_t(int64_t(clientY - rect.top) * 480 / (rect.bottom - rect.top));
    return point;
}

Point stageToClient(const Rect& rect, int32_t stageX, int32_t stageY) {
    // (2x + 1) / 1280 is (x + 1/2) / 640 in whole numbers. With the stage at 240 to 1680, x = 320
    // gives 240 + 721 = 961, which clientToStage turns back into 320. Aiming at the pixel's edge
    // could round to its neighbour.
    return Point{rect.left + int32_t(int64_t(rect.right - rect.left) * (2 * int64_t(stageX) + 1) / 1280),
                 rect.top + int32_t(int64_t(rect.bottom - rect.top) * (2 * int64_t(stageY) + 1) / 960)};
}

int32_t initialWindowScale(int32_t requestedScale, const platform::DisplayArea& display) {
    // A requested scale isn't checked against the display.
    if (requestedScale > 0) return requestedScale;
    int32_t scale = 1;
    // Tests the next scale before taking it, so 1 is the result even when that window doesn't fit.
    // With 1920x1040 usable and a 16x39 frame, 2 needs 1296x999 and fits; 3 needs a width of 1936
    // and doesn't.
    while ((scale + 1) * 640 + display.frame.width <= display.usable.width &&
           (scale + 1) * 480 + display.frame.height <= display.usable.height)
        ++scale;
    return scale;
}

namespace {

using KeyCodePair = std::pair<KeyId, int32_t>;

// Keys → the Macintosh key codes that Lingo's keyCode reports.
constexpr std::array<KeyCodePair, 76> keyCodeTable{{
    {KeyId::Escape, 53},
    {KeyId::Enter, 36},
    {KeyId::Tab, 48},
    {KeyId::Space, 49},
    {KeyId::Backspace, 51},
    {KeyId::Delete, 117},
    {KeyId::Left, 123},
    {KeyId::Right, 124},
    {KeyId::Down, 125},
    {KeyId::Up, 126},
    {KeyId::Home, 115},
    {KeyId::End, 119},
    {KeyId::PageUp, 116},
    {KeyId::PageDown, 121},
    {platform::functionKey(1), 122},
    {platform::functionKey(2), 120},
    {platform::functionKey(3), 99},
    {platform::functionKey(4), 118},
    {platform::functionKey(5), 96},
    {platform::functionKey(6), 97},
    {platform::functionKey(7), 98},
    {platform::functionKey(8), 100},
    {platform::functionKey(9), 101},
    {platform::functionKey(10), 109},
    {platform::functionKey(11), 103},
    {platform::functionKey(12), 111},
    {KeyId::KeypadPlus, 69},
    {KeyId::KeypadMinus, 78},
    {KeyId::Equals, 24},
    {KeyId::Minus, 27},
    {platform::letterKey('A'), 0},
    {platform::letterKey('S'), 1},
    {platform::letterKey('D'), 2},
    {platform::letterKey('F'), 3},
    {platform::letterKey('H'), 4},
    {platform::letterKey('G'), 5},
    {platform::letterKey('Z'), 6},
    {platform::letterKey('X'), 7},
    {platform::letterKey('C'), 8},
    {platform::letterKey('V'), 9},
    {platform::letterKey('B'), 11},
    {platform::letterKey('Q'), 12},
    {platform::letterKey('W'), 13},
    {platform::letterKey('E'), 14},
    {platform::letterKey('R'), 15},
    {platform::letterKey('Y'), 16},
    {platform::letterKey('T'), 17},
    {platform::digitKey(1), 18},
    {platform::digitKey(2), 19},
    {platform::digitKey(3), 20},
    {platform::digitKey(4), 21},
    {platform::digitKey(6), 22},
    {platform::digitKey(5), 23},
    {platform::digitKey(9), 25},
    {platform::digitKey(7), 26},
    {platform::digitKey(8), 28},
    {platform::digitKey(0), 29},
    {platform::letterKey('O'), 31},
    {platform::letterKey('U'), 32},
    {platform::letterKey('I'), 34},
    {platform::letterKey('P'), 35},
    {platform::letterKey('L'), 37},
    {platform::letterKey('J'), 38},
    {platform::letterKey('K'), 40},
    {platform::letterKey('N'), 45},
    {platform::letterKey('M'), 46},
    {platform::keypadDigitKey(0), 82},
    {platform::keypadDigitKey(1), 83},
    {platform::keypadDigitKey(2), 84},
    {platform::keypadDigitKey(3), 85},
    {platform::keypadDigitKey(4), 86},
    {platform::keypadDigitKey(5), 87},
    {platform::keypadDigitKey(6), 88},
    {platform::keypadDigitKey(7), 89},
    {platform::keypadDigitKey(8), 91},
    {platform::keypadDigitKey(9), 92},
}};

// A key listed here gives no keyDown or keyUp event, even if keyCodeTable had a code for it,
// because the keyboard handler asks isModifierKey first.
constexpr std::array<KeyId, 9> modifierKeys{KeyId::Shift,    KeyId::Control,    KeyId::Alt,
                                            KeyId::CapsLock, KeyId::LeftSystem, KeyId::RightSystem,
                                            KeyId::Menu,     KeyId::NumLock,    KeyId::ScrollLock};

}  // namespace

int32_t lingoKeyCode(KeyId key) {
    for (const auto& [tableKey, code] : keyCodeTable)
        if (tableKey == key) return code;
    // The letter A also has code 0, so a result of 0 alone doesn't tell that the key is absent
    // from the table.
    return 0;
}

bool isModifierKey(KeyId key) {
    for (KeyId modifier : modifierKeys)
        if (modifier == key) return true;
    return false;
}

}  // namespace tovrank

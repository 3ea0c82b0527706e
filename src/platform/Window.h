// The one top-level window of the player: a resizable window (or borderless desktop full screen)
// that shows a 32-bit stage picture fitted into a rectangle with black bars, reports mouse, key and
// window events in a neutral form, and shows the cursor the movie asks for. All coordinates are
// client pixels (on high-density displays the drawable's pixels, not the desktop's points).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Image.h"

namespace tovrank::platform {

// Keys, numbered like the Windows virtual keys so that a Win32 backend passes them through
// unchanged. Letters are `letterKey('A')` … and digits `digitKey(0)` …, see below.
enum class KeyId : int32_t {
    unknown = 0,
    backspace = 8,
    tab = 9,
    enter = 13,
    shift = 16,
    control = 17,
    alt = 18,
    capsLock = 20,
    escape = 27,
    space = 32,
    pageUp = 33,
    pageDown = 34,
    end = 35,
    home = 36,
    left = 37,
    up = 38,
    right = 39,
    down = 40,
    deleteKey = 46,
    digit0 = 48,   // … digit9 = 57
    letterA = 65,  // … letterZ = 90
    leftSystem = 91,
    rightSystem = 92,
    menu = 93,
    keypad0 = 96,  // … keypad9 = 105
    keypadPlus = 107,
    keypadMinus = 109,
    f1 = 112,  // … f12 = 123
    numLock = 144,
    scrollLock = 145,
    equals = 187,
    minus = 189,
};

constexpr KeyId letterKey(char upperCaseLetter) {
    return KeyId(int32_t(KeyId::letterA) + (upperCaseLetter - 'A'));
}
constexpr KeyId digitKey(int digit) {
    return KeyId(int32_t(KeyId::digit0) + digit);
}
constexpr KeyId keypadDigitKey(int digit) {
    return KeyId(int32_t(KeyId::keypad0) + digit);
}
constexpr KeyId functionKey(int number) {
    return KeyId(int32_t(KeyId::f1) + number - 1);
}

enum class WindowEventKind {
    mouseMove,
    mouseDown,
    mouseUp,
    keyDown,
    keyUp,
    closeRequested,  // the close button
    resized,         // the client size changed
    exposed,         // the client must be painted again
    mouseWheel,      // the wheel turned by `wheel` notches
};

enum class MouseButton { left, right, other };

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::mouseMove;
    int32_t x = 0, y = 0;  // mouse events: client pixels
    MouseButton button = MouseButton::left;
    KeyId key = KeyId::unknown;
    int32_t character = 0;  // key down: the single-byte (Windows-1252) character typed, 0 when none
    bool altHeld = false;   // key events: an Alt key was held
    int32_t wheel = 0;      // mouse wheel: whole notches, positive away from the user
};

struct WindowIcon {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, top-down
};

struct WindowSettings {
    std::string title;  // UTF-8
    int32_t clientWidth = 640, clientHeight = 480;
    int32_t minimumClientWidth = 320, minimumClientHeight = 240;
    bool fullscreen = false;
    WindowIcon icon;  // none when empty
};

// The part of the desktop a window may use (without task bars), and the size the window frame
// adds to the client.
struct DisplayArea {
    Size usable;
    Size frame;
};

enum class SystemCursor { arrow, wait, hidden };
// A cursor made by `createCustomCursor`; 0 is none.
using CursorHandle = uintptr_t;

// Asks the system for per-monitor DPI awareness; call before anything else of the window.
void enableHighDpiAwareness();
// Nothing when no display can be reached.
bool queryDisplayArea(DisplayArea& area);

// Whether this build has a window backend at all (the Windows one comes later).
bool windowBackendBuilt();
// Creates and shows the window; false when the system offers no window.
bool createWindow(const WindowSettings& settings);
bool windowExists();
// Closes the window; the next createWindow opens a new one with its own settings.
void destroyWindow();
// Size of the drawable client area in pixels.
void clientSize(int32_t& width, int32_t& height);

// Shows a top-down 0xAARRGGBB picture stretched into `target` (client pixels), with the rest of the
// client black. Shown narrower than the picture it is filtered smoothly, otherwise with nearest pixels.
void showStageImage(ConstImageView picture, const Rect& target);
// Shows the last picture again (after a resize or when the client was uncovered).
void repaintStageImage(const Rect& target);

// The next pending event; false when none is left.
bool pollWindowEvent(WindowEvent& event);

// Borderless full screen on the window's display, or back to the saved window placement.
void setFullscreen(bool fullscreen);
bool isFullscreen();

// Keeps mouse events coming while a button is held outside the window.
void captureMouse(bool capture);
// Puts the system pointer on a client point.
void warpPointer(int32_t x, int32_t y);

void showSystemCursor(SystemCursor cursor);
// A cursor from top-down 0xAARRGGBB pixels (alpha 0 transparent) with its hot spot; 0 on failure.
CursorHandle createCustomCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                                int32_t hotY);
void showCustomCursor(CursorHandle cursor);
void destroyCustomCursor(CursorHandle cursor);

}  // namespace tovrank::platform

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
    Unknown = 0,
    Backspace = 8,
    Tab = 9,
    Enter = 13,
    Shift = 16,
    Control = 17,
    Alt = 18,
    CapsLock = 20,
    Escape = 27,
    Space = 32,
    PageUp = 33,
    PageDown = 34,
    End = 35,
    Home = 36,
    Left = 37,
    Up = 38,
    Right = 39,
    Down = 40,
    Delete = 46,
    Digit0 = 48,   // … Digit9 = 57
    LetterA = 65,  // … LetterZ = 90
    LeftSystem = 91,
    RightSystem = 92,
    Menu = 93,
    Keypad0 = 96,  // … Keypad9 = 105
    KeypadPlus = 107,
    KeypadMinus = 109,
    F1 = 112,  // … F12 = 123
    NumLock = 144,
    ScrollLock = 145,
    Equals = 187,
    Minus = 189,
};

constexpr KeyId letterKey(char upperCaseLetter) {
    return KeyId(int32_t(KeyId::LetterA) + (upperCaseLetter - 'A'));
}
constexpr KeyId digitKey(int digit) {
    return KeyId(int32_t(KeyId::Digit0) + digit);
}
constexpr KeyId keypadDigitKey(int digit) {
    return KeyId(int32_t(KeyId::Keypad0) + digit);
}
constexpr KeyId functionKey(int number) {
    return KeyId(int32_t(KeyId::F1) + number - 1);
}

enum class WindowEventKind {
    MouseMove,
    MouseDown,
    MouseUp,
    KeyDown,
    KeyUp,
    CloseRequested,  // the close button
    Resized,         // the client size changed
    Exposed,         // the client must be painted again
    MouseWheel,      // the wheel turned by `wheel` notches
};

enum class MouseButton { Left, Right, Other };

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::MouseMove;
    int32_t x = 0, y = 0;  // mouse events: client pixels
    MouseButton button = MouseButton::Left;
    KeyId key = KeyId::Unknown;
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

enum class SystemCursor { Arrow, Wait, Hidden };
// A cursor made by `createCustomCursor`; 0 is none.
using CursorHandle = uintptr_t;

// Asks the system for per-monitor DPI awareness; call before anything else of the window.
void enableHighDpiAwareness();
// Nothing when no display can be reached.
bool queryDisplayArea(DisplayArea& area);

// Whether this build has a window backend (SDL or Win32); without one a run plays without a window.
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

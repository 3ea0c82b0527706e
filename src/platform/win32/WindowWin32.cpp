// The player window through Win32: one overlapped window (or a popup over the whole monitor) whose
// client shows the stage picture with StretchDIBits between black bars. Window messages become the
// neutral window events; they are only dispatched while the shell polls for events.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/win32/GamePadsWin32.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/WideText.h"

namespace tovrank::platform {

namespace {

constexpr wchar_t windowClassName[] = L"TovrankRE";
constexpr DWORD windowedStyle = WS_OVERLAPPEDWINDOW;
// Messages bring events one or two at a time and the shell drains the queue at every pump; the
// bound only guards against a shell that stops polling while messages keep coming.
constexpr size_t eventQueueLimit = 1024;

struct Win32Window {
    HWND window = nullptr;
    int32_t minimumClientWidth = 320, minimumClientHeight = 240;
    std::deque<WindowEvent> events;
    // The last picture shown and where, for repainting.
    std::vector<uint32_t> picture;
    int32_t pictureWidth = 0, pictureHeight = 0;
    Rect pictureTarget;
    bool fullscreen = false;
    WINDOWPLACEMENT windowedPlacement{};
    HCURSOR arrow = nullptr;
    HCURSOR wait = nullptr;
    HCURSOR shownCursor = nullptr;  // null: hidden
};

Win32Window& win32() {
    static Win32Window state;
    return state;
}

void queueEvent(const WindowEvent& event) {
    std::deque<WindowEvent>& events = win32().events;
    if (events.size() < eventQueueLimit) events.push_back(event);
}

// ---- pictures and icons --------------------------------------------------------------------------

// A 32-bit top-down DIB header; 0xAARRGGBB pixels are B, G, R, A bytes in memory, the DIB's order.
BITMAPINFO topDownInfo(int32_t width, int32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// An icon or cursor from 0xAARRGGBB pixels: the colour is a DIB section with alpha, the mask all
// zeros, so that the alpha alone decides what shows.
HICON iconFromPixels(const uint32_t* pixels, int32_t width, int32_t height, bool isIcon, int32_t hotX,
                     int32_t hotY) {
    if (!pixels || width <= 0 || height <= 0) return nullptr;
    BITMAPINFO info = topDownInfo(width, height);
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color || !bits) {
        if (color) DeleteObject(color);
        return nullptr;
    }
    std::memcpy(bits, pixels, size_t(width) * size_t(height) * 4);
    // Rows of a 1-bit bitmap are padded to 16 bits.
    const std::vector<uint8_t> zeros(size_t((width + 15) / 16 * 2) * size_t(height), 0);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, zeros.data());
    HICON icon = nullptr;
    if (mask) {
        ICONINFO iconInfo{};
        iconInfo.fIcon = isIcon ? TRUE : FALSE;
        iconInfo.xHotspot = DWORD(hotX);
        iconInfo.yHotspot = DWORD(hotY);
        iconInfo.hbmMask = mask;
        iconInfo.hbmColor = color;
        icon = CreateIconIndirect(&iconInfo);
        DeleteObject(mask);
    }
    DeleteObject(color);
    return icon;
}

// The settings' icon, else the program's icon resource 1, else the standard application icon.
HICON windowIconOf(const WindowIcon& icon) {
    if (!icon.pixels.empty() && icon.pixels.size() >= size_t(icon.width) * size_t(icon.height)) {
        // Kept by the window class for the life of the process.
        if (HICON made = iconFromPixels(icon.pixels.data(), icon.width, icon.height, true, 0, 0)) return made;
    }
    if (HICON resource = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1))) return resource;
    return LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
}

// Fills the client outside the target black and stretches the picture into the target.
void paintPicture(HDC dc) {
    Win32Window& state = win32();
    RECT client{};
    GetClientRect(state.window, &client);
    const Rect& target = state.pictureTarget;
    const bool hasPicture = !state.picture.empty() && target.width() > 0 && target.height() > 0;
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (!hasPicture) {
        FillRect(dc, &client, black);
        return;
    }
    const LONG right = target.right, bottom = target.bottom;
    const RECT bars[4] = {
        {client.left, client.top, client.right, target.top},  // above
        {client.left, bottom, client.right, client.bottom},   // below
        {client.left, target.top, target.left, bottom},       // left
        {right, target.top, client.right, bottom},            // right
    };
    for (const RECT& bar : bars)
        if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, black);
    // Shown smaller, the picture is averaged so that thin lines stay visible.
    if (target.width() < state.pictureWidth) {
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
    } else {
        SetStretchBltMode(dc, COLORONCOLOR);
    }
    const BITMAPINFO info = topDownInfo(state.pictureWidth, state.pictureHeight);
    StretchDIBits(dc, target.left, target.top, target.width(), target.height(), 0, 0, state.pictureWidth,
                  state.pictureHeight, state.picture.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void paintNow() {
    Win32Window& state = win32();
    if (!state.window) return;
    if (HDC dc = GetDC(state.window)) {
        paintPicture(dc);
        ReleaseDC(state.window, dc);
    }
}

// ---- cursors -------------------------------------------------------------------------------------

bool pointerOverClient() {
    Win32Window& state = win32();
    POINT pointer{};
    if (!GetCursorPos(&pointer) || WindowFromPoint(pointer) != state.window) return false;
    if (!ScreenToClient(state.window, &pointer)) return false;
    RECT client{};
    GetClientRect(state.window, &client);
    return PtInRect(&client, pointer) != FALSE;
}

// Windows asks for the cursor at every pointer move (WM_SETCURSOR); a change shows at once when the
// pointer is over the client.
void useCursor(HCURSOR cursor) {
    Win32Window& state = win32();
    state.shownCursor = cursor;
    if (state.window && (GetCapture() == state.window || pointerOverClient())) SetCursor(cursor);
}

// ---- messages ------------------------------------------------------------------------------------

MouseButton buttonOfMessage(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            return MouseButton::Left;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            return MouseButton::Right;
        default:
            return MouseButton::Other;
    }
}

void queueMouse(WindowEventKind kind, UINT message, LPARAM lParam) {
    WindowEvent event;
    event.kind = kind;
    event.x = GET_X_LPARAM(lParam);
    event.y = GET_Y_LPARAM(lParam);
    if (kind != WindowEventKind::MouseMove) event.button = buttonOfMessage(message);
    queueEvent(event);
}

// The character that TranslateMessage queued for this key press, taken off the queue; 0 when none.
int32_t takeTypedCharacter(HWND window) {
    MSG typed;
    if (PeekMessageW(&typed, window, WM_CHAR, WM_CHAR, PM_REMOVE))
        return windows1252OfCodeUnit(uint32_t(typed.wParam));
    return 0;
}

// Bit 29 of a key message: Alt was held.
bool altHeldIn(LPARAM lParam) {
    return (lParam & (LPARAM(1) << 29)) != 0;
}

void queueKey(HWND window, bool down, WPARAM virtualKey, LPARAM lParam) {
    WindowEvent event;
    event.kind = down ? WindowEventKind::KeyDown : WindowEventKind::KeyUp;
    event.key = keyIdOfVirtualKey(uint32_t(virtualKey));
    event.altHeld = altHeldIn(lParam);
    if (down) event.character = takeTypedCharacter(window);
    queueEvent(event);
}

// Alt+Enter and F10 (a system key without Alt) belong to the player; every other system key, say
// Alt+F4 or Alt+Space, also gets the system's handling.
bool systemKeyIsOurs(WPARAM virtualKey, LPARAM lParam) {
    return virtualKey == VK_RETURN || !altHeldIn(lParam);
}

void queueSimple(WindowEventKind kind) {
    WindowEvent event;
    event.kind = kind;
    queueEvent(event);
}

// Fine-grained wheels report parts of a notch; they add up to whole notches.
void queueWheel(WPARAM wParam) {
    static int32_t partial = 0;
    partial += GET_WHEEL_DELTA_WPARAM(wParam);
    const int32_t notches = partial / WHEEL_DELTA;
    if (notches == 0) return;
    partial -= notches * WHEEL_DELTA;
    WindowEvent event;
    event.kind = WindowEventKind::MouseWheel;
    event.wheel = notches;
    queueEvent(event);
}

void limitTrackingSize(HWND window, MINMAXINFO& limits) {
    Win32Window& state = win32();
    if (state.fullscreen) return;
    RECT frame{0, 0, state.minimumClientWidth, state.minimumClientHeight};
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    limits.ptMinTrackSize.x = frame.right - frame.left;
    limits.ptMinTrackSize.y = frame.bottom - frame.top;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MOUSEMOVE:
            queueMouse(WindowEventKind::MouseMove, message, lParam);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            queueMouse(WindowEventKind::MouseDown, message, lParam);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            queueMouse(WindowEventKind::MouseUp, message, lParam);
            return 0;
        case WM_MOUSEWHEEL:
            queueWheel(wParam);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
            queueKey(window, message == WM_KEYDOWN, wParam, lParam);
            return 0;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            queueKey(window, message == WM_SYSKEYDOWN, wParam, lParam);
            if (systemKeyIsOurs(wParam, lParam)) return 0;
            break;
        case WM_SYSCHAR:
            if (wParam == '\r') return 0;  // Alt+Enter would beep
            break;
        case WM_SIZE:
            InvalidateRect(window, nullptr, FALSE);
            queueSimple(WindowEventKind::Resized);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (HDC dc = BeginPaint(window, &paint)) paintPicture(dc);
            EndPaint(window, &paint);
            queueSimple(WindowEventKind::Exposed);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // painting covers the whole client
        case WM_CLOSE:
            queueSimple(WindowEventKind::CloseRequested);
            return 0;
        case WM_GETMINMAXINFO:
            limitTrackingSize(window, *reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_DPICHANGED:
            if (!win32().fullscreen) {
                const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
                SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                             suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        case WM_DEVICECHANGE:
            countDeviceChange();
            break;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                SetCursor(win32().shownCursor);
                return TRUE;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerWindowClass(HICON icon) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = icon;
    windowClass.hIconSm = icon;
    windowClass.lpszClassName = windowClassName;
    // No class cursor (WM_SETCURSOR chooses it) and no background brush (painting covers the client).
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The window size for a client size in the windowed style.
SIZE windowSizeFor(int32_t clientWidth, int32_t clientHeight) {
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, windowedStyle, FALSE, 0);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// Window managers (and Wine's) may add a frame of another size than the system reported: the
// client is measured once the window shows and the window corrected by the difference.
void correctClientSize(int32_t clientWidth, int32_t clientHeight) {
    HWND window = win32().window;
    RECT client{}, outer{};
    if (!GetClientRect(window, &client) || !GetWindowRect(window, &outer)) return;
    const LONG missingWidth = clientWidth - (client.right - client.left);
    const LONG missingHeight = clientHeight - (client.bottom - client.top);
    if (missingWidth == 0 && missingHeight == 0) return;
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + missingWidth,
                 outer.bottom - outer.top + missingHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void enableHighDpiAwareness() {
    using SetAwarenessContext = BOOL(WINAPI*)(HANDLE);
    // Per monitor, version 2 (Windows 10 1703 and later); older systems know only system awareness.
    const HANDLE perMonitorAwareV2 = reinterpret_cast<HANDLE>(intptr_t(-4));
    if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
        const FARPROC found = GetProcAddress(user32, "SetProcessDpiAwarenessContext");
        if (found) {
            const auto setAwareness = reinterpret_cast<SetAwarenessContext>(reinterpret_cast<void*>(found));
            if (setAwareness(perMonitorAwareV2)) return;
        }
    }
    SetProcessDPIAware();
}

bool queryDisplayArea(DisplayArea& area) {
    RECT workArea{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0)) return false;
    const SIZE window = windowSizeFor(640, 480);
    area = DisplayArea{{workArea.right - workArea.left, workArea.bottom - workArea.top},
                       {window.cx - 640, window.cy - 480}};
    return true;
}

bool windowBackendBuilt() {
    return true;
}

bool createWindow(const WindowSettings& settings) {
    Win32Window& state = win32();
    if (state.window) return true;
    if (!registerWindowClass(windowIconOf(settings.icon))) return false;
    state.minimumClientWidth = settings.minimumClientWidth;
    state.minimumClientHeight = settings.minimumClientHeight;
    state.arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    state.wait = LoadCursorW(nullptr, MAKEINTRESOURCEW(32514));   // IDC_WAIT
    state.shownCursor = state.arrow;
    const SIZE size = windowSizeFor(settings.clientWidth, settings.clientHeight);
    state.window = CreateWindowExW(0, windowClassName, widen(settings.title).c_str(), windowedStyle,
                                   CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    if (!state.window) return false;
    ShowWindow(state.window, SW_SHOW);
    correctClientSize(settings.clientWidth, settings.clientHeight);
    if (settings.fullscreen) setFullscreen(true);
    UpdateWindow(state.window);
    return true;
}

bool windowExists() {
    return win32().window != nullptr;
}

void destroyWindow() {
    Win32Window& state = win32();
    if (!state.window) return;
    DestroyWindow(state.window);
    // The class carries the icon: the next window registers it again with its own.
    UnregisterClassW(windowClassName, GetModuleHandleW(nullptr));
    state = Win32Window{};
}

uintptr_t messageBoxOwner() {
    return reinterpret_cast<uintptr_t>(win32().window);
}

void clientSize(int32_t& width, int32_t& height) {
    width = height = 0;
    RECT client{};
    if (!win32().window || !GetClientRect(win32().window, &client)) return;
    width = client.right - client.left;
    height = client.bottom - client.top;
}

void showStageImage(ConstImageView picture, const Rect& target) {
    Win32Window& state = win32();
    if (!state.window || picture.empty()) return;
    state.picture.resize(size_t(picture.width) * size_t(picture.height));
    for (int32_t y = 0; y < picture.height; ++y)
        std::copy_n(picture.row(y), picture.width, state.picture.begin() + ptrdiff_t(y) * picture.width);
    state.pictureWidth = picture.width;
    state.pictureHeight = picture.height;
    state.pictureTarget = target;
    paintNow();
}

void repaintStageImage(const Rect& target) {
    win32().pictureTarget = target;
    paintNow();
}

bool pollWindowEvent(WindowEvent& event) {
    Win32Window& state = win32();
    if (!state.window) return false;
    MSG message;
    while (state.events.empty() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The window is never destroyed, so a quit message can only come from elsewhere: a close.
        if (message.message == WM_QUIT) {
            queueSimple(WindowEventKind::CloseRequested);
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (state.events.empty()) return false;
    event = state.events.front();
    state.events.pop_front();
    return true;
}

void setFullscreen(bool fullscreen) {
    Win32Window& state = win32();
    if (!state.window || fullscreen == state.fullscreen) return;
    HWND window = state.window;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (fullscreen) {
        state.windowedPlacement.length = sizeof(WINDOWPLACEMENT);
        GetWindowPlacement(window, &state.windowedPlacement);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
        state.fullscreen = true;
        SetWindowLongPtrW(window, GWL_STYLE, (style & ~LONG_PTR(windowedStyle)) | WS_POPUP);
        const RECT& area = monitor.rcMonitor;
        SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    } else {
        state.fullscreen = false;
        SetWindowLongPtrW(window, GWL_STYLE, (style & ~LONG_PTR(WS_POPUP)) | windowedStyle);
        SetWindowPlacement(window, &state.windowedPlacement);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
    InvalidateRect(window, nullptr, FALSE);
}

bool isFullscreen() {
    return win32().fullscreen;
}

void captureMouse(bool capture) {
    HWND window = win32().window;
    if (!window) return;
    if (capture)
        SetCapture(window);
    else if (GetCapture() == window)
        ReleaseCapture();
}

void warpPointer(int32_t x, int32_t y) {
    HWND window = win32().window;
    if (!window) return;
    POINT point{x, y};
    if (ClientToScreen(window, &point)) SetCursorPos(point.x, point.y);
}

void showSystemCursor(SystemCursor cursor) {
    Win32Window& state = win32();
    switch (cursor) {
        case SystemCursor::Arrow:
            useCursor(state.arrow);
            break;
        case SystemCursor::Wait:
            useCursor(state.wait);
            break;
        case SystemCursor::Hidden:
            useCursor(nullptr);
            break;
    }
}

CursorHandle createCustomCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                                int32_t hotY) {
    if (!win32().window) return 0;
    return reinterpret_cast<CursorHandle>(iconFromPixels(pixels, width, height, false, hotX, hotY));
}

void showCustomCursor(CursorHandle cursor) {
    if (cursor) useCursor(reinterpret_cast<HCURSOR>(cursor));
}

void destroyCustomCursor(CursorHandle cursor) {
    if (!cursor) return;
    Win32Window& state = win32();
    const HCURSOR destroyed = reinterpret_cast<HCURSOR>(cursor);
    if (state.shownCursor == destroyed) useCursor(state.arrow);
    DestroyIcon(destroyed);  // made by CreateIconIndirect
}

}  // namespace tovrank::platform

// The Win32 window backend with a real window: posted window messages must come out of
// `pollWindowEvent` as the neutral events, full screen must cover the monitor and come back, the
// window must not shrink below the minimum client, custom cursors must keep their hot spot, and
// message boxes must be owned by the window.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/Window.h"

namespace tovrank {
namespace {

using platform::KeyId;
using platform::MouseButton;
using platform::WindowEvent;
using platform::WindowEventKind;

// Keeps the native handle next to the platform calls, so that a test can post messages to the
// window and ask Windows itself about the result. Nothing here destroys the window after a test.
class WindowWin32Test : public testing::Test {
  protected:
    void SetUp() override {
        platform::WindowSettings settings;
        // The escaped bytes are é in UTF-8, so the window is created with a title outside ASCII.
        settings.title = "Tovrank window test \xC3\xA9";
        if (!platform::createWindow(settings)) GTEST_SKIP() << "the system offers no window";
        // Found through its window class and not through `messageBoxOwner`, so that the last test
        // can compare the two.
        window = FindWindowW(L"TovrankRE", nullptr);
        ASSERT_NE(window, nullptr);
        // Creating a window queues messages of its own; they are removed here so that a test sees
        // only the events it causes.
        drainEvents();
    }

    // Events other than painting and sizing, which the system sends whenever it likes.
    std::vector<WindowEvent> drainEvents() {
        // Polling runs until nothing is left and takes the events away, so the result holds, in
        // order, what came in since the previous call.
        std::vector<WindowEvent> events;
        WindowEvent event;
        while (platform::pollWindowEvent(event))
            if (event.kind != WindowEventKind::Resized && event.kind != WindowEventKind::Exposed)
                events.push_back(event);
        return events;
    }

    // Set in `SetUp`; when that skips or fails, GoogleTest does not run the test body, so the
    // tests can use it without a check.
    HWND window = nullptr;
};

struct PostedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// All of a case's messages are queued before the first event is read, so a case can show how
// neighbours combine, such as a key press and the character behind it.
struct MessageCase {
    const char* name;
    std::vector<PostedMessage> posted;
    std::vector<WindowEvent> expected;
};

// Fields not set here keep their defaults, and the test compares those as well: a mouse event that
// also carried a key or a wheel turn would fail.
WindowEvent mouse(WindowEventKind kind, int32_t x, int32_t y, MouseButton button) {
    WindowEvent event;
    event.kind = kind;
    event.x = x, event.y = y;
    event.button = button;
    return event;
}

WindowEvent wheel(int32_t notches) {
    WindowEvent event;
    event.kind = WindowEventKind::MouseWheel;
    event.wheel = notches;
    return event;
}

// A wheel message turned by `delta` (120 a notch; negative toward the user).
PostedMessage wheelMessage(int delta) {
    // The turn sits in the high word of wParam as a signed 16-bit number: -120 is stored as 0xFF88
    // and has to be read back with its sign.
    return {WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(int16_t(delta))), 0};
}

// A `character` of 0 means that the key brought none, as with each key release here.
WindowEvent key(WindowEventKind kind, KeyId id, int32_t character, bool altHeld) {
    WindowEvent event;
    event.kind = kind;
    event.key = id;
    event.character = character;
    event.altHeld = altHeld;
    return event;
}

// Windows sets this bit of a key message's lParam while Alt is down. The message type alone does
// not tell, since F10 is a system key too.
constexpr LPARAM altBit = LPARAM(1) << 29;

LPARAM point(int x, int y) {
    // Packs x in the low and y in the high half, each as signed 16 bits: (-5, 700) becomes
    // 0x02BCFFFB. Without the narrowing to 16 bits first, the sign bits of a negative x would
    // spill into y.
    return LPARAM(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}

TEST_F(WindowWin32Test, MessagesBecomeWindowEvents) {
    // The cases run in this order on one window. The turns 240 and -120 are whole notches and
    // leave nothing over for the last case, where 40 + 40 + 40 = 120 must give one event and not
    // three.
    const MessageCase cases[] = {
        {"move with signed coordinates",
         {{WM_MOUSEMOVE, 0, point(-5, 700)}},
         {mouse(WindowEventKind::MouseMove, -5, 700, MouseButton::Left)}},
        {"buttons",
         {{WM_LBUTTONDOWN, MK_LBUTTON, point(10, 20)},
          {WM_LBUTTONUP, 0, point(11, 21)},
          {WM_RBUTTONDOWN, MK_RBUTTON, point(30, 40)},
          {WM_RBUTTONUP, 0, point(30, 40)},
          {WM_MBUTTONDOWN, MK_MBUTTON, point(1, 2)}},
         {mouse(WindowEventKind::MouseDown, 10, 20, MouseButton::Left),
          mouse(WindowEventKind::MouseUp, 11, 21, MouseButton::Left),
          mouse(WindowEventKind::MouseDown, 30, 40, MouseButton::Right),
          mouse(WindowEventKind::MouseUp, 30, 40, MouseButton::Right),
          mouse(WindowEventKind::MouseDown, 1, 2, MouseButton::Other)}},
        // The character queued behind the key press goes with it, as its Windows-1252 byte.
        {"key with its character",
         {{WM_KEYDOWN, 'E', 1}, {WM_CHAR, 0xE9, 1}, {WM_KEYUP, 'E', 1}},
         {key(WindowEventKind::KeyDown, platform::letterKey('E'), 0xE9, false),
          key(WindowEventKind::KeyUp, platform::letterKey('E'), 0, false)}},
        {"euro sign",
         {{WM_KEYDOWN, 'E', 1}, {WM_CHAR, 0x20AC, 1}},
         {key(WindowEventKind::KeyDown, platform::letterKey('E'), 0x80, false)}},
        {"key without a character",
         {{WM_KEYDOWN, VK_F5, 1}},
         {key(WindowEventKind::KeyDown, platform::functionKey(5), 0, false)}},
        {"modifier key",
         {{WM_KEYDOWN, VK_SHIFT, 1}},
         {key(WindowEventKind::KeyDown, KeyId::Shift, 0, false)}},
        // Alt+Enter arrives as a system key with Alt held; its system character is swallowed.
        {"alt and enter",
         {{WM_SYSKEYDOWN, VK_RETURN, 1 | altBit},
          {WM_SYSCHAR, '\r', 1 | altBit},
          {WM_SYSKEYUP, VK_RETURN, altBit}},
         {key(WindowEventKind::KeyDown, KeyId::Enter, 0, true),
          key(WindowEventKind::KeyUp, KeyId::Enter, 0, true)}},
        // F10 is a system key without Alt.
        {"F10",
         {{WM_SYSKEYDOWN, VK_F10, 1}},
         {key(WindowEventKind::KeyDown, platform::functionKey(10), 0, false)}},
        {"close button", {{WM_CLOSE, 0, 0}}, {WindowEvent{WindowEventKind::CloseRequested}}},
        {"wheel notches", {wheelMessage(240), wheelMessage(-120)}, {wheel(2), wheel(-1)}},
        // A fine-grained wheel's parts of a notch add up to one.
        {"parts of a notch", {wheelMessage(40), wheelMessage(40), wheelMessage(40)}, {wheel(1)}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const PostedMessage& message : c.posted)
            ASSERT_TRUE(PostMessageW(window, message.message, message.wParam, message.lParam));
        // Posting only queues the messages; they are handled on this thread while the events are
        // polled here.
        const std::vector<WindowEvent> events = drainEvents();
        // A different count must end the test, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(events.size(), c.expected.size());
        for (size_t index = 0; index < events.size(); ++index) {
            const WindowEvent &got = events[index], &want = c.expected[index];
            EXPECT_EQ(got.kind, want.kind) << index;
            EXPECT_EQ(got.x, want.x) << index;
            EXPECT_EQ(got.y, want.y) << index;
            EXPECT_EQ(got.button, want.button) << index;
            EXPECT_EQ(got.key, want.key) << index;
            EXPECT_EQ(got.character, want.character) << index;
            EXPECT_EQ(got.altHeld, want.altHeld) << index;
            EXPECT_EQ(got.wheel, want.wheel) << index;
        }
    }
    // A close request leaves the window to the shell.
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(platform::windowExists());
}

TEST_F(WindowWin32Test, FullScreenCoversTheMonitorAndComesBack) {
    // `SetUp` gives only a title, so 640 by 480 is the client size expected without asking for
    // one, and the size that has to return after full screen.
    int32_t width = 0, height = 0;
    platform::clientSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    // Nothing is polled between the switch and the checks, so size and style must have changed by
    // the time `setFullscreen` returns.
    platform::setFullscreen(true);
    EXPECT_TRUE(platform::isFullscreen());
    MONITORINFO monitor{};
    // Windows reads the size to know which structure it gets; the call fails when it is not filled
    // in.
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
    platform::clientSize(width, height);
    // `rcMonitor` is the whole monitor, taskbar included, unlike the work area in `rcWork`.
    EXPECT_EQ(width, monitor.rcMonitor.right - monitor.rcMonitor.left);
    EXPECT_EQ(height, monitor.rcMonitor.bottom - monitor.rcMonitor.top);
    EXPECT_FALSE(GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION);

    platform::setFullscreen(false);
    EXPECT_FALSE(platform::isFullscreen());
    platform::clientSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION);
    drainEvents();
}

TEST_F(WindowWin32Test, WindowCannotShrinkBelowTheMinimumClient) {
    MINMAXINFO limits{};
    // Sent and not posted, so the window procedure has filled in the limits when the call returns.
    // Windows asks the same question before it resizes a window.
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT frame{0, 0, 320, 240};
    // The limit applies to the outer window, so the 320 by 240 client is first enlarged by the
    // borders and caption that go with the current style.
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(window, GWL_STYLE)), FALSE, 0);
    EXPECT_EQ(limits.ptMinTrackSize.x, frame.right - frame.left);
    EXPECT_EQ(limits.ptMinTrackSize.y, frame.bottom - frame.top);
}

TEST_F(WindowWin32Test, CustomCursorKeepsItsHotSpot) {
    std::vector<uint32_t> pixels(16 * 16, 0);
    // One opaque black pixel at column 3, row 5, the same place as the hot spot; the others are
    // transparent.
    pixels[5 * 16 + 3] = 0xFF000000;
    const platform::CursorHandle cursor = platform::createCustomCursor(pixels.data(), 16, 16, 3, 5);
    ASSERT_NE(cursor, 0u);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(cursor), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    EXPECT_EQ(info.yHotspot, 5u);
    // `GetIconInfo` makes new bitmaps for the caller, who has to delete them; destroying the
    // cursor does not.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    // The cursor is destroyed while it is the one last shown, which must go through as well.
    platform::showCustomCursor(cursor);
    platform::destroyCustomCursor(cursor);
    // Without pixels or with an empty side there is no cursor to make, and the answer is handle 0.
    EXPECT_EQ(platform::createCustomCursor(nullptr, 16, 16, 0, 0), 0u);
    EXPECT_EQ(platform::createCustomCursor(pixels.data(), 0, 16, 0, 0), 0u);
}

// A message box of this thread, found by another thread and closed with its OK button.
struct MessageBoxCloser {
    // Taken while the closer is constructed, on the thread that will show the box; inside `run` it
    // would be the watcher's own number.
    DWORD boxThread = GetCurrentThreadId();
    std::atomic<bool> stop = false;
    std::atomic<HWND> owner = nullptr;
    std::atomic<bool> closed = false;
    // Must stay the last member: members are initialised in order of declaration, and the thread
    // reads the others as soon as it starts.
    std::thread thread{[this] { run(); }};

    // The flag has to come before the join, or a box that never appeared would keep the loop going
    // and this thread waiting.
    ~MessageBoxCloser() {
        stop = true;
        thread.join();
    }

    static BOOL CALLBACK closeIfDialog(HWND candidate, LPARAM self) {
        wchar_t className[16] = {};
        GetClassNameW(candidate, className, 16);
        // This is the class Windows gives its standard dialogs, message boxes among them. TRUE
        // goes on to the next window, FALSE ends the search.
        if (wcscmp(className, L"#32770") != 0) return TRUE;
        auto* closer = reinterpret_cast<MessageBoxCloser*>(self);
        // Read before the click is posted, since the box may be gone afterwards; `closed` is set
        // last, so whoever sees it set also finds the owner.
        closer->owner = GetWindow(candidate, GW_OWNER);
        PostMessageW(candidate, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        closer->closed = true;
        return FALSE;
    }

    // A box that never shows up is ended by a quit message, so that the test fails instead of waiting.
    void run() {
        for (int waited = 0; !stop && !closed; waited += 20) {
            EnumThreadWindows(boxThread, closeIfDialog, reinterpret_cast<LPARAM>(this));
            // Steps of 20 hit 5000 exactly once, after 250 rounds or about five seconds, so a
            // single quit message is posted.
            if (waited == 5000) PostThreadMessageW(boxThread, WM_QUIT, 0, 0);
            Sleep(20);
        }
    }
};

TEST_F(WindowWin32Test, MessageBoxesAreOwnedByTheWindow) {
    EXPECT_EQ(platform::messageBoxOwner(), reinterpret_cast<uintptr_t>(window));
    // Has to exist before the box is shown, because `showMessageBox` holds this thread until the
    // box is closed.
    MessageBoxCloser closer;
    EXPECT_TRUE(platform::showMessageBox("Tovrank window test", "owned", platform::MessageIcon::Information));
    EXPECT_TRUE(closer.closed);
    EXPECT_EQ(closer.owner.load(), window);
}

}  // namespace
}  // namespace tovrank

/*
 * Feeds hand-made window events straight into handleWindowEvent and checks the two places where
 * their effect shows: the pointer and quit fields of stage(), and the queue of input events. A
 * fixed stage rectangle inside a larger client area makes the shift from client to stage
 * coordinates visible in the expected numbers. Both places are process-wide state, so the fixture
 * resets them around each test. Reading the queue also empties it, so a test that reads twice sees
 * only what was posted in between.
 */
#include "shell/WindowShell.h"

#include <gtest/gtest.h>

#include "engine/EngineState.h"
#include "shell/InputQueue.h"
#include "shell/ProcessState.h"

namespace tovrank {
namespace {

using platform::KeyId;
using platform::MouseButton;
using platform::WindowEvent;
using platform::WindowEventKind;

// Without a window: events are handled as the window would deliver them.
class WindowShellTest : public testing::Test {
  protected:
    void SetUp() override {
        // The reset comes before the rectangle is set, so the stage position below is applied to
        // fresh state.
        resetProcessState();
        // The stage is 640x480 here with its top left at client point 30,10, so a client point
        // becomes a stage point by subtracting 30 and 10.
        windowShellState().stageRect = Rect{30, 10, 670, 490};  // a 700x500 client
    }
    // Resets again so that a held button, a queued event or a quit request does not leak into
    // later tests of the same process.
    void TearDown() override { resetProcessState(); }

    // Coordinates are client pixels, not stage pixels; the expected values in the tests are
    // already shifted.
    static WindowEvent mouse(WindowEventKind kind, int32_t x, int32_t y,
                             MouseButton button = MouseButton::Left) {
        WindowEvent event;
        event.kind = kind;
        event.x = x, event.y = y;
        event.button = button;
        return event;
    }
    // The character defaults to 0, which is how the tests send key releases: the release carries
    // the key but not the character it typed.
    static WindowEvent key(WindowEventKind kind, KeyId id, int32_t character = 0, bool alt = false) {
        WindowEvent event;
        event.kind = kind;
        event.key = id;
        event.character = character;
        event.altHeld = alt;
        return event;
    }
    // Takes events until the queue reports none, oldest first, and leaves it empty.
    static std::vector<InputEvent> queued() {
        std::vector<InputEvent> events;
        while (std::optional<InputEvent> event = takeInputEvent())
            events.push_back(*event);
        return events;
    }
};

void expectEvent(const InputEvent& event, int32_t kind, int32_t x, int32_t y, int32_t code,
                 int32_t charCode) {
    EXPECT_EQ(event.kind, kind);
    EXPECT_EQ(event.x, x);
    EXPECT_EQ(event.y, y);
    EXPECT_EQ(event.code, code);
    EXPECT_EQ(event.charCode, charCode);
}

TEST_F(WindowShellTest, LeftButtonPostsStagePointsAndKeepsThePointerState) {
    handleWindowEvent(mouse(WindowEventKind::MouseDown, 0, 5));  // on the left black bar
    EXPECT_TRUE(stage().mouseDown);
    // 0 - 30 and 5 - 10: points outside the stage give negative coordinates and are not clamped to
    // its edge.
    EXPECT_EQ(stage().mouseH, -30);
    EXPECT_EQ(stage().mouseV, -5);
    handleWindowEvent(mouse(WindowEventKind::MouseMove, 130, 110));
    EXPECT_EQ(stage().mouseH, 100);
    EXPECT_EQ(stage().mouseV, 100);
    handleWindowEvent(mouse(WindowEventKind::MouseUp, 131, 111));
    EXPECT_FALSE(stage().mouseDown);
    const std::vector<InputEvent> events = queued();
    // The size check is an ASSERT because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(events.size(), 2u);  // a move posts nothing
    expectEvent(events[0], InputEvent::mouseDown, -30, -5, 0, 0);
    expectEvent(events[1], InputEvent::mouseUp, 101, 101, 0, 0);
}

TEST_F(WindowShellTest, RightButtonPostsWithoutTouchingThePointerState) {
    handleWindowEvent(mouse(WindowEventKind::MouseDown, 40, 20, MouseButton::Right));
    handleWindowEvent(mouse(WindowEventKind::MouseUp, 40, 20, MouseButton::Right));
    // A button that is neither left nor right posts nothing, which is why two events are expected
    // from three calls.
    handleWindowEvent(mouse(WindowEventKind::MouseDown, 40, 20, MouseButton::Other));
    EXPECT_FALSE(stage().mouseDown);
    // The presses were at stage column 10, so a 0 here shows that the right button left the
    // pointer position alone.
    EXPECT_EQ(stage().mouseH, 0);
    const std::vector<InputEvent> events = queued();
    ASSERT_EQ(events.size(), 2u);
    // 40 - 30 and 20 - 10 give 10,10; code 1 marks the right button, where the left one posts 0.
    expectEvent(events[0], InputEvent::mouseDown, 10, 10, 1, 0);
    expectEvent(events[1], InputEvent::mouseUp, 10, 10, 1, 0);
}

TEST_F(WindowShellTest, KeysPostCodesAndTheKeyUpRepeatsTheCharacter) {
    handleWindowEvent(key(WindowEventKind::KeyDown, KeyId::Shift));
    handleWindowEvent(key(WindowEventKind::KeyDown, platform::letterKey('A'), 'A'));
    // Shift is released while A is still down, so the character posted with A's release must come
    // from its press and not from the keys held at that moment.
    handleWindowEvent(key(WindowEventKind::KeyUp, KeyId::Shift));
    handleWindowEvent(key(WindowEventKind::KeyUp, platform::letterKey('A')));
    handleWindowEvent(key(WindowEventKind::KeyDown, KeyId::Unknown, '/'));     // outside the table: code 0
    handleWindowEvent(key(WindowEventKind::KeyDown, KeyId::Enter, 13, true));  // Alt+Enter: full screen
    handleWindowEvent(key(WindowEventKind::KeyUp, KeyId::Enter, 0, true));
    handleWindowEvent(key(WindowEventKind::KeyDown, KeyId::F1, 0, true));
    const std::vector<InputEvent> events = queued();
    // Eight calls leave three events: both Shift events, both Alt+Enter events and Alt+F1 post
    // nothing.
    ASSERT_EQ(events.size(), 3u);
    expectEvent(events[0], InputEvent::keyDown, 0, 0, 0, 'A');
    expectEvent(events[1], InputEvent::keyUp, 0, 0, 0, 'A');
    // The A key also posts code 0, so only the character tells these two keys apart.
    expectEvent(events[2], InputEvent::keyDown, 0, 0, 0, '/');
    // The queue was emptied above, so the Escape events are checked on their own; this key has a
    // code other than 0, and its release repeats character 27 as well.
    handleWindowEvent(key(WindowEventKind::KeyDown, KeyId::Escape, 27));
    handleWindowEvent(key(WindowEventKind::KeyUp, KeyId::Escape));
    const std::vector<InputEvent> escape = queued();
    ASSERT_EQ(escape.size(), 2u);
    expectEvent(escape[0], InputEvent::keyDown, 0, 0, 53, 27);
    expectEvent(escape[1], InputEvent::keyUp, 0, 0, 53, 27);
}

TEST_F(WindowShellTest, CloseButtonEndsTheRun) {
    WindowEvent close;
    close.kind = WindowEventKind::CloseRequested;
    handleWindowEvent(close);
    EXPECT_EQ(stage().quitState, 2);
    // Closing goes through the quit state alone; no input event announces it.
    EXPECT_TRUE(queued().empty());
}

}  // namespace
}  // namespace tovrank

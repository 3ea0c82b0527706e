/*
 * Turns raw mouse and key input into movie events and edits. The position picks an open window or
 * else the stage, an open modal window can swallow the event, and the chosen context is made
 * current while scripts run. For left presses, left releases and keys, the movie's own event
 * script goes first and can stop the event before the sprite or frame handlers see it. Drag, focus
 * and click state lives in the shared stage state, so a press sets up what later moves, releases
 * and keys rely on.
 */
#include "engine/Input.h"

#include <cstdlib>
#include <string>

#include "base/Log.h"
#include "base/Session.h"
#include "base/Text.h"
#include "engine/FrameLoop.h"
#include "engine/SpriteHitTest.h"
#include "lingo/Literal.h"
#include "lingo/Runtime.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

// Inclusive: presses 499 ms apart still pair up, 500 ms apart do not.
constexpr uint32_t doubleClickMilliseconds = 499;
constexpr int32_t doubleClickDistance = 4;
constexpr int32_t backspaceKeyCode = 51;
constexpr int32_t deleteKeyCode = 117;
constexpr size_t maxTypedFieldLength = 255;
constexpr size_t maxTracedScript = 63;

// Where a pointer event goes: a window's movie (coordinates relative to the window) or the stage.
struct PointerTarget {
    MovieWindow* window = nullptr;
    MovieContext* context = nullptr;
    int32_t x = 0, y = 0;
};

// Right and bottom edges are outside: a window from 10 to 20 contains 10 to 19, so windows that
// touch never both claim a pixel.
bool windowContains(const MovieWindow& window, int32_t x, int32_t y) {
    return window.left <= x && x < window.right && window.top <= y && y < window.bottom;
}

// The first match in list order wins where windows overlap. A window without a context is passed
// over, so the point can fall through to a later window or the stage.
PointerTarget pointerTargetAt(int32_t x, int32_t y) {
    StageState& state = stage();
    for (const std::unique_ptr<MovieWindow>& window : state.windows) {
        if (window->open && window->context && windowContains(*window, x, y))
            return {window.get(), window->context.get(), wrappingSub(x, window->left),
                    wrappingSub(y, window->top)};
    }
    return {nullptr, &state.stageContext, x, y};
}

MovieWindow* firstModalWindow() {
    for (const std::unique_ptr<MovieWindow>& window : stage().windows) {
        if (window->open && window->modal) return window.get();
    }
    return nullptr;
}

void traceWindows(int32_t x, int32_t y, const MovieWindow* hit) {
    for (const std::unique_ptr<MovieWindow>& window : stage().windows) {
        logPrintf("[muis %d,%d] venster %s open %d modal %d rect %d,%d-%d,%d %s\n", x, y,
                  window->name.c_str(), int(window->open), int(window->modal), window->left, window->top,
                  window->right, window->bottom, window.get() == hit ? "(geraakt)" : "");
    }
}

// Runs one of the movie's event scripts (mouseDownScript ...). True when it called dontPassEvent,
// which keeps the event from its handlers.
bool eventScriptStopsEvent(const LingoValue& script) {
    if (script.kind() != ValueKind::String || script.stringBytes().empty()) return false;
    // Copied before it runs, because the command may assign a new value to the very property
    // `script` refers to.
    const std::string text(script.stringBytes());
    StageState& state = stage();
    // Cleared before the run so that a request left by an earlier script cannot stop this event,
    // and again below so that this one does not leak into the next.
    state.dontPassRequested = false;
    runCommandText(text);
    if (!state.dontPassRequested) return false;
    state.dontPassRequested = false;
    return true;
}

// Channel 0 means no sprite was hit; the event then starts at the frame script.
void sendPointerEvent(int32_t channel, int32_t event) {
    if (channel != 0)
        sendSpriteEvent(channel, event);
    else
        sendFrameEvent(event);
}

void recordPress(int32_t x, int32_t y) {
    StageState& state = stage();
    const uint32_t now = engineClock();
    // Time and both distances must all fit: a second press 4 pixels away on each axis counts, 5
    // pixels on either does not. The 64-bit difference keeps distant coordinates from overflowing.
    state.doubleClick = now - state.lastClickTime <= doubleClickMilliseconds &&
                        std::abs(int64_t(x) - state.lastClickH) <= doubleClickDistance &&
                        std::abs(int64_t(y) - state.lastClickV) <= doubleClickDistance;
    state.lastClickTime = now;
    state.lastClickH = x;
    state.lastClickV = y;
}

// A left press on a pointer target focuses an editable field and picks up a moveable sprite.
void focusOrStartDrag(const PointerTarget& target, int32_t stageX, int32_t stageY) {
    MovieContext& context = *target.context;
    const int32_t channel = topmostPointerTarget(context, target.x, target.y);
    if (channel == 0) return;
    StageState& state = stage();
    if (showsEditableField(context, channel)) {
        state.editContext = &context;
        state.editChannel = channel;
    }
    const SpriteChannel& sprite = context.channels[size_t(channel)];
    if (sprite.moveable) {
        state.dragChannel = channel;
        state.dragContext = &context;
        // The offset is taken from stage coordinates even for a sprite in a window, so the
        // window's origin is absorbed in it. With locH 100 and a press at 130 it is -30; a release
        // at 150 puts the sprite at 120.
        state.dragOffsetH = wrappingSub(sprite.locH, stageX);
        state.dragOffsetV = wrappingSub(sprite.locV, stageY);
    }
}

void dropDraggedSprite(int32_t x, int32_t y) {
    StageState& state = stage();
    if (state.dragChannel != 0 && state.dragContext) {
        SpriteChannel& sprite = state.dragContext->channels[size_t(state.dragChannel)];
        sprite.locH = wrappingAdd(x, state.dragOffsetH);
        sprite.locV = wrappingAdd(y, state.dragOffsetV);
        state.stageContext.dirty = true;
    }
    // Cleared even when nothing was moved, so no later move or release acts on an old drag.
    state.dragChannel = 0;
    state.dragContext = nullptr;
}

void buttonDown(const PointerTarget& target, int32_t stageX, int32_t stageY, bool right) {
    StageState& state = stage();
    MovieContext& context = *target.context;
    const int32_t channel = topmostActiveSprite(context, target.x, target.y);
    // Set before the event script and handlers run, so they can read which sprite was clicked. The
    // event goes to this channel even if the script moves sprites in the meantime.
    state.clickOn = channel;
    recordPress(target.x, target.y);
    if (!right) {
        focusOrStartDrag(target, stageX, stageY);
        if (eventScriptStopsEvent(context.mouseDownScript)) return;
    }
    sendPointerEvent(channel, right ? events::rightMouseDown() : events::mouseDown());
}

void buttonUp(const PointerTarget& target, bool right) {
    MovieContext& context = *target.context;
    const int32_t channel = topmostActiveSprite(context, target.x, target.y);
    if (!right && eventScriptStopsEvent(context.mouseUpScript)) return;
    sendPointerEvent(channel, right ? events::rightMouseUp() : events::mouseUp());
}

// A key that no handler took edits the focused field: Backspace removes, characters append.
void typeIntoField(MovieContext& context, int32_t channel, int32_t keyCode, int32_t character) {
    CastLib* castLib = nullptr;
    CastMember* member = channelMember(context, channel, &castLib);
    if (!member || !castLib) return;
    DecodedText* text = decodeText(*castLib, *member);
    if (!text) return;
    // Removes the last byte; there is no insertion point, so edits happen only at the end of the
    // text.
    if (keyCode == backspaceKeyCode || character == 8) {
        if (text->text.empty()) return;
        text->text.pop_back();
    } else if (keyCode == deleteKeyCode) {
        // Return (13) is the one control character that is stored; the others are ignored. At 255
        // bytes further typing is dropped.
        return;
    } else if (character == 13 || (character & 0xFF) >= 32) {
        if (text->text.size() >= maxTypedFieldLength) return;
        text->text.push_back(char(character & 0xFF));
    } else {
        return;
    }
    text->decoded = true;
    stage().stageContext.dirty = true;
}

std::string tracedScript(const LingoValue& script) {
    return boundedCopy(script.stringBytes(), maxTracedScript);
}

void traceKey(int32_t keyCode, int32_t character, bool down, const MovieWindow* window,
              const MovieContext& context) {
    const int shown = (character & 0xFF) < 32 ? '?' : (character & 0xFF);
    logPrintf("[toets %d '%c' %s] %s keyDownScript \"%s\" keyUpScript \"%s\"\n", keyCode, shown,
              down ? "neer" : "op", window ? window->name.c_str() : "stage",
              tracedScript(context.keyDownScript).c_str(), tracedScript(context.keyUpScript).c_str());
}

}  // namespace

void handleMouseButton(int32_t x, int32_t y, bool down, bool up, bool right) {
    StageState& state = stage();
    state.mouseH = x;
    state.mouseV = y;
    // Neither down nor up means a plain move: it only drags and sends no event.
    if (!down && !up) {
        followDrag();
        return;
    }
    // Done before the hit test, so the release is matched against the sprite's final place, and
    // before the modal check, so a modal window cannot leave a drag hanging.
    if (up && !right && state.dragChannel != 0) dropDraggedSprite(x, y);

    const PointerTarget target = pointerTargetAt(x, y);
    if (traceCalls()) traceWindows(x, y, target.window);
    const MovieWindow* modal = firstModalWindow();
    // With a modal window open, presses and releases anywhere else, the stage included, are
    // ignored.
    if (modal && modal != target.window) return;

    {
        ScopedCurrentContext inTarget(*target.context);
        if (down)
            buttonDown(target, x, y, right);
        else
            buttonUp(target, right);
    }
    // An abort ends only the scripts of this event; the flag must not carry over to the next.
    abortRequested() = false;
}

void handleKey(int32_t keyCode, int32_t character, bool down) {
    StageState& state = stage();
    state.keyCode = keyCode;
    state.lastKey = uint8_t(character & 0xFF);
    MovieWindow* modal = firstModalWindow();
    // Keys have no position, so they go to the modal window's movie if there is one, else to the
    // stage.
    MovieContext& context = modal && modal->context ? *modal->context : state.stageContext;
    {
        ScopedCurrentContext inTarget(context);
        if (traceCalls()) traceKey(keyCode, character, down, modal, context);
        const LingoValue& script = down ? context.keyDownScript : context.keyUpScript;
        if (!eventScriptStopsEvent(script)) {
            // Looked up after the event script, which may have changed the focus or the sprites.
            // Only a key press that no handler kept reaches typeIntoField.
            const int32_t field = focusedFieldChannel(context);
            if (!down)
                sendPointerEvent(field, events::keyUp());
            else if (field == 0)
                sendFrameEvent(events::keyDown());
            else if (!sendSpriteEvent(field, events::keyDown()))
                typeIntoField(context, field, keyCode, character);
        }
    }
    abortRequested() = false;
}

void handleModifierKey(ModifierKey key, bool down) {
    StageState& state = stage();
    switch (key) {
        case ModifierKey::Shift:
            state.shiftDown = down;
            break;
        case ModifierKey::Control:
            state.controlDown = down;
            break;
        case ModifierKey::Option:
            state.optionDown = down;
            break;
    }
}

// The field last pressed keeps the focus while it still shows as editable in this context;
// otherwise the lowest editable channel takes it. Returns 0 when there is none.
int32_t focusedFieldChannel(const MovieContext& context) {
    const StageState& state = stage();
    if (state.editContext == &context && showsEditableField(context, state.editChannel))
        return state.editChannel;
    for (int32_t channel = 1; channel <= spriteChannelCount; ++channel) {
        if (showsEditableField(context, channel)) return channel;
    }
    return 0;
}

int32_t focusedFieldChannel() {
    return focusedFieldChannel(currentContext());
}

PointerCursor cursorUnderPointer(int32_t x, int32_t y) {
    const PointerTarget target = pointerTargetAt(x, y);
    MovieContext& context = *target.context;
    ScopedCurrentContext inTarget(context);
    PointerCursor result;
    result.movie = context.movie;
    const int32_t channel = topmostPointerTarget(context, target.x, target.y);
    if (channel == 0) return result;
    const LingoValue& cursor = context.channels[size_t(channel)].cursor;
    // Void and integer 0 both mean the sprite sets no cursor, so the result keeps its default. The
    // kind is tested before the integer is read.
    if (!cursor.isVoid() && !(cursor.kind() == ValueKind::Integer && cursor.rawInteger() == 0))
        result.cursor = cursor;
    return result;
}

}  // namespace tovrank

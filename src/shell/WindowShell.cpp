/*
 * Joins the platform window to the engine. pumpMessages drains the window's events, turns them
 * into stage coordinates, held state and posted input events, then lets controllers move the
 * pointer and updates the cursor; blitStage sends the finished picture the other way. Both do
 * nothing without a window. The cursor cache, the cursor now shown and the last typed character
 * are kept in windowShellState. installWindowServices hands the entry points to the start-up, and
 * createMainWindow has to succeed before the pump has anything to do.
 */
#include "shell/WindowShell.h"

#include "base/Files.h"
#include "base/Session.h"
#include "engine/EngineState.h"
#include "engine/Input.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "platform/GamePads.h"
#include "shell/GamePadInput.h"
#include "shell/InputQueue.h"
#include "shell/StageLayout.h"
#include "shell/StartupServices.h"
#include "shell/WindowIcon.h"

namespace tovrank {

using platform::KeyId;
using platform::WindowEvent;
using platform::WindowEventKind;

WindowShellState& windowShellState() {
    static WindowShellState state;
    return state;
}

namespace {

// The game's own icon, "Tralum.ico" in the data folder, when it is there and readable.
platform::WindowIcon gameIcon() {
    // Each failure on the way, whether a missing file, an unreadable one or one without a usable
    // picture, ends in an empty icon, so a bad icon never stops the window from opening.
    const std::optional<std::string> path = resolveHostPath(joinPath(session().dataFolder, "Tralum.ico"));
    if (!path) return {};
    const std::optional<std::vector<uint8_t>> bytes = readWholeFile(*path);
    if (!bytes) return {};
    return decodeIconFile(*bytes).value_or(platform::WindowIcon{});
}

void handleMouse(const WindowEvent& event) {
    const Point point = clientToStage(currentStageRect(), event.x, event.y);
    StageState& state = stage();
    if (event.kind == WindowEventKind::MouseMove) {
        // The engine's pointer move: sets the position and carries a dragged sprite along.
        handleMouseButton(point.x, point.y, false, false, false);
        return;
    }
    // What isn't a move or a press is a release here, as handleWindowEvent passes no other kinds.
    const bool down = event.kind == WindowEventKind::MouseDown;
    if (event.button == platform::MouseButton::Left) {
        // Capture lasts from press to release, so a button let go outside the window still reports
        // its release and mouseDown can't stay set.
        platform::captureMouse(down);
        // Position and button state are written before the event is posted, so they already agree
        // with it when it is handled.
        state.mouseH = point.x;
        state.mouseV = point.y;
        state.mouseDown = down;
        postInputEvent(down ? InputEvent::mouseDown : InputEvent::mouseUp, point.x, point.y, 0, 0);
    } else if (event.button == platform::MouseButton::Right) {
        // The right button is told apart by the 1 in the fourth argument. It leaves mouseDown
        // alone, which follows the left button.
        postInputEvent(down ? InputEvent::mouseDown : InputEvent::mouseUp, point.x, point.y, 1, 0);
    }
}

// Shift, Control and Alt are held state that Lingo reads (the shiftDown ...), not key events.
void noteModifierKey(const WindowEvent& event) {
    const bool down = event.kind == WindowEventKind::KeyDown;
    if (event.key == KeyId::Shift) handleModifierKey(ModifierKey::Shift, down);
    if (event.key == KeyId::Control) handleModifierKey(ModifierKey::Control, down);
    // Alt plays the part of the Macintosh Option key.
    if (event.key == KeyId::Alt) handleModifierKey(ModifierKey::Option, down);
}

void handleKeyboard(const WindowEvent& event) {
    // Must come before the Alt test: an event of the Alt key itself may arrive with altHeld set,
    // and would then be dropped before its held state was noted.
    if (isModifierKey(event.key)) {
        noteModifierKey(event);
        return;
    }
    // Keys pressed with Alt belong to the system; Alt+Enter switches full screen.
    if (event.altHeld) {
        if (event.kind == WindowEventKind::KeyDown && event.key == KeyId::Enter) toggleFullscreen();
        return;
    }
    WindowShellState& state = windowShellState();
    if (event.kind == WindowEventKind::KeyDown) {
        // Kept for the release, whose event is posted with this character instead of one of its
        // own.
        state.lastCharacter = event.character;
        postInputEvent(InputEvent::keyDown, 0, 0, lingoKeyCode(event.key), event.character);
    } else {
        postInputEvent(InputEvent::keyUp, 0, 0, lingoKeyCode(event.key), state.lastCharacter);
    }
}

// The cursor value for the pointer: the sprite's under it, else the one the cursor command set.
struct CursorSource {
    LingoValue value;
    // The movie in which the cursor's members are looked up; without one no custom cursor can be
    // made.
    Movie* movie = nullptr;
};

CursorSource cursorForPointer() {
    const StageState& state = stage();
    PointerCursor under = cursorUnderPointer(state.mouseH, state.mouseV);
    if (!under.cursor.isVoid()) return CursorSource{under.cursor, under.movie};
    // A global that was never set gives a void value, which goes through cursorRequestOf like any
    // other.
    const LingoValue* global = findGlobal(intern("_cursor"));
    return CursorSource{global ? *global : LingoValue(), state.stageContext.movie};
}

void destroyCursor(platform::CursorHandle handle) {
    WindowShellState& state = windowShellState();
    // The system may give a freed handle's value to a new cursor. Were the old value kept,
    // showCursorForPointer would take the new cursor for the one already shown and skip it.
    if (handle == state.shownCustom) state.shownCustom = 0;
    platform::destroyCustomCursor(handle);
}

// The custom cursor a request names, made once per (members, scale, movie); 0 when it cannot be made.
platform::CursorHandle customCursorFor(const CursorRequest& request, Movie* movie) {
    WindowShellState& state = windowShellState();
    if (!movie) return 0;
    // The scale follows the width of the stage on screen, so a resized window can need a new
    // cursor for the same members.
    const int32_t scale = cursorScaleFor(state.stageRect.right - state.stageRect.left);
    // Creation and destruction are passed in, so the cache itself makes no platform calls for
    // them; handles it drops go through destroyCursor, which also corrects shownCustom.
    return memberCursorHandle(
        state.cursors, request, *movie, scale,
        [](const CursorImage& image) {
            return platform::createCustomCursor(image.pixels.data(), image.width, image.height, image.hotX,
                                                image.hotY);
        },
        destroyCursor);
}

void showCursorForPointer() {
    WindowShellState& state = windowShellState();
    const CursorSource source = cursorForPointer();
    CursorRequest request = cursorRequestOf(source.value);
    platform::CursorHandle custom = 0;
    if (request.kind == CursorKind::Custom) {
        custom = customCursorFor(request, source.movie);
        // Falling back before the comparison below lets a cursor that can't be made be remembered
        // as a plain arrow.
        if (!custom) request.kind = CursorKind::Arrow;
    }
    // Runs at every pump, so an unchanged cursor is left alone. The handles are compared too,
    // because two custom cursors share one kind.
    if (request.kind == state.shownKind && custom == state.shownCustom) return;
    state.shownKind = request.kind;
    state.shownCustom = custom;
    switch (request.kind) {
        case CursorKind::Custom:
            platform::showCustomCursor(custom);
            break;
        case CursorKind::Wait:
            platform::showSystemCursor(platform::SystemCursor::Wait);
            break;
        case CursorKind::Hidden:
            platform::showSystemCursor(platform::SystemCursor::Hidden);
            break;
        case CursorKind::Arrow:
            platform::showSystemCursor(platform::SystemCursor::Arrow);
            break;
    }
}

// Controller input plays the mouse; a pointer it moved takes the system pointer along.
void movePointerForGamePads() {
    // Without a pointer moved by a controller the system pointer is left alone; warping it at
    // every pass would fight the user's mouse.
    if (!applyPadToPointer(platform::mainWindowInForeground(), platform::deviceChangeCount())) return;
    // stageToClient aims at the centre of the stage pixel, so a position read back from the system
    // pointer doesn't drift to a neighbouring one.
    const Point client = stageToClient(currentStageRect(), stage().mouseH, stage().mouseV);
    platform::warpPointer(client.x, client.y);
}

}  // namespace

void handleWindowEvent(const WindowEvent& event) {
    switch (event.kind) {
        case WindowEventKind::MouseMove:
        case WindowEventKind::MouseDown:
        case WindowEventKind::MouseUp:
            handleMouse(event);
            break;
        case WindowEventKind::KeyDown:
        case WindowEventKind::KeyUp:
            handleKeyboard(event);
            break;
        // The window stays; the main loop ends at its next pass.
        case WindowEventKind::CloseRequested:
            stage().quitState = 2;
            break;
        case WindowEventKind::Resized:
        case WindowEventKind::Exposed:
            // Shows the last picture again at the new place, without waiting for the engine to
            // draw another.
            platform::repaintStageImage(currentStageRect());
            break;
        case WindowEventKind::MouseWheel:  // the game has no use for the wheel
            break;
    }
}

bool createMainWindow(int32_t scale, bool fullscreen, const std::string& title) {
    // Comes before the display query and the window, so that both work in real pixels and not in
    // scaled ones.
    platform::enableHighDpiAwareness();
    platform::DisplayArea display;
    // A failed query may leave the area half filled, so it starts again from the defaults.
    if (!platform::queryDisplayArea(display)) display = platform::DisplayArea{};
    const int32_t windowScale = initialWindowScale(scale, display);
    platform::WindowSettings settings;
    settings.title = title;
    settings.clientWidth = windowScale * 640;
    settings.clientHeight = windowScale * 480;
    settings.minimumClientWidth = minimumClientWidth;
    settings.minimumClientHeight = minimumClientHeight;
    settings.fullscreen = fullscreen;
    // Without a data folder there is nowhere to look for the icon, and the settings keep their
    // default.
    if (!session().dataFolder.empty()) settings.icon = gameIcon();
    if (!platform::createWindow(settings)) return false;
    currentStageRect();
    WindowShellState& state = windowShellState();
    // Record and screen must start out equal: showCursorForPointer skips a cursor that matches the
    // record.
    state.shownKind = CursorKind::Arrow;
    platform::showSystemCursor(platform::SystemCursor::Arrow);
    return true;
}

void pumpMessages() {
    if (!platform::windowExists()) return;
    WindowEvent event;
    // Events come first, so the controllers start from the newest mouse position, and the cursor
    // is chosen last for wherever the pointer ended up.
    while (platform::pollWindowEvent(event))
        handleWindowEvent(event);
    movePointerForGamePads();
    showCursorForPointer();
}

void blitStage(ConstImageView picture) {
    if (session().headlessMode || !platform::windowExists()) return;
    platform::showStageImage(picture, currentStageRect());
}

void toggleFullscreen() {
    platform::setFullscreen(!platform::isFullscreen());
    // The client size has changed, so the stage rectangle is asked for anew after the switch, not
    // before it.
    platform::repaintStageImage(currentStageRect());
}

void forgetCursorsOfMovie(const Movie& movie) {
    // The cache knows a movie by its address. Its cursors have to go while the movie still exists,
    // or a later movie at the same address could be given them.
    for (platform::CursorHandle released : forgetMovieCursors(windowShellState().cursors, &movie))
        destroyCursor(released);
}

void installWindowServices(StartupServices& services) {
    services.windowBackend = true;
    services.createMainWindow = createMainWindow;
    services.pumpMessages = pumpMessages;
    services.blitStage = blitStage;
}

}  // namespace tovrank

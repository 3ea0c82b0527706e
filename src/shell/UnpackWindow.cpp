/*
 * Draws the progress of an unpack into a pixel buffer and shows it in a window of its own.
 * showUnpackProgress runs once per report: the first opens the window, and each one takes the
 * waiting window events, then redraws when the picture has changed and a redraw is due. The
 * window's flags, font, buffer and last drawn values live in one static state, which
 * closeUnpackWindow resets. The drawing and the redraw test share the same bar geometry.
 */
#include "shell/UnpackWindow.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/Platform.h"
#include "platform/Window.h"
#include "shell/DialogDrawing.h"
#include "shell/GameData.h"

namespace tovrank {

namespace {

constexpr int32_t fontSize = 11;  // the system's dialog font at its usual size
constexpr int32_t margin = 16;
// The picture is shown again at most this often; the unpack reports after every block it writes.
constexpr uint32_t redrawInterval = 30;

struct UnpackWindowState {
    bool open = false;
    bool closed = false;       // the user asked to close it
    bool unavailable = false;  // no window could be opened
    std::unique_ptr<platform::Font> font;
    std::vector<uint32_t> picture;
    // No real fill is negative, so -1 makes the first report count as both changed and due.
    int32_t shownFill = -1;
    std::string shownFile;
    uint32_t shownAt = 0;
};

UnpackWindowState& windowState() {
    static UnpackWindowState state;
    return state;
}

bool openUnpackWindow(UnpackWindowState& state) {
    platform::WindowSettings settings;
    settings.title = unpackWindowTitle;
    settings.clientWidth = settings.minimumClientWidth = unpackWindowWidth;
    settings.clientHeight = settings.minimumClientHeight = unpackWindowHeight;
    if (!platform::createWindow(settings)) return false;
    state.open = true;
    state.font = platform::openFont(platform::FontRequest{"MS Sans Serif", fontSize});
    state.picture.assign(size_t(unpackWindowWidth) * size_t(unpackWindowHeight), dialogColors::face);
    return true;
}

void takeWindowEvents(UnpackWindowState& state) {
    platform::WindowEvent event;
    while (platform::pollWindowEvent(event)) {
        if (event.kind == platform::WindowEventKind::CloseRequested) state.closed = true;
    }
}

Rect wholeClient() {
    int32_t width = 0, height = 0;
    platform::clientSize(width, height);
    return Rect::fromSize(0, 0, width, height);
}

}  // namespace

std::string unpackingLine(bool dutch) {
    // The escape must stay at the end of its literal: a hex escape takes in every hex digit that
    // follows it.
    return dutch ? "Cd-image uitpakken\x85" : "Unpacking the CD image\x85";
}

Rect unpackBar() {
    return Rect::fromSize(margin, 40, unpackWindowWidth - 2 * margin, 20);
}

int32_t unpackBarFill(const UnpackStatus& status) {
    // The frame takes one pixel on each side: 420 - 2 * 16 - 2 leaves 386, so half the data fills
    // 193.
    const int32_t inside = unpackBar().width() - 2;
    // With nothing to unpack the bar is full, which also avoids a division by zero.
    if (status.totalBytes == 0) return inside;
    // Limited to the total, so the fill can't run past the frame.
    const uint64_t done = std::min(status.doneBytes, status.totalBytes);
    return int32_t(done * uint64_t(inside) / status.totalBytes);
}

void drawUnpackProgress(uint32_t* pixels, const platform::Font* font, std::string_view line,
                        const UnpackStatus& status) {
    const Canvas canvas{ImageView(pixels, unpackWindowWidth, unpackWindowHeight)};
    const Rect whole = Rect::fromSize(0, 0, unpackWindowWidth, unpackWindowHeight);
    canvas.fill(whole, dialogColors::face);
    canvas.text(font, line, margin, 14, dialogColors::text, whole);
    const Rect bar = unpackBar();
    canvas.frame(bar, dialogColors::shadow, dialogColors::light);
    canvas.fill(Rect::fromSize(bar.left + 1, bar.top + 1, bar.width() - 2, bar.height() - 2),
                dialogColors::light);
    canvas.fill(Rect::fromSize(bar.left + 1, bar.top + 1, unpackBarFill(status), bar.height() - 2),
                dialogColors::selection);
    const Rect fileClip = Rect::fromSize(margin, 70, unpackWindowWidth - 2 * margin, unpackWindowHeight - 70);
    canvas.text(font, status.file, margin, 72, dialogColors::text, fileClip);
}

bool showUnpackProgress(const UnpackStatus& status) {
    UnpackWindowState& state = windowState();
    if (state.unavailable) return true;
    if (!state.open && !openUnpackWindow(state)) {
        // No window to show: the unpack goes on without one.
        state.unavailable = true;
        return true;
    }
    // Taken at every report, redraw or not, so that a close is noticed without waiting for the
    // picture to change.
    takeWindowEvents(state);
    if (state.closed) return false;
    const int32_t fill = unpackBarFill(status);
    const uint32_t now = platform::tickCount();
    const bool changed = fill != state.shownFill || status.file != state.shownFile;
    // A change that isn't due yet isn't lost: shownFill and shownFile keep what is on screen, and
    // the next report is compared with that. The unsigned subtraction stays right when the tick
    // count wraps. A full bar doesn't wait, since no later report may come to draw it.
    const bool due =
        state.shownFill < 0 || now - state.shownAt >= redrawInterval || fill == unpackBar().width() - 2;
    if (changed && due) {
        drawUnpackProgress(state.picture.data(), state.font.get(), unpackingLine(isDutchUi()), status);
        platform::showStageImage(ConstImageView(state.picture.data(), unpackWindowWidth, unpackWindowHeight),
                                 wholeClient());
        state.shownFill = fill;
        state.shownFile = std::string(status.file);
        state.shownAt = now;
    }
    return true;
}

void closeUnpackWindow() {
    UnpackWindowState& state = windowState();
    if (state.open) platform::destroyWindow();
    // Also clears closed and unavailable, so a later unpack tries to open a window again.
    state = UnpackWindowState{};
}

}  // namespace tovrank

// The shell's side of the player window: creating it at the start, turning its events into input
// events in stage coordinates, showing composed frames in the fitted stage rectangle, and choosing
// the cursor that the movie asks for.
#pragma once

#include <cstdint>
#include <string>

#include "base/Image.h"
#include "platform/Window.h"
#include "shell/CursorImage.h"
#include "shell/WindowLayout.h"

namespace tovrank {

struct StartupServices;

struct WindowShellState {
    Rect stageRect{0, 0, 1280, 960};  // where the stage is shown in the client
    int32_t lastCharacter = 0;        // character of the last key down, repeated with its key up
    CursorCache cursors;
    // The cursor shown now, so that it is only set again when it changes.
    CursorKind shownKind = CursorKind::Arrow;
    platform::CursorHandle shownCustom = 0;
};

WindowShellState& windowShellState();

// Opens the window at scale n (0: the largest that fits), windowed or full screen; false when the
// system offers no window.
bool createMainWindow(int32_t scale, bool fullscreen, const std::string& title);
// Handles every pending window event, then shows the cursor for the pointer's place.
void pumpMessages();
// Shows a composed top-down 32-bit frame in the stage rectangle.
void blitStage(ConstImageView picture);
void toggleFullscreen();

// One window event: input events for the main loop, the pointer state, closing, full screen.
void handleWindowEvent(const platform::WindowEvent& event);

// Destroys the cursors made from a movie that is being unloaded.
void forgetCursorsOfMovie(const Movie& movie);

// Puts the window's operations into the start-up services.
void installWindowServices(StartupServices& services);

}  // namespace tovrank

// The save/load dialog, modal (the frame loop waits inside it): the system's own dialog where the
// system has one, else drawn by the engine over the last frame shown in the player's window, with
// the pointer mapped through the window's layout so it works at every window scale and in full screen.
#pragma once

#include <cstdint>

namespace tovrank {

class SaveLoadDialog;
class SaveLoadView;
namespace platform {
struct WindowEvent;
}

// Runs the dialog until it is finished; without a window it is cancelled at once.
void runSaveLoadWindow(SaveLoadDialog& dialog);
// One window event for the open dialog (client coordinates as the window reports them).
void handleSaveLoadEvent(SaveLoadView& view, SaveLoadDialog& dialog, const platform::WindowEvent& event,
                         uint32_t time);
// Makes the dialog, the interface language and the user's warnings the extensions' hooks.
void installSaveLoadHooks();

}  // namespace tovrank

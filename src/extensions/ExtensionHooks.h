// What the XObjects ask of subsystems outside the extensions: the stage, CD audio, printing and the
// saved-game dialog. Every operation has a default, so the XObjects work on their own in tests; the
// shell installs the real operations at start-up. By default printing and the saved-game window only
// log that this program lacks them, and there are no CD tracks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tovrank {

class SaveLoadDialog;

struct ExtensionHooks {
    // Present the stage again at the next frame.
    std::function<void()> markStageDirty = [] {};
    std::function<int32_t()> cdTrackCount;
    std::function<void(int32_t track)> playCdTrack;
    std::function<bool()> isCdPlaying;
    std::function<void()> stopCdTrack;
    // Prints a bitmap member as a one-page document.
    std::function<void(int32_t castLib, int32_t member, const std::string& documentName, bool landscape)>
        printBitmapMember;
    // The modal save/load dialog: the slot chosen, 1 ... 16, or 0.
    std::function<int32_t(bool loading)> showSaveLoadDialog;
    // Shows the dialog in a window and returns when it is finished (modal: the frame loop waits).
    std::function<void(SaveLoadDialog& dialog)> runSaveLoadWindow;
    // Texts for the user are Dutch (else English).
    std::function<bool()> isDutchUi;
    // A warning for the user: the log, and a message box when there is a window.
    std::function<void(const std::string& text)> warnUser;
};

ExtensionHooks& extensionHooks();

}  // namespace tovrank

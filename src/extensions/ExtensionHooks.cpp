/*
 * Keeps the one shared set of replaceable callbacks through which extension code reaches CD audio,
 * printing, the save dialog and user warnings. The first call of extensionHooks() fills it with
 * defaults that mostly log or answer "none"; later changes through the returned reference are seen
 * by every caller.
 */
#include "extensions/ExtensionHooks.h"

#include "base/Log.h"
#include "extensions/SaveLoadDialog.h"
#include "lingo/Diagnostics.h"

namespace tovrank {

namespace {

void logNotBuilt(const char* what) {
    logPrintf("[xobject] %s is in deze versie nog niet gebouwd\n", what);
}

ExtensionHooks defaultHooks() {
    ExtensionHooks hooks;
    hooks.cdTrackCount = [] { return 0; };
    hooks.playCdTrack = [](int32_t track) { lingoLog("CD-track %d niet beschikbaar", track); };
    hooks.isCdPlaying = [] { return false; };
    hooks.stopCdTrack = [] {};
    hooks.printBitmapMember = [](int32_t, int32_t, const std::string&, bool) { logNotBuilt("printen"); };
    hooks.showSaveLoadDialog = runSaveLoadDialog;
    hooks.runSaveLoadWindow = [](SaveLoadDialog& dialog) {
        logNotBuilt("het dialoogvenster voor opgeslagen spellen");
        // No window can be shown here, so the dialog is cancelled at once.
        dialog.cancel();
    };
    hooks.isDutchUi = [] { return false; };
    hooks.warnUser = [](const std::string& text) { logPrintf("[opslaan] %s\n", text.c_str()); };
    return hooks;
}

}  // namespace

ExtensionHooks& extensionHooks() {
    static ExtensionHooks hooks = defaultHooks();
    return hooks;
}

// Back to the defaults (resetExtensionsLayer).
void resetExtensionHooks() {
    // Assigns in place, so references obtained earlier stay valid.
    extensionHooks() = defaultHooks();
}

}  // namespace tovrank

#include "extensions/ExtensionHooks.h"

#include "base/Log.h"

namespace tovrank {

namespace {

void logNotBuilt(const char* what) {
    logPrintf("[xobject] %s is in deze versie nog niet gebouwd\n", what);
}

ExtensionHooks defaultHooks() {
    ExtensionHooks hooks;
    hooks.cdTrackCount = [] { return 0; };
    hooks.playCdTrack = [](int32_t) { logNotBuilt("CD-audio"); };
    hooks.isCdPlaying = [] { return false; };
    hooks.stopCdTrack = [] {};
    hooks.printBitmapMember = [](int32_t, int32_t, const std::string&, bool) { logNotBuilt("printen"); };
    hooks.showSaveLoadDialog = [](bool) {
        logNotBuilt("het dialoogvenster voor opgeslagen spellen");
        return 0;
    };
    return hooks;
}

}  // namespace

ExtensionHooks& extensionHooks() {
    static ExtensionHooks hooks = defaultHooks();
    return hooks;
}

void resetExtensionHooks() {
    extensionHooks() = defaultHooks();
}

}  // namespace tovrank

// The module's side of SdlModule.h: its back-end functions in the table the program asks for. The
// module is built with hidden symbols, so its functions never bind to the program's forwarders of
// the same names.
#include "platform/sdl/SdlModule.h"

namespace tovrank::platform {

namespace {

SdlModule moduleTable() {
    SdlModule table;
    table.enableHighDpiAwareness = enableHighDpiAwareness;
    table.queryDisplayArea = queryDisplayArea;
    table.createWindow = createWindow;
    table.windowExists = windowExists;
    table.destroyWindow = destroyWindow;
    table.messageBoxOwner = messageBoxOwner;
    table.clientSize = clientSize;
    table.showStageImage = showStageImage;
    table.repaintStageImage = repaintStageImage;
    table.pollWindowEvent = pollWindowEvent;
    table.setFullscreen = setFullscreen;
    table.isFullscreen = isFullscreen;
    table.captureMouse = captureMouse;
    table.warpPointer = warpPointer;
    table.showSystemCursor = showSystemCursor;
    table.createCustomCursor = createCustomCursor;
    table.showCustomCursor = showCustomCursor;
    table.destroyCustomCursor = destroyCustomCursor;
    table.openAudioDevice = openAudioDevice;
    table.isAudioBufferDone = isAudioBufferDone;
    table.writeAudioBuffer = writeAudioBuffer;
    table.closeAudioDevice = closeAudioDevice;
    table.audioFramesPlayed = audioFramesPlayed;
    table.systemHidDevices = systemHidDevices;
    table.systemXboxPads = systemXboxPads;
    table.deviceChangeCount = deviceChangeCount;
    table.mainWindowInForeground = mainWindowInForeground;
    table.layoutKeyScan = layoutKeyScan;
    table.showMessageBox = showMessageBox;
    table.askOkCancel = askOkCancel;
    return table;
}

}  // namespace

}  // namespace tovrank::platform

extern "C" __attribute__((visibility("default"))) const tovrank::platform::SdlModule* tovrankSdlModule() {
    static const tovrank::platform::SdlModule table = tovrank::platform::moduleTable();
    return &table;
}

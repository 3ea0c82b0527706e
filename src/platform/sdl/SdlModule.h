// The window, sound, controller, message-box and keyboard-map back-ends (SDL2, Xlib, hidapi) are
// built as a module of their own, tovrank-sdl.so beside the program, opened when one of them is
// first used. A headless run never uses them and so never loads SDL2 and the few dozen libraries
// it brings (display servers, sound servers, codecs). The program's functions of Window.h,
// Audio.h, GamePads.h, Keyboard.h and the message boxes forward to the module's through this table.
#pragma once

#include "platform/Audio.h"
#include "platform/GamePads.h"
#include "platform/Keyboard.h"
#include "platform/Platform.h"
#include "platform/Window.h"

namespace tovrank::platform {

struct SdlModule {
    decltype(&platform::enableHighDpiAwareness) enableHighDpiAwareness = nullptr;
    decltype(&platform::queryDisplayArea) queryDisplayArea = nullptr;
    decltype(&platform::createWindow) createWindow = nullptr;
    decltype(&platform::windowExists) windowExists = nullptr;
    decltype(&platform::destroyWindow) destroyWindow = nullptr;
    decltype(&platform::messageBoxOwner) messageBoxOwner = nullptr;
    decltype(&platform::clientSize) clientSize = nullptr;
    decltype(&platform::showStageImage) showStageImage = nullptr;
    decltype(&platform::repaintStageImage) repaintStageImage = nullptr;
    decltype(&platform::pollWindowEvent) pollWindowEvent = nullptr;
    decltype(&platform::setFullscreen) setFullscreen = nullptr;
    decltype(&platform::isFullscreen) isFullscreen = nullptr;
    decltype(&platform::captureMouse) captureMouse = nullptr;
    decltype(&platform::warpPointer) warpPointer = nullptr;
    decltype(&platform::showSystemCursor) showSystemCursor = nullptr;
    decltype(&platform::createCustomCursor) createCustomCursor = nullptr;
    decltype(&platform::showCustomCursor) showCustomCursor = nullptr;
    decltype(&platform::destroyCustomCursor) destroyCustomCursor = nullptr;
    decltype(&platform::openAudioDevice) openAudioDevice = nullptr;
    decltype(&platform::isAudioBufferDone) isAudioBufferDone = nullptr;
    decltype(&platform::writeAudioBuffer) writeAudioBuffer = nullptr;
    decltype(&platform::closeAudioDevice) closeAudioDevice = nullptr;
    decltype(&platform::audioFramesPlayed) audioFramesPlayed = nullptr;
    decltype(&platform::systemHidDevices) systemHidDevices = nullptr;
    decltype(&platform::systemXboxPads) systemXboxPads = nullptr;
    decltype(&platform::deviceChangeCount) deviceChangeCount = nullptr;
    decltype(&platform::mainWindowInForeground) mainWindowInForeground = nullptr;
    decltype(&platform::layoutKeyScan) layoutKeyScan = nullptr;
    decltype(&platform::showMessageBox) showMessageBox = nullptr;
    decltype(&platform::askOkCancel) askOkCancel = nullptr;
};

// The module's one exported function, which hands out its table.
inline constexpr const char* sdlModuleEntryName = "tovrankSdlModule";
using SdlModuleEntry = const SdlModule* (*)();

// The module's table, opened on the first call; null when the module cannot be opened (the reason
// went to the standard error once).
const SdlModule* sdlModule();

// Whether the module is open already.
bool sdlModuleOpened();

}  // namespace tovrank::platform

/*
 * Connects the engine's service and hook tables to the functions behind them: XObjects, CD audio,
 * printing, and saving and loading.
 */
#include "shell/ExtensionServices.h"

#include <string>

#include "audio/CdAudio.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "extensions/ExtensionHooks.h"
#include "extensions/XObjects.h"
#include "lingo/Runtime.h"
#include "lingo/Value.h"
#include "shell/AudioServices.h"
#include "shell/PrintServices.h"
#include "shell/SaveLoadWindow.h"

namespace tovrank {

namespace {

void installXObjects() {
    engineServices().extensions.openXLib = openXLib;
    engineServices().extensions.createXObject = createXObject;
    engineHooks().callXObjectMethod = callXObjectMethod;
    engineHooks().isXObjectFactory = isXObjectFactory;
    // Lets extension code ask for a redraw without reaching into the engine's state; it is the
    // same flag runDrawnDialog sets when it hands the stage back.
    extensionHooks().markStageDirty = [] { stage().stageContext.dirty = true; };
}

void installCdAudioHooks() {
    ExtensionHooks& hooks = extensionHooks();
    hooks.cdTrackCount = cdTrackCount;
    hooks.playCdTrack = playCdTrackOrLog;
    hooks.isCdPlaying = isCdPlaying;
    hooks.stopCdTrack = stopCdTrack;
}

}  // namespace

void installExtensionServices() {
    installXObjects();
    installCdAudioHooks();
    installPrintServices();
    installSaveLoadHooks();
}

}  // namespace tovrank

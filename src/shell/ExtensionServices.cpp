#include "shell/ExtensionServices.h"

#include <string>

#include "base/Log.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "extensions/ExtensionHooks.h"
#include "extensions/XObjects.h"
#include "lingo/Runtime.h"
#include "lingo/Value.h"
#include "shell/SaveLoadWindow.h"

namespace tovrank {

namespace {

void installXObjects() {
    engineServices().extensions.openXLib = openXLib;
    engineServices().extensions.createXObject = createXObject;
    engineHooks().callXObjectMethod = callXObjectMethod;
    engineHooks().isXObjectFactory = isXObjectFactory;
    extensionHooks().markStageDirty = [] { stage().stageContext.dirty = true; };
}

}  // namespace

void installExtensionServices() {
    installXObjects();
    installSaveLoadHooks();
    engineServices().printing.printCommand = [](const std::string& command, const LingoValue*, int) {
        logPrintf("[print] %s: printen is in deze versie nog niet gebouwd\n", command.c_str());
    };
}

}  // namespace tovrank

#include "shell/ExtensionServices.h"

#include <string>

#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "extensions/ExtensionHooks.h"
#include "extensions/XObjects.h"
#include "lingo/Runtime.h"
#include "lingo/Value.h"
#include "shell/PrintServices.h"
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
    installPrintServices();
    installSaveLoadHooks();
}

}  // namespace tovrank

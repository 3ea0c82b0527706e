// The one reset of the whole program: whatever a run changed in any layer, the reset puts back.
#include "shell/ProcessState.h"

#include <gtest/gtest.h>

#include <functional>

#include "audio/Mixer.h"
#include "base/Session.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/Renderer.h"
#include "engine/TexturePacks.h"
#include "extensions/ExtensionHooks.h"
#include "extensions/XObjects.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Builtins.h"
#include "lingo/Chunks.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "shell/HeadlessInput.h"
#include "shell/InputQueue.h"
#include "shell/MainLoop.h"
#include "shell/WindowShell.h"

namespace tovrank {
namespace {

struct LayerCase {
    const char* what;
    std::function<void()> change;
    std::function<bool()> isFresh;  // asked after the reset
};

TEST(ProcessState, TheResetPutsBackEveryLayer) {
    resetProcessState();
    const LayerCase cases[] = {
        {"session", [] { session().headlessMode = true; }, [] { return !session().headlessMode; }},
        {"Lingo globals", [] { findOrCreateGlobal(intern("gSeen")) = LingoValue::integer(1); },
         [] { return findGlobal(intern("gSeen")) == nullptr; }},
        {"Lingo float precision", [] { lingoRuntime().floatPrecision = 9; },
         [] { return lingoRuntime().floatPrecision == LingoRuntime::defaultFloatPrecision; }},
        {"built-in registry", [] { registerLingoBuiltins(); },
         [] { return findBuiltin(intern("ilk")) == nullptr; }},
        {"engine hooks", [] { engineHooks().spriteIntersects = [](int32_t, int32_t, bool) { return true; }; },
         [] { return !engineHooks().spriteIntersects(1, 2, false); }},
        {"built-in hooks",
         [] { builtinHooks().appendToObject = [](const LingoValue&, const LingoValue&) { return true; }; },
         [] { return !builtinHooks().appendToObject(LingoValue(), LingoValue()); }},
        {"item delimiter", [] { chunkSettings().itemDelimiter = ';'; },
         [] { return chunkSettings().itemDelimiter == ','; }},
        {"random generator", [] { randomState().state = 5; }, [] { return randomState().state == 0; }},
        {"stage", [] { stage().quitState = 2; }, [] { return stage().quitState == 0; }},
        {"renderer hooks", [] { renderer().hooks.stageScale = [] { return 3; }; },
         [] { return renderer().hooks.stageScale() == 1; }},
        {"texture packs", [] { texturePacks().stageScale = 2; },
         [] { return texturePacks().stageScale == 1; }},
        {"engine services", [] { engineServices().audio.isChannelBusy = [](int32_t) { return true; }; },
         [] { return !engineServices().audio.isChannelBusy(1); }},
        {"XObject records", [] { xobjectRegistry().instances.emplace_back(); },
         [] { return xobjectRegistry().instances.empty(); }},
        {"extension hooks", [] { extensionHooks().cdTrackCount = [] { return 9; }; },
         [] { return extensionHooks().cdTrackCount() == 0; }},
        {"mixer", [] { mixerState().masterLevel = 5; },
         [] { return mixerState().masterLevel == fullMasterLevel; }},
        {"run state", [] { runState().introPreference = 1; },
         [] { return runState().introPreference == -1; }},
        {"headless input", [] { headlessInput().releasePending = true; },
         [] { return !headlessInput().releasePending; }},
        {"input queue", [] { postInputEvent(InputEvent::keyDown, 0, 0, 1, 0); },
         [] { return !takeInputEvent().has_value(); }},
        {"window shell", [] { windowShellState().lastCharacter = 'x'; },
         [] { return windowShellState().lastCharacter == 0; }},
    };
    for (const LayerCase& c : cases)
        c.change();
    resetProcessState();
    for (const LayerCase& c : cases)
        EXPECT_TRUE(c.isFresh()) << c.what;
}

}  // namespace
}  // namespace tovrank

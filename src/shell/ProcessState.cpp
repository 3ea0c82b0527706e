#include "shell/ProcessState.h"

#include "audio/AudioLayer.h"
#include "engine/EngineStartup.h"
#include "extensions/ExtensionsLayer.h"
#include "shell/GameData.h"
#include "shell/GamePadInput.h"
#include "shell/HeadlessInput.h"
#include "shell/InputQueue.h"
#include "shell/MainLoop.h"
#include "shell/StartupServices.h"
#include "shell/UnpackReport.h"
#include "shell/WindowShell.h"

namespace tovrank {

// Defined beside its state; only this owner calls it.
void resetPrintPanelServices();

void resetProcessState() {
    runState() = RunState{};
    headlessInput() = HeadlessInput{};
    inputQueue() = InputQueue{};
    gamePadInputState() = GamePadInputState{};
    unpackReportState() = UnpackReportState{};
    windowShellState() = WindowShellState{};
    resetPrintPanelServices();
    startupServices() = defaultStartupServices();
    gameDataEnvironment() = defaultGameDataEnvironment();
    // The layers in dependency order, the engine first: its sound files stop their channels through
    // the audio services. A layer below two others (Lingo, disc, base) is reset by each of them, which
    // changes nothing the second time.
    resetEngineLayer();
    resetExtensionsLayer();
    resetAudioLayer();
}

}  // namespace tovrank

/*
 * Takes the program from its command line to the main loop and returns the exit status. Help,
 * version and the test tools end before any game data is sought; after that the data is located,
 * the engine and its services are set up, language and first movie are settled, the window is made
 * and the songs menu or the game runs. Later steps read what earlier ones wrote to the session,
 * the run state and the names, so the order matters: the save folder precedes the search, and the
 * data folder precedes the engine.
 */
#include "shell/Startup.h"

#include <cstdio>
#include <functional>
#include <map>

#include "base/Files.h"
#include "base/Log.h"
#include "base/Session.h"
#include "base/Text.h"
#include "disc/Pack.h"
#include "engine/EngineStartup.h"
#include "engine/EngineState.h"
#include "engine/Navigation.h"
#include "lingo/Runtime.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "shell/AudioServices.h"
#include "shell/ExtensionServices.h"
#include "shell/GameData.h"
#include "shell/LaunchOptions.h"
#include "shell/MainLoop.h"
#include "shell/Messages.h"
#include "shell/Presentation.h"
#include "shell/StartupServices.h"
#include "shell/SystemPaths.h"
#include "shell/TransitionTest.h"
#include "shell/UnpackReport.h"
#include "shell/UnpackWindow.h"
#include "shell/VideoServices.h"
#include "shell/WindowShell.h"

#ifndef TOVRANK_VERSION
#define TOVRANK_VERSION "0.0.0"
#endif

namespace tovrank {

namespace {

// The test tools that end the program as soon as the command line names them.
int runTool(const ToolRequest& tool) {
    // The entries index their arguments directly, so a request must bring at least one for
    // --transtest and three for --avi.
    static const std::map<std::string, std::function<int(const std::vector<std::string>&)>> tools = {
        {"--transtest",
         [](const std::vector<std::string>& arguments) { return runTransitionTest(arguments[0]); }},
        {"--avi",
         [](const std::vector<std::string>& arguments) {
             return runAviTool(arguments[0], arguments[1], arguments[2]);
         }},
    };
    auto found = tools.find(tool.option);
    return found == tools.end() ? 0 : found->second(tool.arguments);
}

// The game data from the command line or the search, else from the user until they give up.
std::optional<LocatedGameData> findGameData(const LaunchOptions& options) {
    StartupServices& services = startupServices();
    const std::string& saveFolder = session().saveFolder;
    if (auto located = services.locateGameData(options, saveFolder)) return located;
    // A cancelled unpacking also leaves nothing located; asking for the data now would override
    // the user's cancel.
    if (unpackReportState().cancelled) return std::nullopt;
    return services.askForGameData(saveFolder);
}

std::string cdImagePathFor(const LocatedGameData& located, const LaunchOptions& options) {
    // First the image the data came from, then the one on the command line, last TOVRANK_1.BIN one
    // folder above the data folder. Whether the file exists is not tested here.
    std::string path = located.imagePath;
    if (path.empty()) path = options.imagePath;
    if (path.empty()) path = formatText("%s\\..\\TOVRANK_1.BIN", located.dataFolder.c_str());
    return fullPath(path);
}

// None lets the run go on without a window, while Failed ends the program with status 1.
enum class WindowOutcome { Created, Failed, None };

WindowOutcome createWindowUnlessHeadless(const LaunchOptions& options, const StartupNames& names) {
    StartupServices& services = startupServices();
    if (session().headlessMode) return WindowOutcome::None;
    if (!services.windowBackend) {
        logPrintf("[start] geen venster in deze versie: de film speelt zonder venster\n");
        runState().windowless = true;
        return WindowOutcome::None;
    }
    return services.createMainWindow(options.scale, options.fullscreen, names.windowTitle)
               ? WindowOutcome::Created
               : WindowOutcome::Failed;
}

}  // namespace

int runTovrank(const std::vector<std::string>& arguments) {
    platform::installCrashHandler();

    LaunchOptions options = parseCommandLine(arguments);
    if (options.showHelp) {
        std::fputs(commandLineHelp().c_str(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("tovrank %s\n", TOVRANK_VERSION);
        return 0;
    }
    if (options.tool) return runTool(*options.tool);
    session().headlessMode = options.headless();
    if (platform::windowBackendBuilt()) installWindowServices(startupServices());
    // Reset before introPreference and, further down, windowless are written; a later reset would
    // wipe both.
    runState() = RunState{};
    runState().introPreference = options.introPreference;

    session().saveFolder = makeSaveFolder();

    // A CD image unpacked during the search shows its progress in a window of its own.
    if (!session().headlessMode && platform::windowBackendBuilt() && !unpackReportState().window)
        unpackReportState().window = showUnpackProgress;
    loadProgramPack(programFolder());
    const std::optional<LocatedGameData> located = findGameData(options);
    closeUnpackWindow();
    // A cancel ends with a log line only, since the user knows the reason; a fruitless search also
    // shows a message.
    if (!located && unpackReportState().cancelled) {
        logPrintf("[disc] uitpakken afgebroken\n");
        return 1;
    }
    if (!located) {
        showMessage(gameNotFoundMessage(), true);
        return 1;
    }
    session().dataFolder = located->dataFolder;

    // The XObjects first: the engine opens the XLibs that LINGO.INI declares as it starts.
    installExtensionServices();
    initEngine(session().dataFolder);
    installPresentation();
    installVideoServices();
    traceCalls() = options.trace;

    StartupServices& services = startupServices();
    makeSaveFolder();
    services.writeGameIniFiles(session().saveFolder);

    // Filled in by chooseLanguage and ensureFirstMovie, so the movie finder and the window take
    // their names only after both.
    StartupNames names;
    services.chooseLanguage(options, names);

    services.setUpTexturePacks(options.dumpTextures, options.hdScale);
    std::string firstMovie = options.movieName;
    services.ensureFirstMovie(names, firstMovie);
    movieFinder().startMovieName = names.startMovieName;
    movieFinder().mainMovieAlias = names.mainMovieAlias;
    // The table's default openAudioOutput does nothing, so the audio services go in before it is
    // called.
    installAudioServices();
    services.setCdImagePath(cdImagePathFor(*located, options));
    services.openAudioOutput(session().headlessMode);

    if (createWindowUnlessHeadless(options, names) == WindowOutcome::Failed) {
        logPrintf("geen venster\n");
        return 1;
    }
    // Comes after the audio output and the window, which the menu uses. A headless run ends after
    // the menu whatever the result, so a scripted click on a Run area does not start the game.
    if (options.songsMode) {
        if (services.runSongsMenu(options) == 0 || session().headlessMode) return 0;
    }

    startPlayback(firstMovie);
    presentFrame();
    runState().dueTime = engineClock();
    const int32_t iterations = runMainLoop(options);
    finishRun(options, iterations);
    return 0;
}

}  // namespace tovrank

#include "shell/Startup.h"

#include <cstdio>
#include <functional>
#include <map>

#include "base/Files.h"
#include "base/Log.h"
#include "base/Session.h"
#include "moviefiles/ChunkFile.h"
#include "platform/Platform.h"
#include "shell/ChunkReport.h"
#include "shell/LaunchOptions.h"
#include "shell/Messages.h"
#include "shell/SystemPaths.h"

#ifndef TOVRANK_VERSION
#define TOVRANK_VERSION "0.0.0"
#endif

namespace tovrank {

namespace {

constexpr const char* gameNotFoundMessage =
    "De spelbestanden van Tovrank & Plimbo zijn niet gevonden.\n\n"
    "Stop de cd in het cd-station, of start met:\n"
    "  tovrank <map met Tralum.dxr>\n"
    "  tovrank --bin <pad naar TOVRANK_1.BIN, .CUE, .ISO of .IMG>";

// The test tools that end the program as soon as the command line names them.
int runTool(const ToolRequest& tool) {
    static const std::map<std::string, std::function<int(const std::vector<std::string>&)>> tools = {
        {"--transtest",
         [](const std::vector<std::string>&) {
             logPrintf("[args] --transtest: overgangen zijn in deze versie nog niet gebouwd\n");
             return 0;
         }},
        {"--avi",
         [](const std::vector<std::string>& arguments) {
             if (!dataFileExists(arguments[0])) return 1;
             logPrintf("[args] --avi: video is in deze versie nog niet gebouwd\n");
             return 1;
         }},
    };
    auto found = tools.find(tool.option);
    return found == tools.end() ? 0 : found->second(tool.arguments);
}

// Locates the game data. For now the folder named on the command line is the data folder.
bool locateGameData(const LaunchOptions& options) {
    if (!isFolder(options.sourceFolder)) return false;
    session().dataFolder = options.sourceFolder;
    return true;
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

    session().saveFolder = makeSaveFolder();

    if (!locateGameData(options)) {
        showMessage(gameNotFoundMessage, true);
        return 1;
    }

    std::string startMovie = joinPath(session().dataFolder, options.movieName + ".dxr");
    auto file = openChunkFile(startMovie);
    if (!file) {
        logPrintf("[disc] start.dxr niet gevonden in %s\n", session().dataFolder.c_str());
        return 1;
    }
    logChunkReport(*file);
    return 0;
}

}  // namespace tovrank

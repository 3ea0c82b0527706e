#include "shell/StartupServices.h"

#include "base/Log.h"
#include "shell/SystemPaths.h"

namespace tovrank {

namespace {

std::optional<LocatedGameData> folderFromCommandLine(const LaunchOptions& options, const std::string&) {
    if (!isFolder(options.sourceFolder)) return std::nullopt;
    return LocatedGameData{fullPath(options.sourceFolder), ""};
}

// The Dutch edition speaks one language; --lang is only noted.
void dutchEditionLanguage(const LaunchOptions& options, StartupNames&) {
    if (options.language)
        logPrintf("[taal] --lang %s: deze cd is alleen Nederlands\n", options.language->c_str());
}

}  // namespace

StartupServices defaultStartupServices() {
    StartupServices services;
    services.locateGameData = folderFromCommandLine;
    services.askForGameData = [](const std::string&) { return std::optional<LocatedGameData>(); };
    services.writeGameIniFiles = [](const std::string&) {};
    services.chooseLanguage = dutchEditionLanguage;
    services.ensureFirstMovie = [](const StartupNames&, std::string&) {};
    services.hasSavedGame = [] { return false; };
    services.setUpTexturePacks = [](bool, int32_t) {};
    services.setCdImagePath = [](const std::string&) {};
    services.openAudioOutput = [](bool) {};
    services.createMainWindow = [](int32_t, bool, const std::string&) { return false; };
    services.pumpMessages = [] {};
    services.blitStage = [](const uint32_t*, int32_t, int32_t) {};
    services.runSongsMenu = [](const LaunchOptions&) { return 1; };
    return services;
}

StartupServices& startupServices() {
    static StartupServices services = defaultStartupServices();
    return services;
}

void resetStartupServices() {
    startupServices() = defaultStartupServices();
}

}  // namespace tovrank

#include "shell/StartupServices.h"

#include "shell/GameData.h"
#include "shell/SongsMenu.h"

namespace tovrank {

StartupServices defaultStartupServices() {
    StartupServices services;
    installGameDataServices(services);
    services.setUpTexturePacks = [](bool, int32_t) {};
    services.setCdImagePath = [](const std::string&) {};
    services.openAudioOutput = [](bool) {};
    services.createMainWindow = [](int32_t, bool, const std::string&) { return false; };
    services.pumpMessages = [] {};
    services.blitStage = [](const uint32_t*, int32_t, int32_t) {};
    services.runSongsMenu = [](const LaunchOptions& options) {
        return runSongsMenu(options.clicks, options.shotFrames, options.shotFile) ? 1 : 0;
    };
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

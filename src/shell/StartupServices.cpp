#include "shell/StartupServices.h"

#include "base/Session.h"
#include "engine/TexturePacks.h"
#include "shell/GameData.h"
#include "shell/SongsMenu.h"
#include "shell/SystemPaths.h"

namespace tovrank {

StartupServices defaultStartupServices() {
    StartupServices services;
    installGameDataServices(services);
    services.setUpTexturePacks = [](bool dumpTextures, int32_t hdScale) {
        initTexturePacks(session().saveFolder, programFolder(), dumpTextures, hdScale);
    };
    services.setCdImagePath = [](const std::string&) {};
    services.openAudioOutput = [](bool) {};
    services.createMainWindow = [](int32_t, bool, const std::string&) { return false; };
    services.pumpMessages = [] {};
    services.blitStage = [](ConstImageView) {};
    services.runSongsMenu = [](const LaunchOptions& options) {
        // Turns the menu's true (start the game) into 1 and false into 0, which ends the program.
        return runSongsMenu(options.clicks, options.shotFrames, options.shotFile) ? 1 : 0;
    };
    return services;
}

StartupServices& startupServices() {
    static StartupServices services = defaultStartupServices();
    return services;
}

}  // namespace tovrank

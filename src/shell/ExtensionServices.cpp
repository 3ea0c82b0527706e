#include "shell/StandInServices.h"

#include <string>

#include "base/Log.h"
#include "engine/EngineServices.h"
#include "lingo/Value.h"

namespace tovrank {

void installStandInServices() {
    EngineServices& services = engineServices();
    services.extensions.openXLib = [](const LingoValue& path) {
        logPrintf("[xlib] %s: XObjects zijn in deze versie nog niet gebouwd\n", plainText(path).c_str());
    };
    services.extensions.createXObject = [](const std::string& name) {
        logPrintf("[xtra] %s: XObjects zijn in deze versie nog niet gebouwd\n", name.c_str());
        return LingoValue();
    };
    services.printing.printCommand = [](const std::string& command, const LingoValue*, int) {
        logPrintf("[print] %s: printen is in deze versie nog niet gebouwd\n", command.c_str());
    };
}

}  // namespace tovrank

/*
 * Holds the single service table, built with its defaults on first use.
 */
#include "engine/EngineServices.h"

namespace tovrank {

EngineServices& engineServices() {
    static EngineServices services;
    return services;
}

}  // namespace tovrank

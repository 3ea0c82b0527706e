/*
 * Resets the session by assigning a default-constructed state over it.
 */
#include "base/BaseLayer.h"

#include "base/Session.h"

namespace tovrank {

void resetBaseLayer() {
    session() = SessionState{};
}

}  // namespace tovrank

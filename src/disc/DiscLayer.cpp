#include "disc/DiscLayer.h"

#include "base/BaseLayer.h"

namespace tovrank {

// Defined beside its state; only this owner calls it.
void resetProgramPack();

void resetDiscLayer() {
    resetProgramPack();
    resetBaseLayer();
}

}  // namespace tovrank

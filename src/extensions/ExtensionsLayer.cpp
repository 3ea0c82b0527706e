#include "extensions/ExtensionsLayer.h"

#include "extensions/XObjects.h"
#include "lingo/LingoLayer.h"

namespace tovrank {

// Defined beside its state; only this owner calls it.
void resetExtensionHooks();

void resetExtensionsLayer() {
    xobjectRegistry() = XObjectRegistry{};
    resetExtensionHooks();
    resetLingoLayer();
}

}  // namespace tovrank

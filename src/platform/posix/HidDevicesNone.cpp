// A build without a HID library reads no Sony controllers.
#include "platform/GamePads.h"

namespace tovrank::platform {

HidSystem* systemHidDevices() {
    return nullptr;
}

}  // namespace tovrank::platform

// The active keyboard layout through the Windows layout call itself.
#include <windows.h>

#include "platform/Keyboard.h"

namespace tovrank::platform {

std::optional<int32_t> layoutKeyScan(uint8_t character) {
    constexpr UINT windows1252 = 1252;
    const char narrow = char(character);
    wchar_t wide = 0;
    if (MultiByteToWideChar(windows1252, 0, &narrow, 1, &wide, 1) != 1) return -1;
    return int32_t(SHORT(VkKeyScanW(wide)));
}

}  // namespace tovrank::platform

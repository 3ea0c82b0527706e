// The Windows keyboard-layout translation of a character (US layout): virtual-key code in the low
// byte, shift state in the high byte (1 shift, 2 control), -1 for a character without a key.
#pragma once

#include <cstdint>

namespace tovrank {

int32_t virtualKeyScan(int32_t character);
// The same translation with the player's active keyboard layout, where the system has one to ask;
// the US table otherwise. `character` is a Windows-1252 byte.
int32_t layoutVirtualKeyScan(int32_t character);

}  // namespace tovrank

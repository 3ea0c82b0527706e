// The active keyboard layout, asked the way the Windows layout call answers: which key, with which
// shift state, types a character.
#pragma once

#include <cstdint>
#include <optional>

namespace tovrank::platform {

// Shift states of the answer's high byte; AltGr is Control and Alt together.
constexpr int32_t keyScanShift = 0x100, keyScanControl = 0x200, keyScanAlt = 0x400;
constexpr int32_t keyScanAltGr = keyScanControl | keyScanAlt;

// The key that types a Windows-1252 character on the active layout: virtual-key code in the low
// byte, shift state in the high byte, -1 when no key types it. Nothing when the system offers no
// layout to ask (no display).
std::optional<int32_t> layoutKeyScan(uint8_t character);

}  // namespace tovrank::platform

// The engine's text is UTF-8; the system's wide functions take UTF-16. Conversions for the win32
// backend only.
#pragma once

#include <string>
#include <string_view>

namespace tovrank::platform {

// Invalid UTF-8 sequences become U+FFFD.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

}  // namespace tovrank::platform

// Message boxes through the system's own dialog.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/Platform.h"
#include "platform/win32/WideText.h"

namespace tovrank::platform {

bool showMessageBox(const std::string& caption, const std::string& text, MessageIcon icon) {
    UINT style = MB_OK | (icon == MessageIcon::Warning ? MB_ICONEXCLAMATION : MB_ICONINFORMATION);
    return MessageBoxW(nullptr, widen(text).c_str(), widen(caption).c_str(), style) != 0;
}

}  // namespace tovrank::platform

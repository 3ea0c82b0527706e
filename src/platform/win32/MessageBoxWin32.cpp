// Message boxes through the system's own dialog, owned by the player window when it exists.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <commdlg.h>

#include "platform/Platform.h"
#include "platform/win32/WideText.h"

namespace tovrank::platform {

namespace {

HWND ownerWindow() {
    return reinterpret_cast<HWND>(messageBoxOwner());
}

}  // namespace

bool showMessageBox(const std::string& caption, const std::string& text, MessageIcon icon) {
    // The MB_ flags are long constants; MessageBoxW takes them as a UINT.
    auto style = UINT(MB_OK | (icon == MessageIcon::Warning ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
    return MessageBoxW(ownerWindow(), widen(text).c_str(), widen(caption).c_str(), style) != 0;
}

bool askOkCancel(const std::string& caption, const std::string& text) {
    const UINT style = MB_OKCANCEL | MB_ICONINFORMATION;
    return MessageBoxW(ownerWindow(), widen(text).c_str(), widen(caption).c_str(), style) == IDOK;
}

std::optional<std::string> chooseExistingFile(const std::string& title,
                                              const std::vector<FileFilter>& filters) {
    // The filter list is pairs of zero-terminated texts, ended by an empty text.
    std::wstring filterText;
    for (const FileFilter& filter : filters) {
        filterText += widen(filter.description);
        filterText.push_back(L'\0');
        filterText += widen(filter.pattern);
        filterText.push_back(L'\0');
    }
    filterText.push_back(L'\0');
    const std::wstring wideTitle = widen(title);
    wchar_t chosen[MAX_PATH] = {};
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.lpstrFilter = filterText.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = wideTitle.c_str();
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog)) return std::nullopt;
    return narrow(chosen);
}

}  // namespace tovrank::platform

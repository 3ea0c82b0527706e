// Printing through the system's print dialog and GDI: the default printer's settings with the asked
// orientation, the dialog, then one page with the picture stretched into place.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <commdlg.h>

#include <string>

#include "platform/Platform.h"
#include "platform/Printing.h"
#include "platform/win32/WideText.h"

namespace tovrank::platform {

namespace {

// The printer settings the dialogs hand around; freed in every case.
struct PrinterSettings {
    HGLOBAL devMode = nullptr;
    HGLOBAL devNames = nullptr;
    PrinterSettings() = default;
    PrinterSettings(const PrinterSettings&) = delete;
    PrinterSettings& operator=(const PrinterSettings&) = delete;
    ~PrinterSettings() {
        if (devMode) GlobalFree(devMode);
        if (devNames) GlobalFree(devNames);
    }
};

// The default printer's settings without showing anything, turned to the asked orientation; none
// when there is no default printer (the dialog then uses its own defaults).
void loadDefaultSettings(PrinterSettings& settings, HWND owner, bool landscape) {
    PRINTDLGW defaults{};
    defaults.lStructSize = sizeof(defaults);
    defaults.hwndOwner = owner;
    defaults.Flags = PD_RETURNDEFAULT;
    if (!PrintDlgW(&defaults)) return;
    settings.devMode = defaults.hDevMode;
    settings.devNames = defaults.hDevNames;
    if (!settings.devMode) return;
    if (auto* mode = static_cast<DEVMODEW*>(GlobalLock(settings.devMode))) {
        mode->dmFields |= DM_ORIENTATION;
        mode->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        GlobalUnlock(settings.devMode);
    }
}

// The print dialog; the printer's device context, or nothing when the user cancelled.
HDC choosePrinter(PrinterSettings& settings, HWND owner, DWORD& dialogError) {
    PRINTDLGW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.hDevMode = settings.devMode;
    dialog.hDevNames = settings.devNames;
    dialog.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE;
    dialog.nCopies = 1;
    const BOOL chosen = PrintDlgW(&dialog);
    // The dialog may have replaced the settings it was given.
    settings.devMode = dialog.hDevMode;
    settings.devNames = dialog.hDevNames;
    dialogError = chosen ? 0 : CommDlgExtendedError();
    if (!chosen) {
        if (dialog.hDC) DeleteDC(dialog.hDC);
        return nullptr;
    }
    return dialog.hDC;
}

void drawPicture(HDC printer, const uint32_t* pixels, int32_t width, int32_t height) {
    PrintablePage page;
    page.width = GetDeviceCaps(printer, HORZRES);
    page.height = GetDeviceCaps(printer, VERTRES);
    page.pixelsPerInchX = GetDeviceCaps(printer, LOGPIXELSX);
    page.pixelsPerInchY = GetDeviceCaps(printer, LOGPIXELSY);
    const Rect place = placePrintedPicture(page, width, height);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(printer, HALFTONE);
    SetBrushOrgEx(printer, 0, 0, nullptr);  // as HALFTONE asks
    StretchDIBits(printer, place.left, place.top, place.width(), place.height(), 0, 0, width, height, pixels,
                  &info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

PrintResult printPicture(const uint32_t* pixels, int32_t width, int32_t height, bool landscape,
                         const std::string& documentName) {
    const HWND owner = reinterpret_cast<HWND>(messageBoxOwner());
    PrinterSettings settings;
    loadDefaultSettings(settings, owner, landscape);
    DWORD dialogError = 0;
    const HDC printer = choosePrinter(settings, owner, dialogError);
    if (!printer) {
        PrintResult cancelled;
        if (dialogError) cancelled.detail = "PrintDlg " + std::to_string(dialogError);
        return cancelled;
    }

    const std::wstring name = widen(documentName);
    DOCINFOW document{};
    document.cbSize = sizeof(document);
    document.lpszDocName = name.c_str();
    if (StartDocW(printer, &document) <= 0) {
        DeleteDC(printer);
        return {PrintOutcome::Cancelled, "StartDoc"};
    }
    StartPage(printer);
    if (width > 0 && height > 0 && pixels) drawPicture(printer, pixels, width, height);
    EndPage(printer);
    EndDoc(printer);
    DeleteDC(printer);
    return {PrintOutcome::Printed, ""};
}

}  // namespace tovrank::platform

// Windows prints through its own dialog, so the engine's panel and its printer list are never used.
namespace tovrank::platform {

bool systemPrintDialog() {
    return true;
}

PrinterList listPrinters() {
    return {{}, PrinterProblem::NoPrinter, "the system's print dialog chooses the printer"};
}

void resetPrintService() {}

PrintResult printPictureOn(const PrintChoice&, const uint32_t*, int32_t, int32_t, const std::string&) {
    return {PrintOutcome::NoPrinter, "the system's print dialog chooses the printer"};
}

}  // namespace tovrank::platform

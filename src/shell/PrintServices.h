// Printing of the game's pictures: the printing Xtra's document commands, the bitmap members that
// they and the system library's picture call print, and the picture itself, which a headless run
// writes to print.bmp in the save folder instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Printing.h"

namespace tovrank {

class PrintPanel;

// What the engine's print panel needs of the printing service and the window; tests put fakes in
// their place.
struct PrintPanelServices {
    std::function<platform::PrinterList()> listPrinters;
    // Runs the panel until it is finished.
    std::function<void(PrintPanel& panel)> runPanel;
    std::function<platform::PrintResult(const platform::PrintChoice& choice, const uint32_t* pixels,
                                        int32_t width, int32_t height, const std::string& documentName)>
        printOn;
};
// The system's printers, the drawn panel in the player's window, and printing through the system.
PrintPanelServices& printPanelServices();

void installPrintServices();

// Prints a bitmap member of the current movie; logs when it is no bitmap.
void printBitmapMember(int32_t castLib, int32_t member, const std::string& documentName, bool landscape);
// Pixels 0x00RRGGBB, rows top to bottom.
void printBitmap(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, bool landscape,
                 const std::string& documentName);
// Where the system has no print dialog of its own: the engine's print panel, then the picture on the
// chosen printer. Without a printer the panel says so and only Cancel closes it.
void printThroughPanel(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, bool landscape,
                       const std::string& documentName);
// Runs the drawn print panel in the player's window; without a window it is cancelled at once.
void runPrintPanelWindow(PrintPanel& panel);
// Tells the player when there was no printer, the printer went away or the job failed (log and
// message box); a printed or cancelled picture needs no word.
void reportPrintResult(const platform::PrintResult& result);

}  // namespace tovrank

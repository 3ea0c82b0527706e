// Printing one picture as a one-page document: the system's print dialog, then the picture scaled to
// fit the page inside one-inch margins. Each backend prints its own way; the placement is shared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Geometry.h"

namespace tovrank::platform {

// What the chosen printer can print on, in device pixels.
struct PrintablePage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelsPerInchX = 0;
    int32_t pixelsPerInchY = 0;
};

// Where a picture lands on the page: one inch of margin on each side of an axis (none on an axis
// where the margins would leave less than half of it), scaled to fit without distortion, centred.
Rect placePrintedPicture(const PrintablePage& page, int32_t pictureWidth, int32_t pictureHeight);

enum class PrintOutcome {
    Printed,
    // The user cancelled, or the document could not be started: nothing to report.
    Cancelled,
    // No printing service or no printer to print on.
    NoPrinter,
    // The job was refused on the way.
    Failed,
    // The printer chosen in the engine's print panel is no longer there.
    PrinterGone,
};

struct PrintResult {
    PrintOutcome outcome = PrintOutcome::Cancelled;
    // What went wrong, in the system's words (for the log).
    std::string detail;
};

// Prints width × height pixels 0x00RRGGBB, rows top to bottom, as one page in the asked orientation
// after the system's print dialog (owned by the main window); where the system has no print dialog,
// on its default printer.
PrintResult printPicture(const uint32_t* pixels, int32_t width, int32_t height, bool landscape,
                         const std::string& documentName);

// Whether printPicture shows a print dialog of the system's own. Where it does not, the engine draws
// its own print panel from listPrinters and prints with printPictureOn.
bool systemPrintDialog();

struct PrinterInfo {
    std::string name;  // what the printing service calls it, "queue" or "queue/instance"
    std::string description;
    bool isDefault = false;
};

enum class PrinterProblem {
    None,
    // No printing service answers (or the build has none).
    NoService,
    // The service answers but offers no printer.
    NoPrinter,
};

struct PrinterList {
    std::vector<PrinterInfo> printers;
    PrinterProblem problem = PrinterProblem::None;
    std::string detail;  // for the log
};

// The printers the printing service offers, in its order.
PrinterList listPrinters();

// Forgets the printing service's server and open connection, so the next call looks them up anew
// (tests point CUPS_SERVER at schedulers of their own).
void resetPrintService();

// What the player chose in the engine's print panel.
struct PrintChoice {
    std::string printer;
    int32_t copies = 1;
    bool landscape = false;
};

// Prints the picture as printPicture does, without a dialog, on the chosen printer with its paper
// and resolution, in the chosen orientation and number of copies.
PrintResult printPictureOn(const PrintChoice& choice, const uint32_t* pixels, int32_t width, int32_t height,
                           const std::string& documentName);

}  // namespace tovrank::platform

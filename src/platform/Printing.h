// Printing one picture as a one-page document: the system's print dialog, then the picture scaled to
// fit the page inside one-inch margins. Each backend prints its own way; the placement is shared.
#pragma once

#include <cstdint>
#include <string>

namespace tovrank::platform {

// What the chosen printer can print on, in device pixels.
struct PrintablePage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelsPerInchX = 0;
    int32_t pixelsPerInchY = 0;
};

struct PrintRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PrintRect&) const = default;
};

// Where a picture lands on the page: one inch of margin on each side of an axis (none on an axis
// where the margins would leave less than half of it), scaled to fit without distortion, centred.
PrintRect placePrintedPicture(const PrintablePage& page, int32_t pictureWidth, int32_t pictureHeight);

enum class PrintOutcome {
    Printed,
    // The user cancelled, or the document could not be started: nothing to report.
    Cancelled,
    // No printing service or no printer to print on.
    NoPrinter,
    // The job was refused on the way.
    Failed,
};

struct PrintResult {
    PrintOutcome outcome = PrintOutcome::Cancelled;
    // What went wrong, in the system's words (for the log).
    std::string detail;
};

// Prints width × height pixels 0x00RRGGBB, rows top to bottom, as one page in the asked orientation
// after the system's print dialog (owned by the main window).
PrintResult printPicture(const uint32_t* pixels, int32_t width, int32_t height, bool landscape,
                         const std::string& documentName);

}  // namespace tovrank::platform

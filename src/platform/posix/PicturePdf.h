// A one-page PDF that holds one picture, the document a print job sends to CUPS.
#pragma once

#include <cstdint>
#include <string>

namespace tovrank::platform {

// Sizes in points (1/72 inch); the picture's corner is measured from the page's top-left corner.
struct PdfPicturePage {
    double pageWidth = 0;
    double pageHeight = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Pixels 0x00RRGGBB, rows top to bottom, as an uncompressed RGB image on the page.
std::string picturePdf(const uint32_t* pixels, int32_t width, int32_t height, const PdfPicturePage& page);

}  // namespace tovrank::platform

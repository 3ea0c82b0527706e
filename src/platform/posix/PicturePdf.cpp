/*
 * Builds a complete one-page PDF in memory as a byte string. The pixels are first unpacked to RGB
 * samples, then five objects are appended in a fixed order, each noting its byte offset as it goes
 * in, and the cross-reference table and trailer are written last from those offsets. The objects
 * refer to each other by literal numbers, so their order and those numbers must change together.
 */
#include "platform/posix/PicturePdf.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tovrank::platform {

namespace {

// Numbers in PDF syntax whatever the C locale says about decimal points.
std::string number(double value) {
    // Works in whole hundredths, rounded away from zero: 841.89 becomes 84189 and prints as
    // "841.89". The sign is written apart because -0.5 gives -50, and -50 / 100 is 0, which would
    // lose the minus.
    char text[32];
    const long hundredths = long(value * 100.0 + (value < 0 ? -0.5 : 0.5));
    std::snprintf(text, sizeof text, "%s%ld.%02ld", hundredths < 0 ? "-" : "", std::labs(hundredths) / 100,
                  std::labs(hundredths) % 100);
    return text;
}

}  // namespace

std::string picturePdf(const uint32_t* pixels, int32_t width, int32_t height, const PdfPicturePage& page) {
    // An empty picture still gives a valid document: no samples are read and the page's content
    // stream stays empty.
    if (width <= 0 || height <= 0 || !pixels) width = height = 0;
    std::string samples;
    samples.reserve(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        samples.push_back(char(pixels[i] >> 16));
        samples.push_back(char(pixels[i] >> 8));
        samples.push_back(char(pixels[i]));
    }
    // PDF measures from the bottom-left corner.
    const std::string contents =
        width == 0 ? std::string()
                   : "q " + number(page.width) + " 0 0 " + number(page.height) + " " + number(page.x) + " " +
                         number(page.pageHeight - page.y - page.height) + " cm /Picture Do Q\n";

    // The comment line with bytes above 127 tells other programs that the file holds binary data.
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    // The offset is taken before the object is appended, and the object's number is the count
    // after that, so the first call makes object 1.
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    auto stream = [](const std::string& dictionary, const std::string& data) {
        return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(page.pageWidth) + " " +
           number(page.pageHeight) + "] /Resources << /XObject << /Picture 5 0 R >> >> /Contents 4 0 R >>");
    object(stream("", contents));
    object(stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                      std::to_string(height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                  samples));
    // The table's own position, which startxref repeats at the end so that a reader can find it.
    const size_t table = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[24];
        // Each entry must be exactly 20 bytes, the blank before the newline included, since
        // readers index the table by multiplication.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    return pdf;
}

}  // namespace tovrank::platform

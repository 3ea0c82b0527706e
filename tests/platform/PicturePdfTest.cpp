// The one-page PDF of a print job: a well-formed file whose picture lands where the placement says,
// checked by rasterising it with poppler's pdftoppm when that is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/posix/PicturePdf.h"
#include "support/TempFolder.h"

namespace tovrank::platform {
namespace {

// Top row red and green, bottom row blue and yellow.
constexpr uint32_t quadrants[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PdfPicturePage quadrantPage() {
    PdfPicturePage page;
    page.pageWidth = 200;
    page.pageHeight = 100;
    page.x = 50;
    page.y = 20;
    page.width = 100;
    page.height = 50;
    return page;
}

TEST(PicturePdfTest, TheCrossReferenceTableFindsEveryObject) {
    const std::string pdf = picturePdf(quadrants, 2, 2, quadrantPage());
    ASSERT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    const size_t startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const size_t table = std::stoul(pdf.substr(startxref + 10));
    ASSERT_EQ(pdf.compare(table, 5, "xref\n"), 0);
    // "0 6" then the free entry, then objects 1 ... 5 at their offsets.
    size_t line = pdf.find('\n', table + 5) + 1;
    ASSERT_EQ(pdf.compare(table + 5, 4, "0 6\n"), 0);
    line += 20;
    for (int object = 1; object <= 5; ++object, line += 20) {
        const size_t offset = std::stoul(pdf.substr(line, 10));
        EXPECT_EQ(pdf.compare(offset, 8, std::to_string(object) + " 0 obj\n"), 0) << object;
    }
    EXPECT_NE(pdf.find("/MediaBox [0 0 200.00 100.00]"), std::string::npos);
    // PDF measures up from the bottom: 100 - 20 - 50.
    EXPECT_NE(pdf.find("q 100.00 0 0 50.00 50.00 30.00 cm /Picture Do Q"), std::string::npos);
}

TEST(PicturePdfTest, PopplerSeesThePictureInPlaceAndUpright) {
    if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) missing";
    TempFolder folder;
    const std::string pdfPath = folder.path() + "/page.pdf";
    {
        std::ofstream out(pdfPath, std::ios::binary);
        out << picturePdf(quadrants, 2, 2, quadrantPage());
    }
    const std::string command = "pdftoppm -r 72 -singlefile '" + pdfPath + "' '" + folder.path() + "/page'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string ppm = fileBytes(folder.path() + "/page.ppm");
    const std::string header = "P6\n200 100\n255\n";
    ASSERT_EQ(ppm.compare(0, header.size(), header), 0) << ppm.substr(0, 20);
    auto pixel = [&](int x, int y) {
        const size_t at = header.size() + (size_t(y) * 200 + size_t(x)) * 3;
        return uint32_t(uint8_t(ppm[at])) << 16 | uint32_t(uint8_t(ppm[at + 1])) << 8 | uint8_t(ppm[at + 2]);
    };
    EXPECT_EQ(pixel(75, 32), 0xFF0000u);
    EXPECT_EQ(pixel(125, 32), 0x00FF00u);
    EXPECT_EQ(pixel(75, 57), 0x0000FFu);
    EXPECT_EQ(pixel(125, 57), 0xFFFF00u);
    // The margins stay paper-white.
    for (const auto& [x, y] : {std::pair{10, 50}, std::pair{190, 50}, std::pair{100, 10}, std::pair{100, 90}})
        EXPECT_EQ(pixel(x, y), 0xFFFFFFu) << x << "," << y;
}

}  // namespace
}  // namespace tovrank::platform

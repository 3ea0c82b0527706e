// Printing through CUPS: the destinations for the engine's print panel, and the picture as a one-page
// PDF to the chosen destination (or the default one), on the printer's default paper at its default
// resolution, placed as on every other system.
#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/Printing.h"
#include "platform/posix/PicturePdf.h"

namespace tovrank::platform {

namespace {

constexpr int fallbackPixelsPerInch = 300;
constexpr double pointsPerInch = 72.0;
constexpr double hundredthsMmPerInch = 2540.0;

// A destination list, freed on every way out.
struct Destinations {
    cups_dest_t* list = nullptr;
    int count = 0;
    Destinations() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;
    ~Destinations() { cupsFreeDests(count, list); }
};

// What the scheduler knows of the destination. The default connection reaches the local scheduler
// (or the server CUPS_SERVER names), which serves every queue, remote ones included.
struct DestinationInfo {
    http_t* http = CUPS_HTTP_DEFAULT;
    cups_dinfo_t* info = nullptr;
    explicit DestinationInfo(cups_dest_t* dest) { info = cupsCopyDestInfo(http, dest); }
    DestinationInfo(const DestinationInfo&) = delete;
    DestinationInfo& operator=(const DestinationInfo&) = delete;
    ~DestinationInfo() {
        if (info) cupsFreeDestInfo(info);
    }
};

// The printer's default resolution, in dots per inch.
int defaultPixelsPerInch(http_t* http, cups_dest_t* dest, cups_dinfo_t* info) {
    ipp_attribute_t* attribute = cupsFindDestDefault(http, dest, info, "printer-resolution");
    if (!attribute || ippGetValueTag(attribute) != IPP_TAG_RESOLUTION) return fallbackPixelsPerInch;
    int down = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int across = ippGetResolution(attribute, 0, &down, &units);
    const int perInch = units == IPP_RES_PER_CM ? int(std::lround(across * 2.54)) : across;
    return perInch > 0 ? perInch : fallbackPixelsPerInch;
}

// The page and the picture's place on it in points. Sizes from CUPS are in hundredths of a
// millimetre; the placement works in the printer's pixels, as a print dialog's device would.
PdfPicturePage pageFor(const cups_size_t& media, bool landscape, int pixelsPerInch, int32_t width,
                       int32_t height) {
    auto inches = [](int hundredthsMm) { return hundredthsMm / hundredthsMmPerInch; };
    double pageWidth = inches(media.width), pageHeight = inches(media.length);
    double left = inches(media.left), top = inches(media.top);
    double printableWidth = inches(media.width - media.left - media.right);
    double printableHeight = inches(media.length - media.top - media.bottom);
    if (landscape) {
        std::swap(pageWidth, pageHeight);
        std::swap(printableWidth, printableHeight);
        left = inches(media.bottom);
        top = inches(media.left);
    }
    PrintablePage printable;
    printable.width = int32_t(printableWidth * pixelsPerInch);
    printable.height = int32_t(printableHeight * pixelsPerInch);
    printable.pixelsPerInchX = printable.pixelsPerInchY = pixelsPerInch;
    const Rect place = placePrintedPicture(printable, width, height);
    const double pointsPerPixel = pointsPerInch / pixelsPerInch;
    PdfPicturePage page;
    page.pageWidth = pageWidth * pointsPerInch;
    page.pageHeight = pageHeight * pointsPerInch;
    page.x = left * pointsPerInch + place.left * pointsPerPixel;
    page.y = top * pointsPerInch + place.top * pointsPerPixel;
    page.width = place.width() * pointsPerPixel;
    page.height = place.height() * pointsPerPixel;
    return page;
}

std::string lastCupsError() {
    const char* reason = cupsLastErrorString();
    return reason && *reason ? reason : "CUPS";
}

PrintResult failure(PrintOutcome outcome) {
    return {outcome, lastCupsError()};
}

// "queue" or "queue/instance", as the panel lists it.
std::string destinationName(const cups_dest_t& dest) {
    std::string name = dest.name;
    if (dest.instance) name += std::string("/") + dest.instance;
    return name;
}

// Whether the scheduler answers at all: an empty list does not tell "no printer" from "no server".
bool schedulerAnswers() {
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http) return false;
    httpClose(http);
    return true;
}

PrintResult printOn(cups_dest_t* dest, const uint32_t* pixels, int32_t width, int32_t height, bool landscape,
                    int32_t copies, const std::string& documentName) {
    DestinationInfo connection(dest);
    if (!connection.info) return failure(PrintOutcome::NoPrinter);

    cups_size_t media{};
    if (!cupsGetDestMediaDefault(connection.http, dest, connection.info, CUPS_MEDIA_FLAGS_DEFAULT, &media)) {
        // A4 without unprintable edges when the printer names no default paper.
        media = cups_size_t{};
        std::snprintf(media.media, sizeof media.media, "iso_a4_210x297mm");
        media.width = 21000;
        media.length = 29700;
    }
    const int pixelsPerInch = defaultPixelsPerInch(connection.http, dest, connection.info);
    const std::string pdf =
        picturePdf(pixels, width, height, pageFor(media, landscape, pixelsPerInch, width, height));

    // The orientation is the page's own shape: an orientation option on top would turn it twice.
    cups_option_t* options = nullptr;
    int optionCount = cupsAddOption(CUPS_MEDIA, media.media, 0, &options);
    if (copies > 1)
        optionCount = cupsAddOption(CUPS_COPIES, std::to_string(copies).c_str(), optionCount, &options);
    int job = 0;
    const ipp_status_t created = cupsCreateDestJob(connection.http, dest, connection.info, &job,
                                                   documentName.c_str(), optionCount, options);
    PrintResult result{PrintOutcome::Printed, ""};
    if (created != IPP_STATUS_OK || job <= 0) {
        result = failure(PrintOutcome::Failed);
    } else if (cupsStartDestDocument(connection.http, dest, connection.info, job, documentName.c_str(),
                                     CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE ||
               cupsWriteRequestData(connection.http, pdf.data(), pdf.size()) != HTTP_STATUS_CONTINUE) {
        cupsFinishDestDocument(connection.http, dest, connection.info);
        result = failure(PrintOutcome::Failed);
    } else if (cupsFinishDestDocument(connection.http, dest, connection.info) != IPP_STATUS_OK) {
        result = failure(PrintOutcome::Failed);
    }
    cupsFreeOptions(optionCount, options);
    return result;
}

}  // namespace

PrintResult printPicture(const uint32_t* pixels, int32_t width, int32_t height, bool landscape,
                         const std::string& documentName) {
    Destinations destinations;
    cups_dest_t* dest = cupsGetDest(nullptr, nullptr, destinations.count, destinations.list);
    if (!dest) return failure(PrintOutcome::NoPrinter);
    return printOn(dest, pixels, width, height, landscape, 1, documentName);
}

bool systemPrintDialog() {
    return false;
}

PrinterList listPrinters() {
    Destinations destinations;
    PrinterList list;
    for (int i = 0; i < destinations.count; ++i) {
        const cups_dest_t& dest = destinations.list[i];
        const char* info = cupsGetOption("printer-info", dest.num_options, dest.options);
        PrinterInfo printer;
        printer.name = destinationName(dest);
        printer.description = info && *info ? info : printer.name;
        printer.isDefault = dest.is_default != 0;
        list.printers.push_back(printer);
    }
    if (list.printers.empty()) {
        list.detail = lastCupsError();
        list.problem = schedulerAnswers() ? PrinterProblem::NoPrinter : PrinterProblem::NoService;
    }
    return list;
}

void resetPrintService() {
    cupsSetServer(nullptr);
}

PrintResult printPictureOn(const PrintChoice& choice, const uint32_t* pixels, int32_t width, int32_t height,
                           const std::string& documentName) {
    const size_t slash = choice.printer.find('/');
    const std::string queue = choice.printer.substr(0, slash);
    const std::string instance = slash == std::string::npos ? "" : choice.printer.substr(slash + 1);
    Destinations destinations;
    cups_dest_t* dest = cupsGetDest(queue.c_str(), instance.empty() ? nullptr : instance.c_str(),
                                    destinations.count, destinations.list);
    if (!dest) return {PrintOutcome::PrinterGone, choice.printer};
    return printOn(dest, pixels, width, height, choice.landscape, std::clamp(choice.copies, 1, 99),
                   documentName);
}

}  // namespace tovrank::platform

// Printing through CUPS: the destinations for the engine's print panel, and the picture as a one-page
// PDF to the chosen destination (or the default one), on the printer's default paper at its default
// resolution, placed as on every other system. The library is opened at the first request; without
// it the player cannot print, as a build without CUPS.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/Printing.h"
#include "platform/posix/CupsLibrary.h"
#include "platform/posix/PicturePdf.h"

namespace tovrank::platform {

namespace {

constexpr int fallbackPixelsPerInch = 300;
constexpr double pointsPerInch = 72.0;
constexpr double hundredthsMmPerInch = 2540.0;

// A destination list, freed on every way out.
struct Destinations {
    const CupsLibrary& cups;
    cups_dest_t* list = nullptr;
    int count = 0;
    explicit Destinations(const CupsLibrary& library) : cups(library) {
        count = cups.getDests2(CUPS_HTTP_DEFAULT, &list);
    }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;
    ~Destinations() { cups.freeDests(count, list); }
};

// What the scheduler knows of the destination. The default connection reaches the local scheduler
// (or the server CUPS_SERVER names), which serves every queue, remote ones included.
struct DestinationInfo {
    const CupsLibrary& cups;
    http_t* http = CUPS_HTTP_DEFAULT;
    cups_dinfo_t* info = nullptr;
    DestinationInfo(const CupsLibrary& library, cups_dest_t* dest) : cups(library) {
        info = cups.copyDestInfo(http, dest);
    }
    DestinationInfo(const DestinationInfo&) = delete;
    DestinationInfo& operator=(const DestinationInfo&) = delete;
    ~DestinationInfo() {
        if (info) cups.freeDestInfo(info);
    }
};

// The printer's default resolution, in dots per inch.
int defaultPixelsPerInch(const DestinationInfo& connection, cups_dest_t* dest) {
    const CupsLibrary& cups = connection.cups;
    ipp_attribute_t* attribute =
        cups.findDestDefault(connection.http, dest, connection.info, "printer-resolution");
    if (!attribute || cups.getValueTag(attribute) != IPP_TAG_RESOLUTION) return fallbackPixelsPerInch;
    int down = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int across = cups.getResolution(attribute, 0, &down, &units);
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

std::string lastCupsError(const CupsLibrary& cups) {
    const char* reason = cups.lastErrorString();
    return reason && *reason ? reason : "CUPS";
}

PrintResult failure(const CupsLibrary& cups, PrintOutcome outcome) {
    return {outcome, lastCupsError(cups)};
}

// Without the library the player cannot print, as a build without CUPS; the log tells why.
std::string missingLibraryDetail(const std::string& whyMissing) {
    return "geen CUPS-bibliotheek: " + whyMissing;
}

// "queue" or "queue/instance", as the panel lists it.
std::string destinationName(const cups_dest_t& dest) {
    std::string name = dest.name;
    if (dest.instance) name += std::string("/") + dest.instance;
    return name;
}

// Whether the scheduler answers at all: an empty list does not tell "no printer" from "no server".
bool schedulerAnswers(const CupsLibrary& cups) {
    http_t* http =
        cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1, 5000, nullptr);
    if (!http) return false;
    cups.closeConnection(http);
    return true;
}

PrintResult printOn(const CupsLibrary& cups, cups_dest_t* dest, const uint32_t* pixels, int32_t width,
                    int32_t height, bool landscape, int32_t copies, const std::string& documentName) {
    DestinationInfo connection(cups, dest);
    if (!connection.info) return failure(cups, PrintOutcome::NoPrinter);

    cups_size_t media{};
    if (!cups.getDestMediaDefault(connection.http, dest, connection.info, CUPS_MEDIA_FLAGS_DEFAULT, &media)) {
        // A4 without unprintable edges when the printer names no default paper.
        media = cups_size_t{};
        std::snprintf(media.media, sizeof media.media, "iso_a4_210x297mm");
        media.width = 21000;
        media.length = 29700;
    }
    const int pixelsPerInch = defaultPixelsPerInch(connection, dest);
    const std::string pdf =
        picturePdf(pixels, width, height, pageFor(media, landscape, pixelsPerInch, width, height));

    // The orientation is the page's own shape: an orientation option on top would turn it twice.
    cups_option_t* options = nullptr;
    int optionCount = cups.addOption(CUPS_MEDIA, media.media, 0, &options);
    if (copies > 1)
        optionCount = cups.addOption(CUPS_COPIES, std::to_string(copies).c_str(), optionCount, &options);
    int job = 0;
    const ipp_status_t created = cups.createDestJob(connection.http, dest, connection.info, &job,
                                                    documentName.c_str(), optionCount, options);
    PrintResult result{PrintOutcome::Printed, ""};
    if (created != IPP_STATUS_OK || job <= 0) {
        result = failure(cups, PrintOutcome::Failed);
    } else if (cups.startDestDocument(connection.http, dest, connection.info, job, documentName.c_str(),
                                      CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE ||
               cups.writeRequestData(connection.http, pdf.data(), pdf.size()) != HTTP_STATUS_CONTINUE) {
        cups.finishDestDocument(connection.http, dest, connection.info);
        result = failure(cups, PrintOutcome::Failed);
    } else if (cups.finishDestDocument(connection.http, dest, connection.info) != IPP_STATUS_OK) {
        result = failure(cups, PrintOutcome::Failed);
    }
    cups.freeOptions(optionCount, options);
    return result;
}

}  // namespace

PrintResult printPicture(const uint32_t* pixels, int32_t width, int32_t height, bool landscape,
                         const std::string& documentName) {
    std::string whyMissing;
    const CupsLibrary* cups = cupsLibrary(&whyMissing);
    if (!cups) return {PrintOutcome::NoPrinter, missingLibraryDetail(whyMissing)};
    Destinations destinations(*cups);
    cups_dest_t* dest = cups->getDest(nullptr, nullptr, destinations.count, destinations.list);
    if (!dest) return failure(*cups, PrintOutcome::NoPrinter);
    return printOn(*cups, dest, pixels, width, height, landscape, 1, documentName);
}

bool systemPrintDialog() {
    return false;
}

PrinterList listPrinters() {
    std::string whyMissing;
    const CupsLibrary* cups = cupsLibrary(&whyMissing);
    if (!cups) return {{}, PrinterProblem::NoService, missingLibraryDetail(whyMissing)};
    Destinations destinations(*cups);
    PrinterList list;
    for (int i = 0; i < destinations.count; ++i) {
        const cups_dest_t& dest = destinations.list[i];
        const char* info = cups->getOption("printer-info", dest.num_options, dest.options);
        PrinterInfo printer;
        printer.name = destinationName(dest);
        printer.description = info && *info ? info : printer.name;
        printer.isDefault = dest.is_default != 0;
        list.printers.push_back(printer);
    }
    if (list.printers.empty()) {
        list.detail = lastCupsError(*cups);
        list.problem = schedulerAnswers(*cups) ? PrinterProblem::NoPrinter : PrinterProblem::NoService;
    }
    return list;
}

void resetPrintService() {
    // A library not opened yet has no server to forget.
    if (cupsLibraryOpened()) cupsLibrary()->setServer(nullptr);
}

PrintResult printPictureOn(const PrintChoice& choice, const uint32_t* pixels, int32_t width, int32_t height,
                           const std::string& documentName) {
    const size_t slash = choice.printer.find('/');
    const std::string queue = choice.printer.substr(0, slash);
    const std::string instance = slash == std::string::npos ? "" : choice.printer.substr(slash + 1);
    std::string whyMissing;
    const CupsLibrary* cups = cupsLibrary(&whyMissing);
    if (!cups) return {PrintOutcome::NoPrinter, missingLibraryDetail(whyMissing)};
    Destinations destinations(*cups);
    cups_dest_t* dest = cups->getDest(queue.c_str(), instance.empty() ? nullptr : instance.c_str(),
                                      destinations.count, destinations.list);
    if (!dest) return {PrintOutcome::PrinterGone, choice.printer};
    return printOn(*cups, dest, pixels, width, height, choice.landscape, std::clamp(choice.copies, 1, 99),
                   documentName);
}

}  // namespace tovrank::platform

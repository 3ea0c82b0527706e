// Printing on a system built without a printing service: there is never a printer.
#include "platform/Printing.h"

namespace tovrank::platform {

namespace {
constexpr const char* noService = "gebouwd zonder CUPS";
}

PrintResult printPicture(const uint32_t*, int32_t, int32_t, bool, const std::string&) {
    return {PrintOutcome::NoPrinter, noService};
}

bool systemPrintDialog() {
    return false;
}

PrinterList listPrinters() {
    return {{}, PrinterProblem::NoService, noService};
}

void resetPrintService() {}

PrintResult printPictureOn(const PrintChoice&, const uint32_t*, int32_t, int32_t, const std::string&) {
    return {PrintOutcome::NoPrinter, noService};
}

}  // namespace tovrank::platform

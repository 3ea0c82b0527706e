// Printing on a system built without a printing service: there is never a printer.
#include "platform/Printing.h"

namespace tovrank::platform {

PrintResult printPicture(const uint32_t*, int32_t, int32_t, bool, const std::string&) {
    return {PrintOutcome::NoPrinter, "gebouwd zonder CUPS"};
}

}  // namespace tovrank::platform

// CUE sheets: the data track's image name, sector layout and start.
#include "FuzzSupport.h"
#include "disc/CueSheet.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    (void)parseCueSheet(fuzz::inputText(data, size));
    return 0;
}

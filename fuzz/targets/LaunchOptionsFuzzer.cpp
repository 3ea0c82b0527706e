// The command line; zero bytes separate the arguments.
#include "FuzzSupport.h"
#include "shell/LaunchOptions.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    (void)parseCommandLine(fuzz::splitAtZeroBytes(fuzz::inputText(data, size)));
    return 0;
}

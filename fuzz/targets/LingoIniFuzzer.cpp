// LINGO.INI: the XObject libraries it declares.
#include "FuzzSupport.h"
#include "engine/EngineStartup.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    (void)declaredXLibs(fuzz::inputText(data, size));
    return 0;
}

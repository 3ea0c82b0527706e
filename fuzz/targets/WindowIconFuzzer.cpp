// Windows icon files as the window's icon is read from them.
#include <cstdlib>

#include "FuzzSupport.h"
#include "shell/WindowIcon.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    if (auto icon = decodeIconFile(fuzz::inputBytes(data, size))) {
        if (icon->width <= 0 || icon->height <= 0 || icon->width > 256 || icon->height > 256 ||
            icon->pixels.size() != size_t(icon->width) * size_t(icon->height))
            std::abort();
    }
    return 0;
}

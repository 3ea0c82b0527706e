// PNG files as texture packs read them: the size from the header, then the whole picture when the
// header is accepted.
#include <cstdlib>

#include "FuzzSupport.h"
#include "base/Png.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes file = fuzz::inputBytes(data, size);
    const auto header = readPngSize(file);
    if (header &&
        (header->width <= 0 || header->height <= 0 || header->width > maxPngSide ||
         header->height > maxPngSide || uint64_t(header->width) * uint64_t(header->height) > maxPngPixels))
        std::abort();
    const auto picture = decodePng(file);
    if (picture && (!header || picture->width != header->width || picture->height != header->height ||
                    picture->pixels.size() != size_t(picture->width) * size_t(picture->height)))
        std::abort();
    return 0;
}

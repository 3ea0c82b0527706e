// Movies inside projector programs. The first byte picks the reader: even, the movie embedded in a
// projector image; odd, the scan of an installer for a compressed projector holding one.
#include <cstdlib>

#include "FuzzSupport.h"
#include "disc/Projector.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    if (size == 0) return 0;
    const Bytes image = fuzz::inputBytes(data + 1, size - 1);
    if (data[0] & 1) {
        (void)installerMovie(image);
    } else if (auto movie = projectorMovie(image)) {
        if (movie->size() > image.size()) std::abort();
    }
    return 0;
}

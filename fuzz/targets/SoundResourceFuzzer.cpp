// A sound member's "snd " resource as a bare payload; the first byte supplies the info flags.
#include "FuzzSupport.h"
#include "moviefiles/Sound.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    if (size == 0) return 0;
    (void)decodeSoundResource(fuzz::inputBytes(data + 1, size - 1), data[0]);
    return 0;
}

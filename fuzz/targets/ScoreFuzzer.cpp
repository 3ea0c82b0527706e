// The score's change stream (VWSC) and the frame labels (VWLB) as bare payloads, which reaches far
// deeper into both decoders than mutating a whole movie. The first byte picks the decoder.
#include "FuzzSupport.h"
#include "moviefiles/Score.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    if (size == 0) return 0;
    const Bytes payload = fuzz::inputBytes(data + 1, size - 1);
    if (data[0] & 1) {
        (void)decodeLabels(payload);
    } else {
        (void)decodeScore(payload);
    }
    return 0;
}

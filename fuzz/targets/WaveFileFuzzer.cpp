// WAV files as the sound commands read them from the game folder.
#include "FuzzSupport.h"
#include "audio/WaveFile.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    (void)decodeWaveFile(fuzz::inputBytes(data, size));
    return 0;
}

// Bare Cinepak frames, which reaches deeper into the decoder than mutating whole AVI files. The
// first two bytes give the picture's width and height (1 ... 256); the rest is decoded twice onto
// the same picture and codebooks, as two frames in a row.
#include "FuzzSupport.h"
#include "video/Cinepak.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    if (size < 2) return 0;
    const int32_t width = data[0] + 1;
    const int32_t height = data[1] + 1;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    static CinepakCodebooks books;
    books = {};
    const RgbPicture picture{pixels, width, height};
    const Bytes frame = fuzz::inputBytes(data + 2, size - 2);
    decodeCinepakFrame(frame, picture, books);
    decodeCinepakFrame(frame, picture, books);
    return 0;
}

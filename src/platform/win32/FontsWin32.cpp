// Fonts on Windows: no backend yet, so texts draw nothing (their boxes and backgrounds still do).
#include "platform/Fonts.h"

namespace tovrank::platform {

std::unique_ptr<Font> openFont(const FontRequest&) {
    return nullptr;
}

}  // namespace tovrank::platform

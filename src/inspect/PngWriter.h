// Writes 8-bit RGB or RGBA pictures as PNG files. The image data is stored without compression
// (stored deflate blocks), which keeps the tool free of a compression library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovrank::inspect {

// The PNG file of a picture of `channels` (3: RGB, 4: RGBA) bytes per pixel, rows top to bottom.
std::vector<uint8_t> encodePng(int width, int height, int channels, const std::vector<uint8_t>& pixels);

}  // namespace tovrank::inspect

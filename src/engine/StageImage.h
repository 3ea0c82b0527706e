// Screenshots and test images: 32-bit top-down BMP files of the stage or of any ARGB buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Image.h"

namespace tovrank {

// The BMP file of a picture of 0xAARRGGBB pixels: a 54-byte header, a negative height (rows top-down)
// and 32 bits per pixel.
std::vector<uint8_t> encodeBmp(ConstImageView picture);
// Writes it; false (and nothing written) when the file cannot be created.
bool saveBmp(const std::string& path, ConstImageView picture);
// The 640 x 480 stage buffer as last composed (black before the first composition).
bool saveStageBmp(const std::string& path);

}  // namespace tovrank

// Screenshots and test images: 32-bit top-down BMP files of the stage or of any ARGB buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovrank {

// The BMP file of a width x height buffer of 0xAARRGGBB pixels: a 54-byte header, a negative height
// (rows top-down) and 32 bits per pixel.
std::vector<uint8_t> encodeBmp(const uint32_t* pixels, int32_t width, int32_t height);
// Writes it; false (and nothing written) when the file cannot be created.
bool saveBmp(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height);
// The 640 x 480 stage buffer as last composed (black before the first composition).
bool saveStageBmp(const std::string& path);

}  // namespace tovrank

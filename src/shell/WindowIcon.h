// The window's icon from a Windows icon file (.ico): the largest picture stored as a device-
// independent bitmap, turned into 32-bit pixels.
#pragma once

#include <optional>

#include "base/ByteReader.h"
#include "platform/Window.h"

namespace tovrank {

// Nothing when the file holds no readable bitmap picture (pictures stored as PNG are passed over).
std::optional<platform::WindowIcon> decodeIconFile(Bytes data);

}  // namespace tovrank

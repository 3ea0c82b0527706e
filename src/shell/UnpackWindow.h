// The window shown while a CD image unpacks, before the game's window opens: the title
// "Tovrank & Plimbo", a line saying what happens, a bar and the file being unpacked, drawn by the
// engine. Closing it cancels the unpack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Geometry.h"
#include "disc/UnpackProgress.h"
#include "platform/Fonts.h"

namespace tovrank {

constexpr int32_t unpackWindowWidth = 420, unpackWindowHeight = 110;
constexpr const char* unpackWindowTitle = "Tovrank & Plimbo";

// "Cd-image uitpakken…" or "Unpacking the CD image…" in the Windows-1252 bytes the fonts draw.
std::string unpackingLine(bool dutch);
// Where the bar lies in the window's picture; its inside fills from the left with the data done.
Rect unpackBar();
// The width of the bar's inside that is filled for this status.
int32_t unpackBarFill(const UnpackStatus& status);
// Draws the window's picture (unpackWindowWidth x unpackWindowHeight, 0xAARRGGBB); `font` may be null.
void drawUnpackProgress(uint32_t* pixels, const platform::Font* font, std::string_view line,
                        const UnpackStatus& status);

// The receiver of a run with a window: opens the window at the first report, redraws it when the
// bar or the file changes, and answers false once the user has closed it.
bool showUnpackProgress(const UnpackStatus& status);
// Closes the window, if it is open (before the game's window opens).
void closeUnpackWindow();

}  // namespace tovrank

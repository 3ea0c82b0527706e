// Printing of the game's pictures: the printing Xtra's document commands, the bitmap members that
// they and the system library's picture call print, and the picture itself, which a headless run
// writes to print.bmp in the save folder instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Printing.h"

namespace tovrank {

void installPrintServices();

// Prints a bitmap member of the current movie; logs when it is no bitmap.
void printBitmapMember(int32_t castLib, int32_t member, const std::string& documentName, bool landscape);
// Pixels 0x00RRGGBB, rows top to bottom.
void printBitmap(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, bool landscape,
                 const std::string& documentName);
// Tells the player when there was no printer or the job failed (log and message box); a printed
// or cancelled picture needs no word.
void reportPrintResult(const platform::PrintResult& result);

}  // namespace tovrank

// Names that come from outside (directory records of a disc image, pack entries, file names in
// game scripts, cast names in a movie) are checked here before they are joined to a folder. A safe
// name stays inside that folder and names an ordinary file on every system the engine runs on:
// Windows opens a device for CON, NUL, COM1 and the like in any folder and with any extension, and
// drops a trailing dot or space, so such names are refused everywhere, not only on Windows.
#pragma once

#include <string>
#include <string_view>

namespace tovrank {

// A reserved device name of Windows (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 … COM9, LPT0 …
// LPT9, COM and LPT with a superscript 1, 2 or 3), in any letter case, with or without an
// extension, and with spaces before the extension.
bool isReservedDeviceName(std::string_view name);
// One file or folder name: not empty, "." or "..", without "/", "\", ":" or control bytes, not
// ending in a dot or a space, and not a reserved device name.
bool isSafeComponentName(std::string_view name);
// A relative path ("/" or "\" between its parts) whose every part is a safe name: no absolute
// path, drive letter, empty part or "..".
bool isSafeRelativePath(std::string_view path);

// The name for a log line, with control bytes shown as "?".
std::string printableName(std::string_view name);

}  // namespace tovrank

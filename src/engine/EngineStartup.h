// Preparing the playback engine once, after start-up has found the game folder and before the
// first movie starts: clean state, clocks, palette, commands, the XObject libraries LINGO.INI
// declares, and the global gCDDrive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrank {

void initEngine(const std::string& gameFolder);

// The XObject libraries a LINGO.INI text declares, in order: the quoted text of each line that
// begins (after spaces and tabs) with "openxlib".
std::vector<std::string> declaredXLibs(std::string_view lingoIni);

}  // namespace tovrank

// Preparing the playback engine once, after start-up has found the game folder and before the
// first movie starts: clean state, clocks, palette, commands, the XObject libraries LINGO.INI
// declares, and the global gCDDrive. And the engine layer's one reset of its process-wide state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrank {

void initEngine(const std::string& gameFolder);

// Back to the state of a fresh process: the stage, the renderer and its caches, the loaded movies,
// sound files, fonts and texture packs, the engine services; then resets the Lingo layer (and the
// base layer below it). Must not be called while a handler runs.
void resetEngineLayer();

// The XObject libraries a LINGO.INI text declares, in order: the quoted text of each line that
// begins (after spaces and tabs) with "openxlib".
std::vector<std::string> declaredXLibs(std::string_view lingoIni);

}  // namespace tovrank

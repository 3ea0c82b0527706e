/*
 * Brings the engine from nothing to ready for its first movie, and back again. Start-up clears the
 * stage state, sets the clocks, sound level, tempo and palette, connects the Lingo layer to the
 * engine, and only then runs the declarations of LINGO.INI, which need the registered commands.
 * The reset takes the layers down from the top, ending with Lingo.
 */
#include "engine/EngineStartup.h"

#include <algorithm>

#include "base/Files.h"
#include "base/Session.h"
#include "base/Text.h"
#include "engine/EngineCommands.h"
#include "engine/EngineProperties.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/Input.h"
#include "engine/Navigation.h"
#include "engine/Renderer.h"
#include "engine/TextRasterizer.h"
#include "engine/TexturePacks.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/LingoLayer.h"
#include "lingo/Runtime.h"
#include "lingo/ScriptLoader.h"
#include "lingo/Symbols.h"

namespace tovrank {

// Defined beside their state; only the engine's start and reset call them.
void resetStageState();
void resetRenderer();
void resetLoadedWaves();

namespace {

constexpr size_t maxGameFolder = 259;
// LINGO.INI is read a line at a time with a buffer of this many characters; a longer line is read
// as several.
constexpr size_t maxLineRead = 255;
constexpr int32_t startSoundLevel = 7;
constexpr int32_t startTempo = 15;

// The pieces are views into the text, which must outlive them, and keep their line break. A line
// of 300 characters and its break gives one piece of 255 and one of 46.
std::vector<std::string_view> readPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        size_t end = text.find('\n');
        end = end == std::string_view::npos ? text.size() : end + 1;
        const size_t length = std::min(end, maxLineRead);
        pieces.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return pieces;
}

void openDeclaredXLibs(const std::string& gameFolder) {
    const auto text = readDataFile(formatText("%s\\LINGO.INI", gameFolder.c_str()));
    if (!text) return;
    // Found by name among the built-ins, so registerEngineCommands must have run; without the
    // command no library is opened.
    const NativeFunction openXLib = findBuiltin(intern("openXLib"));
    if (!openXLib) return;
    for (const std::string& name :
         declaredXLibs(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()))) {
        LingoValue path = LingoValue::string(name);
        LingoValue ignored;
        openXLib(ignored, {&path, 1});
    }
}

}  // namespace

std::vector<std::string> declaredXLibs(std::string_view lingoIni) {
    std::vector<std::string> names;
    for (std::string_view line : readPieces(lingoIni)) {
        const size_t start = line.find_first_not_of(" \t");
        // Compares just the first eight characters after the blanks, without regard to case. A
        // line that starts with anything else, such as a comment mark, is skipped.
        if (start == std::string_view::npos || !equalsIgnoreCase(line.substr(start, 8), "openxlib")) continue;
        const size_t open = line.find('"');
        // Without an opening quote this takes over npos, so the one test below covers both quotes.
        // Both must lie in the same piece.
        const size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
        if (close == std::string_view::npos) continue;
        // For two blanks, openXLib, a blank and "FILEIO.DLL" in quotes, the quotes are at 11 and
        // 22, which leaves 10 characters from 12 on.
        names.emplace_back(line.substr(open + 1, close - open - 1));
    }
    return names;
}

void resetEngineLayer() {
    // The loaded sound files stop their channels through the services, so they go before them.
    resetLoadedWaves();
    resetRenderer();
    resetStageState();
    movieFinder() = MovieFinder{};
    textFonts() = TextFontState{};
    texturePacks() = TexturePackState{};
    engineServices() = EngineServices{};
    // Comes last, after the stage state has let go of its Lingo values: the actor list, the
    // cursors and the event scripts.
    resetLingoLayer();
}

void initEngine(const std::string& gameFolder) {
    // Must come first, since it would wipe the values set below.
    resetStageState();
    StageState& state = stage();
    state.gameFolder = boundedCopy(gameFolder, maxGameFolder);
    state.clockBase = state.timerStart = engineClock();
    state.soundLevel = startSoundLevel;
    state.stageContext.tempo = startTempo;
    state.currentPalette = systemPalette();

    installScriptLoader();
    installEngineHooks();
    renderer().hooks.focusedFieldChannel = [](const MovieContext& context) {
        return focusedFieldChannel(context);
    };
    registerEngineCommands();
    // Runs after the registration above, because it calls one of those commands.
    openDeclaredXLibs(state.gameFolder);
    findOrCreateGlobal(intern("gCDDrive")) = LingoValue::string("CD");
}

}  // namespace tovrank

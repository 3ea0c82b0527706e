// The command line: options, scripted input for headless runs, and the folder argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrank {

struct ScriptedClick {
    int32_t x = 0, y = 0, iteration = 0;
};
struct ScriptedDrag {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, iteration = 0;
};
struct ScriptedKey {
    int32_t keyCode = 0, charCode = 0, iteration = 0;
};
struct ScriptedGlobal {
    std::string name;
    int32_t value = 0, iteration = 0;
};

// A test tool that runs during parsing and ends the program (--transtest, --avi).
struct ToolRequest {
    std::string option;
    std::vector<std::string> arguments;
};

struct LaunchOptions {
    static constexpr size_t maxClicks = 512, maxDrags = 512, maxKeys = 512, maxGlobals = 16;
    static constexpr size_t maxImagePath = 299;

    std::string sourceFolder = "extract";
    std::string imagePath;
    std::string movieName = "start";
    std::optional<std::string> language;
    int32_t scale = 0;  // 0: the largest that fits
    bool fullscreen = false;
    bool songsMode = false;
    bool dumpTextures = false;
    bool dumpAtEnd = false;
    bool trace = false;
    int32_t hdScale = 0;
    int32_t introPreference = -1;  // -1 default, 0 --intro, 1 --nointro
    int32_t shotFrames = 0;
    std::optional<std::string> shotFile;
    int32_t every = 0;
    int32_t repeat = 0;  // 0: the scripted input plays once
    std::vector<ScriptedClick> clicks;
    std::vector<ScriptedDrag> drags;
    std::vector<ScriptedKey> keys;
    std::vector<ScriptedGlobal> globals;

    std::optional<ToolRequest> tool;  // parsing stops at the first tool option
    bool showHelp = false;
    bool showVersion = false;

    bool headless() const { return shotFile.has_value(); }
};

// Reads the arguments left to right (argv[0] excluded). Messages about full tables go to the log.
LaunchOptions parseCommandLine(const std::vector<std::string>& arguments);

// The option summary printed by --help.
std::string commandLineHelp();

}  // namespace tovrank

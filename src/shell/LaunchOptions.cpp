/*
 * Reads the command line from one static table whose rows pair an option's name and argument count
 * with a function that stores its effect in LaunchOptions. parseCommandLine walks the words once,
 * looks each up and hands the row a view of exactly its arguments. commandLineHelp prints the same
 * rows, so a new row is parsed and listed without further changes.
 */
#include "shell/LaunchOptions.h"

#include <algorithm>
#include <functional>
#include <span>

#include "base/Log.h"
#include "base/Text.h"

namespace tovrank {

namespace {

using Arguments = std::span<const std::string>;

// The parser goes by argumentCount alone; the arguments text is for display, so the two must be
// kept in step by hand. An apply function may index its arguments up to that count without a
// check, because it is called only when enough words remain.
struct OptionSpec {
    const char* name;
    const char* arguments;  // for --help
    size_t argumentCount;
    const char* summary;
    std::function<void(LaunchOptions&, Arguments)> apply;
};

int32_t number(const std::string& text) {
    return leadingInt(text);
}

// Appends to a scripted table, or logs that it is full (the arguments are then dropped).
template <typename Entry>
void appendScripted(std::vector<Entry>& table, size_t limit, const char* option, Entry entry) {
    // The option's words count as read even when the entry is dropped, so parsing goes on at the
    // next option.
    if (table.size() >= limit) {
        logPrintf("[args] te veel %s\n", option);
        return;
    }
    table.push_back(std::move(entry));
}

// Built on first use and never changed afterwards, so pointers to its rows stay valid. The order
// of the rows is the order of the help text.
const std::vector<OptionSpec>& optionTable() {
    static const std::vector<OptionSpec> table = {
        {"--movie", "name", 1, "first movie to play instead of \"start\"",
         [](LaunchOptions& o, Arguments a) { o.movieName = a[0]; }},
        {"--bin", "path", 1, "CD image to use (.cue, .bin, .iso, .img, .ccd)",
         [](LaunchOptions& o, Arguments a) { o.imagePath = boundedCopy(a[0], LaunchOptions::maxImagePath); }},
        {"--lang", "code", 1, "language of the Nordic editions (DK, N, S, SF or an ISO name)",
         [](LaunchOptions& o, Arguments a) { o.language = a[0]; }},
        {"--scale", "n", 1, "window client size n*640 x n*480; 0 or less: the largest that fits",
         [](LaunchOptions& o, Arguments a) {
             // Everything below 1 becomes 0: -3 gives 0, while 2 stays 2.
             int32_t n = number(a[0]);
             o.scale = n < 1 ? 0 : n;
         }},
        {"--fullscreen", "", 0, "start in borderless full screen",
         [](LaunchOptions& o, Arguments) { o.fullscreen = true; }},
        {"--songs", "", 0, "open the songs menu before the game",
         [](LaunchOptions& o, Arguments) { o.songsMode = true; }},
        {"--dumptex", "", 0, "texture packs: dump every bitmap that is drawn",
         [](LaunchOptions& o, Arguments) { o.dumpTextures = true; }},
        {"--intro", "", 0, "always play the intro",
         [](LaunchOptions& o, Arguments) { o.introPreference = 0; }},
        {"--nointro", "", 0, "always skip the intro",
         [](LaunchOptions& o, Arguments) { o.introPreference = 1; }},
        {"--hd", "n", 1, "texture-pack scale",
         [](LaunchOptions& o, Arguments a) { o.hdScale = number(a[0]); }},
        {"--trace", "", 0, "Lingo trace output on", [](LaunchOptions& o, Arguments) { o.trace = true; }},
        {"--shot", "n file", 2, "headless run of n main-loop iterations, then a screenshot to file",
         [](LaunchOptions& o, Arguments a) {
             // Setting shotFile is what makes headless() true. The main loop tests the count after
             // an iteration, so a count of 0 still plays one.
             o.shotFrames = number(a[0]);
             o.shotFile = a[1];
         }},
        {"--click", "x y i", 3, "left click at stage point (x, y) in iteration i",
         [](LaunchOptions& o, Arguments a) {
             // The words are in the order of the struct's fields (x, y, iteration); changing
             // either order alone would mix up the values. The other scripted options rely on the
             // same match.
             appendScripted(o.clicks, LaunchOptions::maxClicks, "--click",
                            ScriptedClick{number(a[0]), number(a[1]), number(a[2])});
         }},
        {"--drag", "x1 y1 x2 y2 i", 5, "press at (x1, y1), move to (x2, y2), release, in iteration i",
         [](LaunchOptions& o, Arguments a) {
             appendScripted(
                 o.drags, LaunchOptions::maxDrags, "--drag",
                 ScriptedDrag{number(a[0]), number(a[1]), number(a[2]), number(a[3]), number(a[4])});
         }},
        {"--key", "code char i", 3, "key press and release with key code and character code in iteration i",
         [](LaunchOptions& o, Arguments a) {
             appendScripted(o.keys, LaunchOptions::maxKeys, "--key",
                            ScriptedKey{number(a[0]), number(a[1]), number(a[2])});
         }},
        {"--global", "name value i", 3, "set Lingo global name to the integer value in iteration i",
         [](LaunchOptions& o, Arguments a) {
             // A 17th global is dropped silently.
             if (o.globals.size() < LaunchOptions::maxGlobals)
                 o.globals.push_back(ScriptedGlobal{a[0], number(a[1]), number(a[2])});
         }},
        {"--every", "n", 1, "with --shot: also save a screenshot every n iterations",
         [](LaunchOptions& o, Arguments a) { o.every = number(a[0]); }},
        {"--repeat", "n", 1, "with --shot: the scripted input starts again every n iterations",
         [](LaunchOptions& o, Arguments a) { o.repeat = std::max(number(a[0]), 0); }},
        {"--dump", "", 0, "at the end, log all globals and every sprite channel",
         [](LaunchOptions& o, Arguments) { o.dumpAtEnd = true; }},
        {"--transtest", "folder", 1, "write 52 transition test images into folder and exit",
         [](LaunchOptions& o, Arguments a) {
             // The view points into the caller's words, so the request takes its own copies.
             o.tool = ToolRequest{"--transtest", {a.begin(), a.end()}};
         }},
        {"--avi", "file frame out", 3, "decode one frame of an AVI file to a BMP, print its facts and exit",
         [](LaunchOptions& o, Arguments a) {
             o.tool = ToolRequest{"--avi", {a.begin(), a.end()}};
         }},
        {"--help", "", 0, "print this summary and exit",
         [](LaunchOptions& o, Arguments) { o.showHelp = true; }},
        {"--version", "", 0, "print the version and exit",
         [](LaunchOptions& o, Arguments) { o.showVersion = true; }},
    };
    return table;
}

// The whole word must match, case included: "--Scale" and "--scale=2" both find nothing.
const OptionSpec* findOption(const std::string& word) {
    for (const OptionSpec& spec : optionTable()) {
        if (word == spec.name) return &spec;
    }
    return nullptr;
}

}  // namespace

LaunchOptions parseCommandLine(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // A word without a leading dash is the game folder, and the last one wins. An empty word
        // also lands here and makes the folder name empty. Since an unknown option is skipped
        // alone, a value written after it is read as the folder too.
        if (word.empty() || word[0] != '-') {
            options.sourceFolder = word;
            continue;
        }
        // Option arguments are not tested for a dash, so negative numbers work. For the words
        // "--trace --click 10 20", --click is at index 1 and 4 - 1 - 1 = 2 words remain where it
        // needs 3, so it is skipped and 10 and 20 are then read as folders.
        const OptionSpec* spec = findOption(word);
        // Unknown words and options lacking their arguments are skipped.
        if (!spec || arguments.size() - i - 1 < spec->argumentCount) continue;
        spec->apply(options, Arguments(arguments).subspan(i + 1, spec->argumentCount));
        // The loop's own increment steps over the option word: --click at 0 moves i to 3 here and
        // then to 4.
        i += spec->argumentCount;
        // Options before this one have taken effect; the words after it are not read.
        if (options.tool || options.showHelp || options.showVersion) break;
    }
    return options;
}

std::string commandLineHelp() {
    std::string text = "usage: tovrank [options] [game folder]\n\n";
    for (const OptionSpec& spec : optionTable()) {
        // The longest left part, that of --global, has 21 characters and fits the column of 22; a
        // longer one would push its summary out of line.
        std::string left = std::string(spec.name) + (*spec.arguments ? " " : "") + spec.arguments;
        text += formatText("  %-22s %s\n", left.c_str(), spec.summary);
    }
    text +=
        "\nThe game folder holds the game's movies (default \"extract\").\n"
        "Saved data goes to $XDG_DATA_HOME/TovrankRE (Windows: %APPDATA%\\TovrankRE).\n";
    return text;
}

}  // namespace tovrank

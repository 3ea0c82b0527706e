// The open-file dialog of the desktop's own dialog program (zenity or kdialog) when one is there; no
// save dialog of the system's (the engine draws its own).
#include <algorithm>

#include "platform/Platform.h"
#include "platform/SaveDialog.h"
#include "platform/posix/Process.h"

namespace tovrank::platform {

namespace {

// "*.cue;*.bin" as space-separated patterns, each also in capitals: names on Linux file systems keep
// the letter case the CD gave them.
std::string spacedPatterns(const std::string& pattern) {
    std::string lower, upper;
    size_t start = 0;
    while (start <= pattern.size()) {
        const size_t end = std::min(pattern.find(';', start), pattern.size());
        const std::string one = pattern.substr(start, end - start);
        if (!one.empty()) {
            std::string capitals = one;
            for (char& c : capitals)
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            lower += (lower.empty() ? "" : " ") + one;
            if (capitals != one) upper += " " + capitals;
        }
        start = end + 1;
    }
    return lower + upper;
}

std::vector<std::string> zenityArguments(const std::string& title, const std::vector<FileFilter>& filters) {
    std::vector<std::string> arguments{"--file-selection", "--title=" + title};
    for (const FileFilter& filter : filters)
        arguments.push_back("--file-filter=" + filter.description + " | " + spacedPatterns(filter.pattern));
    return arguments;
}

std::vector<std::string> kdialogArguments(const std::string& title, const std::vector<FileFilter>& filters) {
    std::string filterText;
    for (const FileFilter& filter : filters)
        filterText +=
            (filterText.empty() ? "" : "\n") + spacedPatterns(filter.pattern) + "|" + filter.description;
    return {"--title", title, "--getopenfilename", ".", filterText};
}

}  // namespace

// SDL2 has no file dialog: the desktop's dialog program asks instead. Without one, or when the user
// cancels, the answer is nothing (the caller then names the command line).
std::optional<std::string> chooseExistingFile(const std::string& title,
                                              const std::vector<FileFilter>& filters) {
    struct DialogProgram {
        const char* name;
        std::vector<std::string> (*arguments)(const std::string&, const std::vector<FileFilter>&);
    };
    for (const DialogProgram& dialog :
         {DialogProgram{"zenity", zenityArguments}, DialogProgram{"kdialog", kdialogArguments}}) {
        const std::optional<std::string> program = findProgramOnPath(dialog.name);
        if (!program) continue;
        const std::optional<ProgramOutput> output = runProgram(*program, dialog.arguments(title, filters));
        if (!output) continue;
        if (output->exitStatus != 0) return std::nullopt;  // cancelled
        std::string path = output->standardOutput;
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
            path.pop_back();
        if (path.empty() || !pathExists(path)) return std::nullopt;
        return path;
    }
    return std::nullopt;
}

// SDL2 has no dialog windows of its own; the engine draws the save/load dialog.
bool runSystemSaveDialog(SaveDialogDriver&) {
    return false;
}

}  // namespace tovrank::platform

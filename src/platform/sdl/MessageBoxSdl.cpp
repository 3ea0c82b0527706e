// Message boxes through SDL2 (works without an open window), owned by the player window when it is
// open; the open-file dialog of the desktop's own dialog program (zenity or kdialog) when one is there.
#include <SDL.h>

#include <algorithm>

#include "platform/Platform.h"
#include "platform/SaveDialog.h"
#include "platform/posix/Process.h"

namespace tovrank::platform {

namespace {

SDL_Window* ownerWindow() {
    return reinterpret_cast<SDL_Window*>(messageBoxOwner());
}

}  // namespace

bool showMessageBox(const std::string& caption, const std::string& text, MessageIcon icon) {
    Uint32 flags = icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), ownerWindow()) == 0;
}

bool askOkCancel(const std::string& caption, const std::string& text) {
    enum : int { OkButton = 1, CancelButton = 2 };
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, OkButton, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, CancelButton, "Cancel"},
    };
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = ownerWindow();
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int chosen = 0;
    return SDL_ShowMessageBox(&box, &chosen) == 0 && chosen == OkButton;
}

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

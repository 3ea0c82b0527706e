/*
 * Puts the shell's path helpers on top of the platform calls and replaces missing answers with
 * usable values, so that callers need no check of their own.
 */
#include "shell/SystemPaths.h"

#include "base/Files.h"
#include "base/Text.h"
#include "platform/Platform.h"

namespace tovrank {

std::string programFolder() {
    std::string program = platform::programFilePath();
    if (program.empty()) program = "tovrank.exe";
    return folderOf(program);
}

std::string fullPath(const std::string& path) {
    return platform::absolutePath(path).value_or(path);
}

std::string tempFolder() {
    return platform::systemTempFolder().value_or(".");
}

std::string makeSaveFolder() {
    auto base = platform::userDataFolder();
    std::string folder = base ? joinPath(*base, "TovrankRE") : "save";
    platform::createFolder(folder);
    return folder;
}

bool fileExists(const std::string& path) {
    return platform::pathExists(path);
}

bool isFolder(const std::string& path) {
    return platform::pathIsFolder(path);
}

std::optional<std::string> findFirstMatching(const std::string& folder, const std::string& ending) {
    for (const std::string& name : platform::listFolder(folder)) {
        // Letter case is ignored: with the ending ".cue", a listing of "readme.txt", "Disc.CUE"
        // gives the path of "Disc.CUE".
        if (endsWithIgnoreCase(name, ending)) return joinPath(folder, name);
    }
    return std::nullopt;
}

std::vector<std::string> listCdDrives(size_t count) {
    std::vector<std::string> roots = platform::cdDriveRoots();
    // Only ever shrinks the list; an unconditional resize would pad it with empty roots.
    if (roots.size() > count) roots.resize(count);
    return roots;
}

}  // namespace tovrank

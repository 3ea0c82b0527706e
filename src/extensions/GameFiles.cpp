/*
 * Turns the name a script gives into a path in the save or game folder. Each function first
 * reduces the name to its last part, so no folder written by the script reaches joinPath. The save
 * folder is searched first, so a saved copy hides a game file of the same name.
 */
#include "extensions/GameFiles.h"

#include "base/Files.h"
#include "base/SafeNames.h"
#include "base/Session.h"
#include "lingo/Diagnostics.h"

namespace tovrank {

std::optional<std::string> gameFileName(std::string_view name) {
    // "C:\GAMES\A.TXT" and "A.TXT" both give "A.TXT"; a name ending in a separator leaves an empty
    // part, which is refused.
    const size_t cut = name.find_last_of("/:\\");
    const std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
    if (!isSafeComponentName(last)) return std::nullopt;
    return std::string(last);
}

std::optional<std::string> checkedGameFileName(std::string_view name) {
    std::optional<std::string> fileName = gameFileName(name);
    if (!fileName && !name.empty()) lingoLog("bestandsnaam \"%s\" geweigerd", printableName(name).c_str());
    return fileName;
}

std::optional<std::string> resolveGameFile(std::string_view name) {
    const std::optional<std::string> fileName = gameFileName(name);
    if (!fileName) return std::nullopt;
    const SessionState& state = session();
    if (!state.saveFolder.empty()) {
        const std::string saved = joinPath(state.saveFolder, *fileName);
        if (resolveHostPath(saved)) return saved;
    }
    if (!state.dataFolder.empty()) {
        const std::string data = joinPath(state.dataFolder, *fileName);
        if (dataFileExists(data)) return data;
    }
    // Reached when neither folder has the file, so a returned path does not prove that the file
    // exists.
    return gameFileForWriting(*fileName);
}

std::optional<std::string> gameFileForWriting(std::string_view name) {
    const std::optional<std::string> fileName = gameFileName(name);
    if (!fileName || session().saveFolder.empty()) return std::nullopt;
    return joinPath(session().saveFolder, *fileName);
}

}  // namespace tovrank

// The files a game script may name: a bare file name looked up in the save folder, then in the game
// folder (on disk or in the pack). Whatever folders the script writes into its name are dropped, so
// scripts can read only those two folders and write only the save folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrank {

// The last part of a script's file name (after the last "/", ":" or "\"); nothing for a name that
// does not name a plain file ("", ".", "..", a device name such as CON or LPT1.TXT, a name ending in
// a dot or a space, or one holding a control byte).
std::optional<std::string> gameFileName(std::string_view name);
// gameFileName for a name a script hands to a file method: a refused name is logged (an empty one,
// which names no file at all, silently).
std::optional<std::string> checkedGameFileName(std::string_view name);
// The file in the save folder when it is there, else in the game folder when it is there on disk or
// in the pack, else the save-folder path where a new file will be made.
std::optional<std::string> resolveGameFile(std::string_view name);
// The save-folder path for writing the file; nothing without a save folder or a usable name.
std::optional<std::string> gameFileForWriting(std::string_view name);

}  // namespace tovrank

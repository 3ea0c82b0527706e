// Folder and file helpers of the shell. Failures show in the result (empty / false / fall-back
// values); none of these log.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovrank {

// Folder of the program file; the fall-back name "tovrank.exe" gives ".".
std::string programFolder();
// Absolute form of `path`, or the path unchanged when the system cannot make one.
std::string fullPath(const std::string& path);
// The system's temporary folder without trailing separator, or ".".
std::string tempFolder();
// "<user data folder>/TovrankRE", or "save" when the environment names none; created (an existing
// folder is fine).
std::string makeSaveFolder();
bool fileExists(const std::string& path);
bool isFolder(const std::string& path);
// The first entry of `folder` (in the system's listing order) whose name ends with `ending`, as a
// path in that folder.
std::optional<std::string> findFirstMatching(const std::string& folder, const std::string& ending);
// Roots of the mounted CD drives, at most `count`.
std::vector<std::string> listCdDrives(size_t count);

}  // namespace tovrank

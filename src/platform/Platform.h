// The narrow interface between the portable engine and the operating system. Each backend folder
// (posix/, win32/, sdl/, headless/) implements part of it; nothing outside src/platform/ includes a
// system or library header for these services.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tovrank::platform {

// ---- clock and sleep -------------------------------------------------------------------------
// Milliseconds since an arbitrary start, wrapping at 32 bits (the system tick count).
uint32_t tickCount();
void sleepMilliseconds(int milliseconds);

// The wall clock in the user's time zone.
struct LocalTime {
    int32_t year = 1970;
    int32_t month = 1;    // 1 ... 12
    int32_t day = 1;      // 1 ... 31
    int32_t weekday = 4;  // 0 Sunday ... 6 Saturday
    int32_t hour = 0;     // 0 ... 23
    int32_t minute = 0;
    int32_t second = 0;
};
LocalTime localTime();

// ---- standard streams ------------------------------------------------------------------------
// Unbuffered write to standard error that is safe inside a fatal-signal or exception handler.
void writeStandardErrorRaw(const char* text, size_t length);

// ---- crash report ----------------------------------------------------------------------------
// Installs the handler that logs "[crash] code %08lx" and a stack walk when the process dies.
void installCrashHandler();

// ---- command line ------------------------------------------------------------------------------
// The program's arguments after the program name, in UTF-8 (on Windows `argv` is in the ANSI code
// page, so the wide command line is read instead).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// ---- files, folders, environment -------------------------------------------------------------
// std::fopen for a UTF-8 path on every system.
std::FILE* openFile(const std::string& path, const char* mode);
// Creates `path` for writing in binary mode only when no file of that name exists yet; nothing when
// it exists or cannot be made.
std::FILE* createNewFile(const std::string& path);
// Writes an open file's buffered bytes and everything the system holds of it to the disk; false
// when some of it could not be written.
bool syncFile(std::FILE* file);
// Puts the file `from` in the place of `to` in one step, replacing an existing `to`; both lie in
// the same folder. Once it returns true the move survives a power loss.
bool replaceFile(const std::string& from, const std::string& to);
// Deletes a file (not a folder); true when it is gone.
bool removeFile(const std::string& path);
// Moves an open file to a byte offset from its start; 64-bit on every system (disc images can be
// larger than a `long` holds on Windows).
bool seekFile(std::FILE* file, uint64_t offset);
// Size in bytes of an open file, or nothing.
std::optional<uint64_t> openFileSize(std::FILE* file);
// Full path of the running program file; empty when it cannot be determined.
std::string programFilePath();
// Absolute form of `path`, or nothing when the system cannot make one.
std::optional<std::string> absolutePath(const std::string& path);
// The system's temporary folder without a trailing separator, or nothing.
std::optional<std::string> systemTempFolder();
// The per-user folder for application data (the APPDATA folder on Windows, the XDG data folder on
// other systems), or nothing when the environment does not name one.
std::optional<std::string> userDataFolder();
std::optional<std::string> environmentVariable(const char* name);
bool createFolder(const std::string& path);  // true when it exists afterwards
bool pathExists(const std::string& path);
bool pathIsFolder(const std::string& path);
// Names (not paths) of the entries of a folder, in the order the system lists them.
std::vector<std::string> listFolder(const std::string& path);
// Gives a folder a new name (or place on the same volume); the new path must not exist yet.
bool renameFolder(const std::string& from, const std::string& to);
// Removes a folder with everything in it (or a single file); links are removed, never followed.
// True when nothing is left at the path (also when nothing was there).
bool removeFolderTree(const std::string& path);
// Roots of the mounted CD-ROM file systems, in a stable order.
std::vector<std::string> cdDriveRoots();
// The separator the system's paths use.
char pathSeparator();
// Two-letter ISO 639 name of the user's interface language (e.g. "nl", "da"), or "" when the
// system names none.
std::string uiLanguageName();

// ---- user messages -----------------------------------------------------------------------------
enum class MessageIcon { Information, Warning };
// The window that owns message boxes: the main window once it exists; 0 (no owner) before it exists
// and in runs without one. It is the system's handle of the window.
uintptr_t messageBoxOwner();
// A modal message box with an OK button, owned by messageBoxOwner(). Returns false when no message
// box could be shown.
bool showMessageBox(const std::string& caption, const std::string& text, MessageIcon icon);
// A modal information box with OK and Cancel, owned by messageBoxOwner(); true only when the user
// chose OK.
bool askOkCancel(const std::string& caption, const std::string& text);
struct FileFilter {
    std::string description;
    std::string pattern;  // "*.cue;*.iso"
};
// The system's open-file dialog (the file must exist); nothing when cancelled or when the system
// has no such dialog.
std::optional<std::string> chooseExistingFile(const std::string& title,
                                              const std::vector<FileFilter>& filters);

}  // namespace tovrank::platform

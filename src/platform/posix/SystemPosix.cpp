// System services on POSIX systems: clock, sleep, streams, files and folders, mounted CD drives.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/Platform.h"
#include "platform/posix/CdMounts.h"

namespace tovrank::platform {

// Counts from a clock that setting the time does not move. The value wraps to 0 after 2^32 ms,
// about 49.7 days, so compare two ticks by unsigned subtraction.
uint32_t tickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

LocalTime localTime() {
    const time_t now = time(nullptr);
    tm parts{};
    if (!localtime_r(&now, &parts)) return {};
    // The C library counts years from 1900 and months from 0: July 2024 arrives as 124 and 6. The
    // weekday is passed on as it is, with 0 for Sunday.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

void sleepMilliseconds(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec pause{milliseconds / 1000, long(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the time that is left in its second argument, so the loop
    // sleeps just the remainder.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

void writeStandardErrorRaw(const char* text, size_t length) {
    // One write may take only part of the text, so the rest is offered again; errors other than an
    // interruption drop it silently.
    while (length > 0) {
        ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) continue;
            return;
        }
        text += written;
        length -= size_t(written);
    }
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    if (argc < 1 || !argv) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::FILE* openFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::FILE* createNewFile(const std::string& path) {
    // O_EXCL makes the open fail when the name already exists, so an existing file is never
    // truncated.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) return nullptr;
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (!file) ::close(descriptor);
    return file;
}

bool syncFile(std::FILE* file) {
    // The order matters: fflush hands the stream's buffer to the kernel, and fsync can put on disk
    // only what the kernel has.
    if (std::fflush(file) != 0) return false;
    while (::fsync(fileno(file)) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool replaceFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    // The new name lives in the folder's entries: sync the folder too, so the move is on disk. A
    // folder that cannot be synced leaves the move done all the same.
    const size_t cut = to.rfind('/');
    // "a/b" gives "a", "/b" gives "/", and a bare "b" gives the current folder.
    const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : to.substr(0, cut);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
    return true;
}

bool removeFile(const std::string& path) {
    // A file that was already absent counts as removed.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool seekFile(std::FILE* file, uint64_t offset) {
    // A larger offset would not fit off_t and could turn negative in the cast.
    if (offset > uint64_t(std::numeric_limits<off_t>::max())) return false;
    return fseeko(file, off_t(offset), SEEK_SET) == 0;
}

std::optional<uint64_t> openFileSize(std::FILE* file) {
    // Asks the descriptor, so bytes still in the stream's write buffer are not counted.
    struct stat info {};
    if (::fstat(fileno(file), &info) != 0 || info.st_size < 0) return std::nullopt;
    return uint64_t(info.st_size);
}

std::string programFilePath() {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, size_t(length));
}

std::optional<std::string> absolutePath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // realpath resolves links and dots but needs the path to exist. For one that does not, the
    // steps below only put the current folder in front: "new.txt" in "/home" gives
    // "/home/new.txt".
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        std::string result(resolved);
        std::free(resolved);
        return result;
    }
    if (path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return std::nullopt;
    return std::string(cwd) + "/" + path;
}

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, which lets the callers' fallbacks apply.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> systemTempFolder() {
    std::string folder = environmentVariable("TMPDIR").value_or("/tmp");
    // Trailing slashes go, but a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Only names the folder; it may not exist yet.
std::optional<std::string> userDataFolder() {
    if (auto xdg = environmentVariable("XDG_DATA_HOME")) return xdg;
    if (auto home = environmentVariable("HOME")) return *home + "/.local/share";
    return std::nullopt;
}

bool pathExists(const std::string& path) {
    // stat follows links, so a link whose target is gone counts as absent.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool pathIsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool createFolder(const std::string& path) {
    if (path.empty()) return false;
    // Parents first, so that "~/.local/share/TovrankRE" works on a fresh account.
    for (size_t cut = path.find('/', 1); cut != std::string::npos; cut = path.find('/', cut + 1)) {
        std::string parent = path.substr(0, cut);
        // A failure here is not reported: if a parent is missing, the last mkdir fails as well and
        // decides the result.
        if (!pathIsFolder(parent)) ::mkdir(parent.c_str(), 0755);
    }
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    // A folder that already exists is a success, while a file of that name is not.
    return pathIsFolder(path);
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    DIR* folder = opendir(path.c_str());
    // A folder that cannot be opened gives the same empty list as an empty one.
    if (!folder) return names;
    while (dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    closedir(folder);
    return names;
}

bool renameFolder(const std::string& from, const std::string& to) {
    // rename() would also replace an empty folder at `to`; the promise is that nothing is there.
    struct stat info {};
    // lstat does not follow links, so even a dangling link at the target counts as taken.
    if (::lstat(to.c_str(), &info) == 0) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFolderTree(const std::string& path) {
    struct stat info {};
    if (path.empty()) return false;
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    // lstat reports a link to a folder as a link, so the link itself is removed and the folder it
    // points to is left alone.
    if (!S_ISDIR(info.st_mode)) return ::unlink(path.c_str()) == 0;
    // The names are read first: removing entries while readdir walks the folder may skip some.
    for (const std::string& name : listFolder(path))
        removeFolderTree(path + "/" + name);
    // Failures on single entries need no tracking: rmdir refuses a folder that still holds
    // something, so one that stays behind makes the result false at each level above.
    return ::rmdir(path.c_str()) == 0;
}

namespace {
// /proc/mounts escapes blanks and a few other bytes as three octal digits.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash. In "\040" the value runs 0, 4, 32, a blank;
        // if one of the three is not an octal digit, the backslash is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            int value = 0;
            bool octal = true;
            for (size_t k = 1; k <= 3; ++k) {
                char c = field[i + k];
                if (c < '0' || c > '7') octal = false;
                value = value * 8 + (c - '0');
            }
            if (octal) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}
}  // namespace

std::vector<CdMount> cdMounts() {
    std::vector<CdMount> found;
    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        // The line is split at blanks while the fields are still escaped. Unescaping comes after,
        // so a mount point with a blank in its name stays in one piece.
        if (!(fields >> device >> mountPoint >> type)) continue;
        if (type == "iso9660" || type == "udf")
            found.push_back({unescapeMountField(device), unescapeMountField(mountPoint)});
    }
    return found;
}

std::vector<std::string> cdDriveRoots() {
    std::vector<std::string> roots;
    for (const CdMount& mount : cdMounts())
        roots.push_back(mount.mountPoint);
    return roots;
}

char pathSeparator() {
    return '/';
}

// The locale variables name the language as "ll_CC.encoding@modifier"; LANGUAGE may list several
// separated by ':'. "C" and "POSIX" name no language.
std::string uiLanguageName() {
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        const std::string setting(value);
        // Cuts at the first separator: "nl_BE.UTF-8" and "nl:en" both give "nl".
        const size_t end = setting.find_first_of("_.@:-");
        std::string name = setting.substr(0, end);
        // "C.UTF-8" is cut to "C" and passed over, so the next variable gets its turn.
        if (name == "C" || name == "POSIX" || name.empty()) continue;
        return name;
    }
    return "";
}

}  // namespace tovrank::platform

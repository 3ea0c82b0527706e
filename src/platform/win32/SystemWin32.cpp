// System services on Windows: clock, sleep, streams, files and folders, CD-ROM drives. Paths are
// UTF-8 inside the engine and go to the system's wide (UTF-16) functions.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>

#include "platform/Platform.h"
#include "platform/win32/WideText.h"

namespace tovrank::platform {

// Implements the platform's system services as thin layers over Win32 and the C runtime. Names are
// widened on the way in and narrowed on the way out, each with one call to measure and one to
// convert. Calls that return text of unknown length share growingBuffer, and deleting a folder
// recurses through removeTree. Failures come back as false, null, an empty value or nullopt, with
// no further error detail. Apart from the file streams handed to the caller, no state is kept
// between calls.
std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

// Measuring first matters because the lengths differ: "é" is one UTF-16 unit but two UTF-8 bytes.
// A failed measurement gives an empty string.
std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), length, nullptr, nullptr);
    }
    return utf8;
}

namespace {

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Calls a "fill this buffer, or tell me the size you need" function until the result fits. A
// function that only reports truncation returns the buffer size: the buffer then doubles.
template <typename Fill>
std::wstring growingBuffer(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = fill(buffer.data(), DWORD(buffer.size()));
        // Zero stands for failure and for an empty value alike; callers cannot tell them apart.
        if (length == 0) return {};
        // On success the length leaves out the terminator, so it is strictly below the buffer
        // size; an equal length means truncation.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        // From 260 characters, a needed size of 300 gives max(301, 520) = 520, a needed size of
        // 1000 gives 1001, and a bare truncation report of 260 gives 520.
        buffer.resize(std::max(size_t(length) + 1, buffer.size() * 2));
    }
}

DWORD attributesOf(const std::string& path) {
    return GetFileAttributesW(widen(path).c_str());
}

// A path that is already gone counts as removed. The results for single entries are not collected:
// one that stays behind makes the final RemoveDirectoryW fail, since that only removes empty
// folders.
bool removeTree(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    // Windows refuses to delete read-only files and folders, so the attribute is cleared first.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(path.c_str()) != 0;
    // A junction or folder link is removed itself; what it points to stays.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // The names are read first, so that removing entries does not disturb the listing.
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                // Following "." would recurse without end, and ".." would climb into the parent
                // folder.
                if (std::wcscmp(entry.cFileName, L".") != 0 && std::wcscmp(entry.cFileName, L"..") != 0)
                    names.emplace_back(entry.cFileName);
            } while (FindNextFileW(search, &entry));
            FindClose(search);
        }
        for (const std::wstring& name : names)
            removeTree(path + L"\\" + name);
    }
    return RemoveDirectoryW(path.c_str()) != 0;
}

}  // namespace

uint32_t tickCount() {
    // Wraps to 0 after about 49.7 days. Unsigned differences stay right across the wrap: 5 -
    // 0xFFFFFFFB = 10.
    return GetTickCount();
}

LocalTime localTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Months count from 1 and weekdays from 0 for Sunday, as SYSTEMTIME has them.
    return {now.wYear, now.wMonth, now.wDay, now.wDayOfWeek, now.wHour, now.wMinute, now.wSecond};
}

void sleepMilliseconds(int milliseconds) {
    // A negative value would become a huge DWORD; -1 would be INFINITE and never return.
    if (milliseconds > 0) Sleep(DWORD(milliseconds));
}

// Goes straight to the system handle, past the C runtime's buffers and line-end translation.
// Errors are dropped, as there is nowhere left to report them.
void writeStandardErrorRaw(const char* text, size_t length) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // A windowed program started without a console may have no such handle.
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    while (length > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count and may write less than asked. 150000 bytes go out as
        // 65536, 65536 and 18928 when each write is complete.
        DWORD chunk = length > 0x10000 ? 0x10000 : DWORD(length);
        if (!WriteFile(error, text, chunk, &written, nullptr) || written == 0) return;
        text += written;
        length -= written;
    }
}

std::vector<std::string> commandLineArguments(int, char**) {
    // The `argv` of main is in the ANSI code page; the wide command line keeps every character.
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return arguments;
    // Entry 0 is the program's own name and is skipped.
    for (int i = 1; i < count; ++i)
        arguments.push_back(narrow(wide[i]));
    // The array and its strings are one block, released by a single call.
    LocalFree(wide);
    return arguments;
}

std::FILE* openFile(const std::string& path, const char* mode) {
    return _wfopen(widen(path).c_str(), widen(mode).c_str());
}

std::FILE* createNewFile(const std::string& path) {
    // CREATE_NEW checks for an existing file and creates the new one in a single step, so two
    // callers cannot both succeed. Share mode 0 keeps others from opening it until it is closed.
    HANDLE handle = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // On success the descriptor owns the handle, and later the stream owns the descriptor. That is
    // why the failure below closes the descriptor and not the handle as well.
    const int descriptor = _open_osfhandle(intptr_t(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (!file) _close(descriptor);
    return file;
}

bool syncFile(std::FILE* file) {
    // The order counts: fflush moves the runtime's buffer to the system, and only then can
    // FlushFileBuffers bring it to the disk.
    if (std::fflush(file) != 0) return false;
    HANDLE handle = HANDLE(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
}

bool replaceFile(const std::string& from, const std::string& to) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy.
    // Write-through delays the return until the move has reached the disk.
    return MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeFile(const std::string& path) {
    // A file that is already absent counts as success.
    return DeleteFileW(widen(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool seekFile(std::FILE* file, uint64_t offset) {
    // A larger offset would turn negative in the signed conversion.
    if (offset > uint64_t(INT64_MAX)) return false;
    return _fseeki64(file, int64_t(offset), SEEK_SET) == 0;
}

std::optional<uint64_t> openFileSize(std::FILE* file) {
    // Asks the descriptor, so the stream's position does not move; bytes still in the stream's
    // write buffer are not counted.
    int64_t size = _filelengthi64(_fileno(file));
    if (size < 0) return std::nullopt;
    return uint64_t(size);
}

std::string programFilePath() {
    // GetModuleFileNameW only reports truncation (by returning the buffer size).
    std::wstring path =
        growingBuffer([](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
    return narrow(path);
}

// Resolves against the current folder by text alone; the path need not exist.
std::optional<std::string> absolutePath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::wstring wide = widen(path);
    std::wstring full = growingBuffer([&wide](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(wide.c_str(), size, buffer, nullptr);
    });
    if (full.empty()) return std::nullopt;
    return narrow(full);
}

// A variable set to an empty value is reported like one that is not set.
std::optional<std::string> environmentVariable(const char* name) {
    std::wstring wideName = widen(name);
    std::wstring value = growingBuffer([&wideName](wchar_t* buffer, DWORD size) {
        return GetEnvironmentVariableW(wideName.c_str(), buffer, size);
    });
    if (value.empty()) return std::nullopt;
    return narrow(value);
}

// The system's answer ends in a backslash, which is cut: "C:\Temp\" becomes "C:\Temp".
std::optional<std::string> systemTempFolder() {
    std::wstring folder =
        growingBuffer([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
    if (folder.empty()) return std::nullopt;
    // Keep the separator of a drive root ("C:\").
    while (folder.size() > 3 && isSeparator(folder.back()))
        folder.pop_back();
    return narrow(folder);
}

std::optional<std::string> userDataFolder() {
    return environmentVariable("APPDATA");
}

bool pathExists(const std::string& path) {
    return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool pathIsFolder(const std::string& path) {
    DWORD attributes = attributesOf(path);
    // The invalid value has all bits set, the folder bit included, so it must be ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool createFolder(const std::string& path) {
    if (path.empty()) return false;
    std::wstring wide = widen(path);
    // Parents first, so that "%APPDATA%\TovrankRE\saves" works in one call.
    for (size_t cut = 1; cut < wide.size(); ++cut) {
        // Cuts once per run of separators: "C:\Games\saves" tries "C:" and "C:\Games". Starting at
        // 1 keeps a leading separator from giving an empty parent.
        if (!isSeparator(wide[cut]) || isSeparator(wide[cut - 1])) continue;
        std::wstring parent = wide.substr(0, cut);
        DWORD attributes = GetFileAttributesW(parent.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) CreateDirectoryW(parent.c_str(), nullptr);
    }
    if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
    // Creation also fails when the name exists; that is success for a folder but not for a file.
    return pathIsFolder(path);
}

// An empty path lists the current folder. Names come without their path and in the file system's
// order, and a folder that cannot be read looks like an empty one.
std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    std::wstring pattern = widen(path.empty() ? "." : path);
    if (!isSeparator(pattern.back())) pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) continue;
        names.push_back(narrow(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

bool renameFolder(const std::string& from, const std::string& to) {
    // Without the replace flag an existing target makes the call fail.
    return MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeFolderTree(const std::string& path) {
    std::wstring wide = widen(path);
    while (wide.size() > 3 && isSeparator(wide.back()))
        wide.pop_back();
    // An empty path is refused here, before removeTree could take it for a folder that is already
    // gone.
    if (wide.empty()) return false;
    return removeTree(wide);
}

std::vector<std::string> cdDriveRoots() {
    std::vector<std::string> roots;
    DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        // Bit 0 is drive A, so bit 3 gives "D:".
        if (!(drives & (DWORD(1) << letter))) continue;
        const wchar_t root[] = {wchar_t(L'A' + letter), L':', L'\\', L'\0'};
        // The query wants the root with its backslash, the result leaves it out. The drive type
        // does not depend on a disc being inserted.
        if (GetDriveTypeW(root) == DRIVE_CDROM) roots.push_back({char('A' + letter), ':'});
    }
    return roots;
}

char pathSeparator() {
    return '\\';
}

std::string uiLanguageName() {
    wchar_t name[16] = {};
    // The display language comes first, as a two-letter code such as "de"; the user's regional
    // locale is the fallback, and an empty string means that neither was available.
    const LCID uiLocale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (GetLocaleInfoW(uiLocale, LOCALE_SISO639LANGNAME, name, 16) > 0) return narrow(name);
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, name, 16) > 0) return narrow(name);
    return "";
}

}  // namespace tovrank::platform

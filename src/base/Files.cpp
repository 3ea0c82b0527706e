/*
 * Maps game-style names to host paths and reads and writes whole files. The game-file functions
 * (dataFileExists, readDataFile, materializeDataFile) try resolveHostPath first and turn to one
 * process-wide fallback source when the disk gives nothing usable, while readWholeFile and
 * writeWholeFile take host paths as they are. Writing goes through ReplacementFile: its
 * constructor creates a temporary file, the caller fills stream(), and commit() moves the result
 * over the target; without a commit the destructor removes it.
 */
#include "base/Files.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "base/Text.h"
#include "platform/Platform.h"

namespace tovrank {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Created on first use with three empty functions, so callers test each one before calling it.
DataFileSource& fallbackSource() {
    static DataFileSource source;
    return source;
}

std::vector<std::string_view> splitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the end so that the last component is closed like the others. Empty
    // components vanish: "a//b/" gives "a" and "b".
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The root a path starts from: "/" for absolute POSIX paths, "X:" (plus separator) for drive
// paths, empty for relative ones. `rest` receives the remainder.
std::string rootOf(std::string_view path, std::string_view& rest) {
    const char sep = platform::pathSeparator();
    // The separator joins the root only if the path has one: "C:\x" leaves "x" with a root ending
    // in the separator, "C:x" leaves "x" with the root "C:".
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        rest = path.substr(2);
        std::string root(path.substr(0, 2));
        if (!rest.empty() && isSeparator(rest[0])) root += sep;
        return root;
    }
    if (!path.empty() && isSeparator(path[0])) {
        rest = path.substr(1);
        return std::string(1, sep);
    }
    rest = path;
    return {};
}

std::string appendComponent(const std::string& base, std::string_view component) {
    // An empty base adds no separator; otherwise a relative path would become an absolute one.
    if (base.empty()) return std::string(component);
    if (isSeparator(base.back())) return base + std::string(component);
    return base + platform::pathSeparator() + std::string(component);
}

// The existing entry of `folder` whose name equals `component` without regard to case.
std::optional<std::string> findEntryIgnoringCase(const std::string& folder, std::string_view component) {
    for (const std::string& entry : platform::listFolder(folder.empty() ? "." : folder)) {
        if (equalsIgnoreCase(entry, component)) return entry;
    }
    return std::nullopt;
}

}  // namespace

std::string toHostSeparators(std::string_view name) {
    std::string host(name);
    for (char& c : host) {
        if (isSeparator(c)) c = platform::pathSeparator();
    }
    return host;
}

std::optional<std::string> resolveHostPath(std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::string direct = toHostSeparators(name);
    // The name as written wins, so folders are listed only when its case does not match the disk.
    if (platform::pathExists(direct)) return direct;

    std::string_view rest;
    std::string current = rootOf(name, rest);
    for (std::string_view component : splitComponents(rest)) {
        if (component == ".") continue;
        std::string candidate = appendComponent(current, component);
        // ".." is appended without a lookup. For other components an exact match is preferred, and
        // the folder is searched only when there is none.
        if (component == ".." || platform::pathExists(candidate)) {
            current = std::move(candidate);
            continue;
        }
        auto entry = findEntryIgnoringCase(current, component);
        if (!entry) return std::nullopt;
        current = appendComponent(current, *entry);
    }
    if (current.empty()) return std::nullopt;
    return current;
}

std::string hostPathForWriting(std::string_view name) {
    // An existing "Save.dat" is reused when the name asks for "SAVE.DAT", instead of a second file
    // appearing beside it on a case-sensitive disk.
    if (auto existing = resolveHostPath(name)) return *existing;
    std::string folder = folderOf(name);
    std::string file = fileNameOf(name);
    bool hasFolder = name.find_first_of("/\\") != std::string_view::npos;
    if (!hasFolder) return file;
    auto resolvedFolder = resolveHostPath(folder);
    return appendComponent(resolvedFolder ? *resolvedFolder : toHostSeparators(folder), file);
}

std::string folderOf(std::string_view path) {
    size_t cut = path.find_last_of("/\\");
    if (cut == std::string_view::npos) return ".";
    // A separator at the very start is the root itself and is kept: "/a" gives "/", not an empty
    // folder.
    if (cut == 0) return std::string(path.substr(0, 1));
    return std::string(path.substr(0, cut));
}

std::string fileNameOf(std::string_view path) {
    size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string joinPath(std::string_view folder, std::string_view name) {
    return appendComponent(std::string(folder), name);
}

FileHandle openFileHandle(const std::string& hostPath, const char* mode) {
    return FileHandle(platform::openFile(hostPath, mode));
}

bool closeFileHandle(FileHandle file) {
    // release() gives up ownership before the close, so the deleter cannot close the same file
    // again. A null handle counts as failure.
    return file && std::fclose(file.release()) == 0;
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& hostPath) {
    const FileHandle file = openFileHandle(hostPath, "rb");
    // Some systems let a folder be opened for reading, so an open handle alone does not prove that
    // this is a file.
    if (!file || platform::pathIsFolder(hostPath)) return std::nullopt;
    std::vector<uint8_t> data;
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0)
        data.insert(data.end(), block, block + got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and a partly
    // read file is not returned.
    if (std::ferror(file.get())) return std::nullopt;
    return data;
}

ReplacementFile::ReplacementFile(std::string hostPath) : hostPath_(std::move(hostPath)) {
    if (platform::pathIsFolder(hostPath_)) return;
    // A temporary name that no other file has: one left by an earlier crash is passed over.
    constexpr int maxAttempts = 100;
    for (int attempt = 0; attempt < maxAttempts && !stream_; ++attempt) {
        temporaryPath_ = hostPath_ + "." + std::to_string(attempt) + ".tmp";
        stream_.reset(platform::createNewFile(temporaryPath_));
        // When the name is still free although creation failed, the cause is not a clash, and
        // trying further numbers would not help.
        if (!stream_ && !platform::pathExists(temporaryPath_)) break;  // the folder refuses files
    }
}

ReplacementFile::~ReplacementFile() {
    discard();
}

bool ReplacementFile::commit() {
    if (!stream_) return false;
    const bool written = !std::ferror(stream_.get()) && platform::syncFile(stream_.get());
    // Closed even after a failed write, and before the move or removal, since Windows may refuse
    // either on an open file. Moving the handle out also leaves stream_ null, so the destructor's
    // discard() does not touch the path again.
    const bool closed = closeFileHandle(std::move(stream_));
    if (written && closed && platform::replaceFile(temporaryPath_, hostPath_)) return true;
    platform::removeFile(temporaryPath_);
    return false;
}

void ReplacementFile::discard() {
    if (!stream_) return;
    stream_.reset();
    platform::removeFile(temporaryPath_);
}

bool writeWholeFile(const std::string& hostPath, const void* data, size_t size) {
    ReplacementFile file(hostPath);
    if (!file.stream()) return false;
    // A short write just returns; the destructor then drops the temporary file and the target
    // stays untouched. Empty content skips fwrite, so data may be null when size is 0.
    if (size > 0 && std::fwrite(data, 1, size, file.stream()) != size) return false;
    return file.commit();
}

void setDataFileFallback(DataFileSource source) {
    fallbackSource() = std::move(source);
}

bool dataFileExists(std::string_view name) {
    if (auto path = resolveHostPath(name); path && !platform::pathIsFolder(*path)) return true;
    auto& fallback = fallbackSource();
    return fallback.exists && fallback.exists(name);
}

std::optional<std::vector<uint8_t>> readDataFile(std::string_view name) {
    if (auto path = resolveHostPath(name)) {
        // A path that resolves but cannot be read, such as a folder, still falls through to the
        // fallback source.
        if (auto data = readWholeFile(*path)) return data;
    }
    auto& fallback = fallbackSource();
    if (fallback.read) return fallback.read(name);
    return std::nullopt;
}

std::string materializeDataFile(std::string_view name) {
    if (auto path = resolveHostPath(name); path && !platform::pathIsFolder(*path)) return std::string(name);
    auto& fallback = fallbackSource();
    if (fallback.materialize) {
        // Without a copy the name itself is returned, so callers get a path even for a file that
        // exists nowhere and notice it when opening.
        if (auto copy = fallback.materialize(name)) return *copy;
    }
    return std::string(name);
}

}  // namespace tovrank

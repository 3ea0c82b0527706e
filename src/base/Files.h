// File access for the whole engine. Game scripts and data name files Windows-style ("\" or "/",
// any letter case); resolveHostPath maps such a name to an existing host path. Game files are read
// from disk first, then from the fallback source (the pack carried on the program file).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrank {

// The name with every "\" and "/" turned into the host's separator.
std::string toHostSeparators(std::string_view name);
// An existing host path for `name`, matching each component without regard to case where the
// file system is case-sensitive; nothing when some component does not exist.
std::optional<std::string> resolveHostPath(std::string_view name);
// A host path for creating `name`: its folder resolved as above (kept as written when missing),
// the last component as given unless a file of that name in another case already exists.
std::string hostPathForWriting(std::string_view name);
// Folder part of a path (up to its last separator of either kind), or "." when there is none.
std::string folderOf(std::string_view path);
// Last component of a path.
std::string fileNameOf(std::string_view path);
std::string joinPath(std::string_view folder, std::string_view name);

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& hostPath);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
// The owner of an open file: closes it when dropped. An owner of a written file, whose close result
// matters, closes it with closeFileHandle().
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;
// The host file opened in fopen's `mode`; null when it cannot be opened.
FileHandle openFileHandle(const std::string& hostPath, const char* mode);
// Closes the file now; true when everything written to it reached the file.
bool closeFileHandle(FileHandle file);

// A file written under a temporary name in the folder of `hostPath` and moved over it only when
// complete and on disk, so that a failure part-way (a full disk, a crash) leaves the old file as it
// was. Dropped without commit(), the temporary file is removed.
class ReplacementFile {
  public:
    explicit ReplacementFile(std::string hostPath);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Where to write; nothing when the temporary file could not be made.
    std::FILE* stream() const { return stream_.get(); }
    // Syncs the bytes written and moves them over the file. False, with the old file intact and the
    // temporary file gone, when any write failed or the move could not be made.
    bool commit();

  private:
    void discard();

    std::string hostPath_;
    std::string temporaryPath_;
    FileHandle stream_;
};

// Writes a whole file through a ReplacementFile; true when the file holds the bytes.
bool writeWholeFile(const std::string& hostPath, const void* data, size_t size);

// A second source of game files, consulted when a name is not on disk.
struct DataFileSource {
    std::function<bool(std::string_view name)> exists;
    std::function<std::optional<std::vector<uint8_t>>(std::string_view name)> read;
    // A disk copy of the file for code that opens files by path; nothing when it cannot be made.
    std::function<std::optional<std::string>(std::string_view name)> materialize;
};
void setDataFileFallback(DataFileSource source);
bool dataFileExists(std::string_view name);
std::optional<std::vector<uint8_t>> readDataFile(std::string_view name);
// A path under which `name` can be opened: the name itself when the file is on disk or has no
// disk copy from the fallback source, else the copy's path.
std::string materializeDataFile(std::string_view name);

}  // namespace tovrank

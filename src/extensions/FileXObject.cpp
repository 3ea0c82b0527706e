// The file module (FILEIO): reads game files and writes files in the save folder, byte for byte.
#include <array>

#include "base/Files.h"
#include "base/Text.h"
#include "extensions/GameFiles.h"
#include "extensions/XObjects.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/ValueOps.h"
#include "platform/Platform.h"

namespace tovrank {

namespace {

// The result of mnew for a file that cannot be opened (the Macintosh "file not found" code).
constexpr int32_t fileNotFound = -43;
constexpr size_t firstLineCapacity = 256;

std::unique_ptr<OpenFile> openForReading(const std::string& name) {
    const std::optional<std::string> path = resolveGameFile(name);
    if (!path) return nullptr;
    std::optional<std::vector<uint8_t>> bytes = readDataFile(*path);
    if (!bytes) return nullptr;
    auto file = std::make_unique<OpenFile>();
    file->bytes = std::move(*bytes);
    return file;
}

// Writes always land in the save folder. Appending to a file that so far exists only in the game
// folder starts the save-folder copy from its contents. A file written anew replaces the old one
// only when it is closed complete.
std::unique_ptr<OpenFile> openForWriting(const std::string& name, bool append) {
    const std::optional<std::string> target = gameFileForWriting(name);
    if (!target) return nullptr;
    const std::string hostPath = hostPathForWriting(*target);
    auto file = std::make_unique<OpenFile>();
    if (!append) {
        file->replacement = std::make_unique<ReplacementFile>(hostPath);
        file->output = file->replacement->stream();
        return file->output ? std::move(file) : nullptr;
    }
    if (!resolveHostPath(*target)) {
        const std::optional<std::string> source = resolveGameFile(name);
        const std::optional<std::vector<uint8_t>> existing = source ? readDataFile(*source) : std::nullopt;
        if (existing && !writeWholeFile(hostPath, existing->data(), existing->size())) return nullptr;
    }
    file->output = platform::openFile(hostPath, "ab");
    return file->output ? std::move(file) : nullptr;
}

// (mode, file)
LingoValue fileNew(XObjectInstance&, std::span<const LingoValue> arguments) {
    const std::string mode = plainText(argumentAt(arguments, 0));
    const std::optional<std::string> name = checkedGameFileName(plainText(argumentAt(arguments, 1)));
    if (!name) return LingoValue::integer(fileNotFound);
    const bool write = equalsIgnoreCase(mode, "write");
    const bool append = equalsIgnoreCase(mode, "append");
    std::unique_ptr<OpenFile> file = write || append ? openForWriting(*name, append) : openForReading(*name);
    if (!file) return LingoValue::integer(fileNotFound);
    LingoValue object = newXObject(XObjectKind::FileIO, false);
    object.xobjectInstance()->file = std::move(file);
    return object;
}

// Up to and including the next carriage return; a line feed after it starts the next line.
LingoValue fileReadLine(XObjectInstance& self, std::span<const LingoValue>) {
    OpenFile& file = *self.file;
    std::string line;
    line.reserve(firstLineCapacity);
    while (file.position < file.bytes.size()) {
        const char c = char(file.bytes[file.position++]);
        line += c;
        if (c == '\r') break;
    }
    return LingoValue::string(line);
}

LingoValue fileReadFile(XObjectInstance& self, std::span<const LingoValue>) {
    OpenFile& file = *self.file;
    const size_t start = std::min(file.position, file.bytes.size());
    file.position = file.bytes.size();
    return LingoValue::string(std::string_view(reinterpret_cast<const char*>(file.bytes.data()) + start,
                                               file.bytes.size() - start));
}

// 0 at the end, like a zero byte.
LingoValue fileReadChar(XObjectInstance& self, std::span<const LingoValue>) {
    OpenFile& file = *self.file;
    if (file.position >= file.bytes.size()) return LingoValue::integer(0);
    return LingoValue::integer(file.bytes[file.position++]);
}

LingoValue fileWriteString(XObjectInstance& self, std::span<const LingoValue> arguments) {
    const std::string text = plainText(argumentAt(arguments, 0));
    if (self.file->output) std::fwrite(text.data(), 1, text.size(), self.file->output);
    return LingoValue();
}

LingoValue fileWriteChar(XObjectInstance& self, std::span<const LingoValue> arguments) {
    if (self.file->output) std::fputc(toInteger(argumentAt(arguments, 0)) & 0xFF, self.file->output);
    return LingoValue();
}

constexpr std::array fileMethodList{
    XObjectMethodEntry{"mnew", fileNew},
    XObjectMethodEntry{"mReadLine", fileReadLine, true},
    XObjectMethodEntry{"mReadFile", fileReadFile, true},
    XObjectMethodEntry{"mWriteString", fileWriteString, true},
    XObjectMethodEntry{"mWriteChar", fileWriteChar, true},
    XObjectMethodEntry{"mReadChar", fileReadChar, true},
};

}  // namespace

XObjectMethodTable fileMethods() {
    return {fileMethodList.data(), fileMethodList.size()};
}

}  // namespace tovrank

/*
 * Reads game files from a table and data appended to the program file. Loading checks the trailer
 * at the very end, follows its offset back to the table and keeps the parsed entries, the base
 * folder and the open file in one process-wide record. It then registers callbacks with the file
 * helpers, so their fallback leads to the lookup here. A lookup turns a full path into a table
 * name; a read takes the stored bytes from the shared file and inflates them when needed. Until a
 * load succeeds, lookups find nothing.
 */
#include "disc/Pack.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "base/ByteReader.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/SafeNames.h"
#include "base/Text.h"
#include "disc/PackInflate.h"
#include "platform/Platform.h"

namespace tovrank {

namespace {

constexpr char packMagic[] = "QZPACK01";
constexpr uint64_t trailerSize = 16;
// 2 + 4 + 4 + 4 + 4 + 1 bytes: the 64-bit offset is stored as two 32-bit halves.
constexpr size_t entryFixedSize = 19;  // name length, offset, sizes and method around the name
constexpr size_t longestPath = 599;

// A non-empty `entries` is what marks the pack as loaded. The lock covers only seeking and
// reading; the other fields are read without it, so loading and resetting must not overlap with
// lookups on another thread.
struct ProgramPack {
    FileHandle file;
    uint64_t fileSize = 0;
    std::string baseFolder;
    std::vector<PackEntry> entries;
    std::mutex readLock;  // the file position is shared by every reader
};

ProgramPack& programPack() {
    static ProgramPack pack;
    return pack;
}

std::string withBackslashes(std::string_view path) {
    std::string text(path);
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return text;
}

// "/" becomes "\", doubled "\" collapse (a leading "\\" of a network path stays).
std::string normalisedPath(std::string_view path) {
    std::string text;
    for (char c : withBackslashes(path.substr(0, longestPath))) {
        // The size test lets the first two characters through: "\\\\srv" with extra backslashes
        // keeps two, while "C:\game\\a" becomes "C:\game\a".
        if (c == '\\' && text.size() >= 2 && text.back() == '\\') continue;
        text += c;
    }
    return text;
}

// `out` is resized before anything is read, so after a failure its contents mean nothing. A count
// of zero succeeds once the seek does.
bool readAt(FILE* file, uint64_t offset, size_t count, std::vector<uint8_t>& out) {
    out.resize(count);
    if (!platform::seekFile(file, offset)) return false;
    return count == 0 || std::fread(out.data(), 1, count, file) == count;
}

// The entries of a table (its bytes up to the trailer); a truncated entry ends it. Entries whose
// names could escape the base folder or name a device are left out: wherever a packed file is
// looked up or copied, its name stays a plain file inside that folder.
std::vector<PackEntry> parseTable(Bytes table, const std::string& programPath) {
    std::vector<PackEntry> entries;
    ByteReader reader(table, Endian::Little);
    for (int32_t remaining = reader.i32(); remaining > 0 && reader.has(2); --remaining) {
        // Only peeks at the length, so the check below covers the whole entry including these two
        // bytes: a 5-character name needs 5 + 19 = 24 bytes left.
        const size_t nameLength = reader.u16At(reader.position());
        if (!reader.has(nameLength + entryFixedSize)) break;
        reader.skip(2);
        Bytes name = reader.bytes(nameLength);
        PackEntry entry;
        entry.name.assign(name.begin(), name.end());
        const uint32_t low = reader.u32();
        entry.dataOffset = (uint64_t(reader.u32()) << 32) | low;
        entry.storedSize = reader.u32();
        entry.originalSize = reader.u32();
        entry.method = reader.u8();
        if (isSafeRelativePath(entry.name)) {
            // Lookups compare with backslashes; a pack made elsewhere may separate with "/".
            entry.name = withBackslashes(entry.name);
            entries.push_back(std::move(entry));
        } else {
            logPrintf("[disc] naam \"%s\" in %s overgeslagen\n", printableName(entry.name).c_str(),
                      programPath.c_str());
        }
    }
    return entries;
}

std::optional<std::vector<PackEntry>> readTable(FILE* file, uint64_t fileSize,
                                                const std::string& programPath) {
    // The smallest valid file holds a trailer and a table of just its 4-byte count; this also
    // keeps the subtractions below from wrapping.
    if (fileSize < trailerSize + 4) return std::nullopt;
    std::vector<uint8_t> trailer;
    if (!readAt(file, fileSize - trailerSize, trailerSize, trailer)) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(trailer.data()), 8) != packMagic) return std::nullopt;
    ByteReader trailerReader(trailer, Endian::Little);
    // The trailer is 8 bytes of magic, then the low and the high half of the table's offset.
    const uint64_t tableOffset = (uint64_t(trailerReader.u32At(12)) << 32) | trailerReader.u32At(8);
    const uint64_t tableEnd = fileSize - trailerSize;
    // The first test must come first, as the unsigned difference would wrap for an offset past the
    // end.
    if (tableOffset >= tableEnd || tableEnd - tableOffset < 4) return std::nullopt;
    std::vector<uint8_t> table;
    if (!readAt(file, tableOffset, size_t(tableEnd - tableOffset), table)) return std::nullopt;
    return parseTable(table, programPath);
}

std::optional<std::vector<uint8_t>> readEntry(const PackEntry& entry) {
    ProgramPack& pack = programPack();
    // Compares by subtraction because offset + size could overflow 64 bits. It also bounds the
    // buffer allocated for the stored bytes by the file's size.
    if (entry.dataOffset > pack.fileSize || entry.storedSize > pack.fileSize - entry.dataOffset) {
        return std::nullopt;
    }
    std::vector<uint8_t> stored;
    {
        // Seek and read stay under one lock, or another reader could move the position between
        // them. Inflating happens after it is released.
        std::lock_guard<std::mutex> lock(pack.readLock);
        if (!pack.file || !readAt(pack.file.get(), entry.dataOffset, entry.storedSize, stored))
            return std::nullopt;
    }
    // Method 0 is stored data, returned without comparing `originalSize`; every other value is
    // inflated and must give exactly that many bytes.
    if (entry.method == 0) return stored;
    InflateResult inflated = inflateRaw(stored, entry.originalSize);
    if (inflated.status != InflateStatus::Complete || inflated.bytes.size() != entry.originalSize) {
        return std::nullopt;
    }
    return std::move(inflated.bytes);
}

std::string lastNamePart(std::string_view name) {
    const size_t cut = name.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// Writes the packed file to the copy folder under its last name part; the copy's path.
std::optional<std::string> copyOutOfPack(std::string_view path) {
    auto entry = findPackEntry(path);
    if (!entry) return std::nullopt;
    auto data = readEntry(*entry);
    if (!data) return std::nullopt;
    const std::string folder = packCopyFolder();
    if (!platform::createFolder(folder)) return std::nullopt;
    // The name comes from the table, so the copy has the pack's letter case, not the caller's.
    const std::string copy = joinPath(folder, lastNamePart(entry->name));
    if (!writeWholeFile(copy, data->data(), data->size())) return std::nullopt;
    return copy;
}

void installAsFallback() {
    setDataFileFallback({[](std::string_view name) { return findPackEntry(name).has_value(); },
                         [](std::string_view name) { return readPackedFile(name); },
                         [](std::string_view name) { return copyOutOfPack(name); }});
}

}  // namespace

bool loadProgramPackFrom(const std::string& programPath, std::string_view baseFolder) {
    ProgramPack& pack = programPack();
    // A loaded pack stays until it is reset; another program path or base folder is ignored here.
    if (!pack.entries.empty()) return true;
    if (programPath.empty()) return false;
    FileHandle file = openFileHandle(programPath, "rb");
    if (!file) return false;
    auto fileSize = platform::openFileSize(file.get());
    if (!fileSize) return false;
    auto entries = readTable(file.get(), *fileSize, programPath);
    if (!entries || entries->empty()) return false;

    std::string base = withBackslashes(baseFolder);
    // Lookups expect the separator right after the base, so "C:\game\" must be kept as "C:\game".
    while (!base.empty() && base.back() == '\\')
        base.pop_back();
    // State changes only after every check has passed, so a failed load leaves the pack unloaded.
    // The file stays open for later reads.
    pack.file = std::move(file);
    pack.fileSize = *fileSize;
    pack.baseFolder = std::move(base);
    pack.entries = std::move(*entries);
    installAsFallback();
    logPrintf("[pack] %d bestanden in de exe\n", int(pack.entries.size()));
    return true;
}

bool loadProgramPack(std::string_view baseFolder) {
    if (programPackLoaded()) return true;
    return loadProgramPackFrom(platform::programFilePath(), baseFolder);
}

bool programPackLoaded() {
    return !programPack().entries.empty();
}

std::vector<PackEntry> programPackEntries() {
    return programPack().entries;
}

// Forgets the loaded pack (closing its file) and takes it out of the file helpers (resetDiscLayer).
void resetProgramPack() {
    ProgramPack& pack = programPack();
    if (pack.entries.empty()) return;
    pack.file.reset();
    pack.fileSize = 0;
    pack.baseFolder.clear();
    pack.entries.clear();
    setDataFileFallback({});
}

std::optional<PackEntry> findPackEntry(std::string_view path) {
    const ProgramPack& pack = programPack();
    if (pack.entries.empty()) return std::nullopt;
    const std::string normalised = normalisedPath(path);
    const std::string& base = pack.baseFolder;
    // With base "C:\game" (7 characters), index 7 must be a backslash: "C:/game/data/a.txt" passes
    // and leaves "data\a.txt", while "C:\game2\a.txt" is refused.
    if (normalised.size() <= base.size() || normalised[base.size()] != '\\') return std::nullopt;
    if (!equalsIgnoreCase(std::string_view(normalised).substr(0, base.size()), base)) return std::nullopt;
    const std::string_view rest = std::string_view(normalised).substr(base.size() + 1);
    for (const PackEntry& entry : pack.entries) {
        // Letter case is ignored and the first match in table order wins over later duplicates.
        if (equalsIgnoreCase(rest, entry.name)) return entry;
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> readPackedFile(std::string_view path) {
    auto entry = findPackEntry(path);
    if (!entry) return std::nullopt;
    return readEntry(*entry);
}

std::string packCopyFolder() {
    return joinPath(platform::systemTempFolder().value_or("."), "TovrankRE");
}

}  // namespace tovrank

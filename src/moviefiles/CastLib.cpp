// Cast libraries: the cast table, the member records of its CASt chunks, and member lookup.
#include <algorithm>

#include "base/Text.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr uint32_t emptySlotFlag = 0x80000000;
constexpr size_t memberNameItem = 1;
constexpr size_t fileNameItem = 3;

// The one shared loader slot, returned by reference so that the setter and createCastLib use the
// same variable. Being a local static, it is initialized on first use and does not depend on
// initialization order between source files.
ScriptLoader& registeredScriptLoader() {
    static ScriptLoader loader = nullptr;
    return loader;
}

// Where the parts of a CASt payload lie.
struct MemberChunkParts {
    int32_t type = MemberType::empty;
    Bytes info;
    Bytes specificData;
};

// Older layout: a 16-bit data length, a 32-bit info length, then the data area at offset 6,
// followed by the info. The data length includes the type byte and the byte after it, so a length
// of 24 gives 22 specific bytes at 8 and the info at 30.
MemberChunkParts splitOlderMemberChunk(const ByteReader& payload) {
    MemberChunkParts parts;
    const size_t dataLength = payload.u16At(0);
    const size_t infoLength = payload.u32At(2);
    parts.type = payload.u8At(6);
    // The check keeps the unsigned subtraction from wrapping when the length is 0 or 1.
    if (dataLength >= 2) parts.specificData = payload.bytesAt(8, dataLength - 2);
    parts.info = payload.bytesAt(6 + dataLength, infoLength);
    return parts;
}

// Newer layout: three 32-bit fields, then the info, then the specific data, the reverse of the
// older order. An info length of 40 puts the specific data at 52.
MemberChunkParts splitNewerMemberChunk(const ByteReader& payload) {
    MemberChunkParts parts;
    parts.type = payload.i32At(0);
    const size_t infoLength = payload.u32At(4);
    const size_t specificLength = payload.u32At(8);
    parts.info = payload.bytesAt(12, infoLength);
    parts.specificData = payload.bytesAt(12 + infoLength, specificLength);
    return parts;
}

// Item `item` of the info's string list: a length byte and the characters, cut to the item.
std::optional<std::string> stringListItem(const ByteReader& info, size_t item) {
    const size_t list = info.u32At(0);
    const size_t count = info.u16At(list);
    if (item + 1 > count) return std::nullopt;
    // The list is a 16-bit count, count + 1 offsets, then the items, with offsets counted from the
    // start of the item area. A list at 20 with 2 items has offsets at 22, 26 and 30 and its items
    // from 34. The extra offset marks the end of the last item.
    const size_t itemArea = list + 2 + 4 * count + 4;
    const size_t start = info.u32At(list + 2 + 4 * item);
    const size_t end = info.u32At(list + 2 + 4 * (item + 1));
    // Also guarantees that end - start - 1 below cannot wrap. A zero-length item gives nothing,
    // while an item holding only a length byte gives an empty string.
    if (end <= start) return std::nullopt;
    const size_t length = std::min<size_t>(info.u8At(itemArea + start), end - start - 1);
    Bytes text = info.bytesAt(itemArea + start + 1, length);
    return std::string(text.begin(), text.end());
}

void readInfo(CastMember& member, Bytes infoBytes) {
    const ByteReader info(infoBytes);
    // The flags need 16 bytes of info; the script id and the string list need 20. Whatever is too
    // short to read leaves the member's fields as they were.
    if (info.size() > 15) member.infoFlags = info.u32At(12);
    if (info.size() <= 19) return;
    member.infoScriptId = info.i32At(16);
    // The name is item 1 (a list of at least two items), the linked file name item 3.
    if (auto name = stringListItem(info, memberNameItem)) member.name = std::move(*name);
    member.fileName = stringListItem(info, fileNameItem);
}

// Needs the member's type and specific data to be set already. Bitmaps are not handled here, as
// their header is read when decodeBitmap is first called.
void readTypeSpecificFields(CastMember& member) {
    const ByteReader data(member.specificData);
    switch (member.type) {
        case MemberType::script:
            if (data.size() > 1) member.scriptType = data.u16At(0);
            break;
        case MemberType::shape:
            if (data.size() > 16) {
                member.shapeType = data.u16At(0);
                member.rectTop = data.i16At(2);
                member.rectLeft = data.i16At(4);
                member.rectBottom = data.i16At(6);
                member.rectRight = data.i16At(8);
                member.shapeForeColor = data.u8At(12);
                member.shapeBackColor = data.u8At(13);
                member.shapeFillType = data.u8At(14);
                member.shapeLineSize = data.u8At(15);
            }
            break;
        case MemberType::filmLoop:
        case MemberType::digitalVideo:
            if (data.size() > 7) {
                member.rectTop = data.i16At(0);
                member.rectLeft = data.i16At(2);
                member.rectBottom = data.i16At(4);
                member.rectRight = data.i16At(6);
            }
            break;
        default:
            break;
    }
}

void readMember(CastMember& member, const ChunkFile& file, int chunkIndex) {
    // Kept because findMemberChunk uses this index as the owner id when it looks up the member's
    // other chunks.
    member.chunkIndex = chunkIndex;
    const ByteReader payload(chunkPayload(file, chunkIndex));
    const MemberChunkParts parts =
        file.usesOlderLayout() ? splitOlderMemberChunk(payload) : splitNewerMemberChunk(payload);
    member.type = parts.type;
    member.specificData = parts.specificData;
    readInfo(member, parts.info);
    readTypeSpecificFields(member);
}

}  // namespace

// The table is indexed by type number, so its order must match the MemberType values. Numbers
// outside 0 to 12 give "empty".
const char* memberTypeName(int32_t type) {
    static constexpr const char* names[] = {"empty",        "bitmap", "filmLoop", "field", "palette",
                                            "picture",      "sound",  "button",   "shape", "movie",
                                            "digitalVideo", "script", "richText"};
    if (type < 0 || type >= int32_t(std::size(names))) return names[0];
    return names[type];
}

// Must run before the cast libraries are created: the loader is called only from createCastLib, so
// libraries built earlier are not passed to it. A null loader turns the step off.
void setScriptLoader(ScriptLoader loader) {
    registeredScriptLoader() = loader;
}

// Always returns a library. Without a file or a cast table it has no members and the script loader
// is not called.
std::unique_ptr<CastLib> createCastLib(std::shared_ptr<ChunkFile> file, int32_t firstMember,
                                       int32_t libNumber, uint32_t castTableId) {
    auto castLib = std::make_unique<CastLib>();
    castLib->firstMember = firstMember;
    castLib->libNumber = libNumber;
    castLib->castTableId = castTableId;
    castLib->file = std::move(file);
    if (!castLib->file) return castLib;
    // Taken from the library because the parameter was moved from just above.
    const ChunkFile& chunks = *castLib->file;

    int tableIndex = findOwnedChunk(chunks, castTableId, fourCC("CAS*"));
    // Only the movie's own cast falls back to a table found by type alone; for another id that
    // could pick up a different library's table.
    if (tableIndex < 0 && castTableId == ChunkFile::movieOwner)
        tableIndex = findChunkByType(chunks, fourCC("CAS*"));
    if (!hasChunk(chunks, tableIndex)) return castLib;

    // One slot per 32-bit entry: the member count is bounded by the table's own length.
    const ByteReader table(chunkPayload(chunks, tableIndex));
    castLib->members.resize(table.size() / 4);
    // A record listed again (never written so by the authoring tool) leaves the later slot empty:
    // otherwise every slot would decode and keep its own copy of the same bitmap or sound.
    std::vector<bool> recordUsed(size_t(chunks.chunkCount()), false);
    // Skipped entries still occupy their slot, since a member's number is firstMember plus its
    // slot. The range test must come before recordUsed is indexed.
    for (size_t slot = 0; slot < castLib->members.size(); ++slot) {
        const uint32_t chunkIndex = table.u32At(4 * slot);
        if (chunkIndex == 0 || (chunkIndex & emptySlotFlag) || chunkIndex >= uint32_t(chunks.chunkCount()) ||
            recordUsed[chunkIndex])
            continue;
        recordUsed[chunkIndex] = true;
        readMember(castLib->members[slot], chunks, int(chunkIndex));
    }

    // Runs last, so the loader sees every member already read.
    if (ScriptLoader loader = registeredScriptLoader()) loader(*castLib);
    return castLib;
}

int findMemberChunk(const ChunkFile& file, const CastMember& member, uint32_t fourCC) {
    // Index 0 never belongs to a member, because createCastLib skips table entries of 0.
    if (member.chunkIndex <= 0) return -1;
    return findOwnedChunk(file, uint32_t(member.chunkIndex), fourCC);
}

CastMember* findMemberInCast(CastLib& castLib, int32_t memberNumber) {
    // Subtracting in 64 bits keeps extreme member numbers from overflowing. With firstMember 1,
    // member 5 is slot 4.
    const int64_t slot = int64_t(memberNumber) - castLib.firstMember;
    if (slot < 0 || slot >= castLib.memberCount()) return nullptr;
    CastMember& member = castLib.members[size_t(slot)];
    return member.type == MemberType::empty ? nullptr : &member;
}

CastMember* findMember(Movie& movie, int32_t castLibNumber, int32_t memberNumber, CastLib** castLibOut) {
    if (castLibOut) *castLibOut = nullptr;
    // Library numbers below 2, including 0 and negative ones, mean the first library.
    const int32_t libNumber = castLibNumber < 2 ? 1 : castLibNumber;
    if (libNumber > movie.castLibCount()) return nullptr;
    CastLib* castLib = movie.castLibs[size_t(libNumber - 1)].get();
    if (!castLib) return nullptr;
    // Set before the member lookup, so the caller learns the library even when the member is not
    // found.
    if (castLibOut) *castLibOut = castLib;
    return findMemberInCast(*castLib, memberNumber);
}

// Here 0 searches all libraries, and a negative or too large number finds nothing. The first match
// wins, in library order and then slot order.
int32_t findMemberByName(const Movie& movie, std::string_view name, int32_t castLibNumber) {
    if (castLibNumber < 0 || castLibNumber > movie.castLibCount()) return 0;
    for (int32_t lib = 1; lib <= movie.castLibCount(); ++lib) {
        if (castLibNumber != 0 && lib != castLibNumber) continue;
        const CastLib* castLib = movie.castLibs[size_t(lib - 1)].get();
        if (!castLib) continue;
        for (size_t slot = 0; slot < castLib->members.size(); ++slot) {
            const CastMember& member = castLib->members[slot];
            if (member.type == MemberType::empty || member.name.empty()) continue;
            if (equalsIgnoreCase(member.name, name))
                return lib << 16 | ((castLib->firstMember + int32_t(slot)) & 0xFFFF);
        }
    }
    return 0;
}

}  // namespace tovrank

#include "lingo/ScriptLoader.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "lingo/Script.h"
#include "lingo/Symbols.h"
#include "lingo/Value.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

// Windows-1252 bytes for the Mac OS Roman bytes 0x80 … 0xFF.
constexpr std::array<uint8_t, 128> macRomanToWindows = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,  // 80
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,  // 90
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x3F, 0xC6, 0xD8,  // A0
    0x3F, 0xB1, 0x3F, 0x3F, 0xA5, 0xB5, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xAA, 0xBA, 0x3F, 0xE6, 0xF8,  // B0
    0xBF, 0xA1, 0xAC, 0x3F, 0x83, 0x3F, 0x3F, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,  // C0
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x3F, 0xFF, 0x9F, 0x3F, 0x80, 0x8B, 0x9B, 0x3F, 0x3F,  // D0
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,  // E0
    0x3F, 0xD2, 0xDA, 0xDB, 0xD9, 0x3F, 0x88, 0x98, 0xAF, 0x3F, 0x3F, 0x3F, 0xB8, 0x3F, 0x3F, 0x3F,  // F0
};

constexpr size_t minimumContextSize = 36;
constexpr size_t handlerRecordSize = 42;
constexpr size_t contextEntrySize = 12;

// Literal record types.
constexpr uint32_t textLiteral = 1;
constexpr uint32_t textLiteralAlt = 2;
constexpr uint32_t integerLiteral = 4;
constexpr uint32_t floatLiteral = 9;

// Event numbers of the older layout's event table, by the order of the authoring tool's event list.
constexpr std::array<std::string_view, 11> tableEventNames = {
    "mouseDown",  "mouseUp",   "keyDown",   "keyUp",      "timeout",   "idle",
    "startMovie", "stopMovie", "stepMovie", "enterFrame", "exitFrame",
};
constexpr uint16_t noHandler = 0xFFFF;
constexpr uint16_t noFactory = 0xFFFF;

bool isValidChunkReference(const ChunkFile& file, uint32_t index) {
    return (index & 0x80000000u) == 0 && index < uint32_t(file.chunkCount());
}

std::shared_ptr<std::vector<int32_t>> readNameTable(Bytes payload) {
    auto names = std::make_shared<std::vector<int32_t>>();
    const ByteReader reader(payload);
    const size_t listOffset = reader.u16At(16);
    const uint16_t count = reader.u16At(18);
    ByteReader list = reader.sub(listOffset, payload.size());
    names->reserve(count);
    for (uint16_t i = 0; i < count && list.remaining() > 0; ++i) {
        const uint8_t length = list.u8();
        const Bytes text = list.bytes(length);
        names->push_back(intern(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));
    }
    return names;
}

// The symbol of a 16-bit name index; "?" for indexes with the top bit set or outside the table.
int32_t nameSymbol(const ScriptRecord& script, uint32_t index) {
    return scriptName(script, (index & 0x8000u) ? -1 : int64_t(index));
}

// Reads one script chunk. Tables are clipped to the payload, and everything copied out of it (name
// entries, literal texts) shares a budget of the payload's size: a real script refers to distinct
// parts of its chunk, while a hostile one could make every record point at the same large area.
class ScriptChunkReader {
  public:
    ScriptChunkReader(Bytes payload, ScriptRecord& script)
        : reader_(payload), budget_(payload.size()), script_(script) {}

    const ByteReader& reader() const { return reader_; }

    // `count` 16-bit name indexes at `offset`; entries beyond the payload or the budget are left out.
    std::vector<int32_t> names(uint32_t count, uint32_t offset) {
        std::vector<int32_t> symbols;
        for (uint32_t i = 0; i < count && spend(2); ++i) {
            const size_t at = size_t(offset) + 2 * size_t(i);
            if (!reader_.hasAt(at, 2)) break;
            symbols.push_back(nameSymbol(script_, reader_.u16At(at)));
        }
        return symbols;
    }

    void readLiterals() {
        const uint16_t count = reader_.u16At(78);
        const size_t recordsOffset = reader_.u32At(80);
        const size_t dataOffset = reader_.u32At(88);
        const size_t recordSize = size_t(script_.literalRecordSize);
        const bool older = recordSize == 6;
        for (size_t i = 0; i < count; ++i) {
            const size_t record = recordsOffset + i * recordSize;
            if (!reader_.hasAt(record, recordSize)) break;
            const uint32_t type = older ? reader_.u16At(record) : reader_.u32At(record);
            const uint32_t value = reader_.u32At(record + (older ? 2 : 4));
            script_.literals.push_back(literal(type, value, dataOffset));
        }
    }

    void readHandlers() {
        const uint16_t count = reader_.u16At(72);
        const size_t recordsOffset = reader_.u32At(74);
        for (size_t i = 0; i < count; ++i) {
            const size_t record = recordsOffset + i * handlerRecordSize;
            if (!reader_.hasAt(record, handlerRecordSize)) break;
            HandlerRecord& handler = script_.handlers.emplace_back();
            handler.name = nameSymbol(script_, reader_.u16At(record));
            handler.bytecode = reader_.bytesAt(reader_.u32At(record + 8), reader_.u32At(record + 4));
            handler.args = names(reader_.u16At(record + 12), reader_.u32At(record + 14));
            handler.locals = names(reader_.u16At(record + 18), reader_.u32At(record + 20));
            handler.globals = names(reader_.u16At(record + 24), reader_.u32At(record + 26));
        }
    }

    // The event table: at the 32-bit offset at 52, one 16-bit handler index (or 0xFFFF) per event
    // number below the count at 50; the mask at 56 has bit n set for each event n handled.
    void readEventTable() {
        const uint16_t count = reader_.u16At(50);
        const size_t tableOffset = reader_.u32At(52);
        const uint32_t handledMask = reader_.u32At(56);
        for (size_t event = 0; event < count && event < tableEventNames.size(); ++event) {
            if ((handledMask & (1u << event)) == 0) continue;
            const size_t at = tableOffset + 2 * event;
            if (!reader_.hasAt(at, 2)) break;
            const uint16_t handler = reader_.u16At(at);
            if (handler == noHandler || handler >= script_.handlers.size()) continue;
            script_.eventHandlers.push_back({intern(tableEventNames[event]), handler});
        }
    }

  private:
    bool spend(size_t bytes) {
        if (bytes > budget_) return false;
        budget_ -= bytes;
        return true;
    }

    LingoValue literal(uint32_t type, uint32_t value, size_t dataOffset) {
        const size_t at = dataOffset + value;
        switch (type) {
            case textLiteral:
            case textLiteralAlt: {
                const Bytes text = reader_.bytesAt(at + 4, reader_.u32At(at));
                return LingoValue::string(spend(text.size()) ? literalTextFromMac(text) : std::string());
            }
            case integerLiteral:
                return LingoValue::integer(int32_t(value));
            case floatLiteral: {
                if (reader_.u32At(at) == 10)
                    return LingoValue::fromFloat(extendedToDouble(reader_.bytesAt(at + 4, 10)));
                const uint64_t bits = (uint64_t(reader_.u32At(at + 4)) << 32) | reader_.u32At(at + 8);
                double number;
                std::memcpy(&number, &bits, sizeof number);
                return LingoValue::fromFloat(number);
            }
            default:
                return LingoValue();
        }
    }

    ByteReader reader_;
    size_t budget_;
    ScriptRecord& script_;
};

// Older files do not record the member in the script: the member whose info names the context entry.
int32_t memberOfContextEntry(const CastLib& castLib, uint32_t entry) {
    for (size_t slot = 0; slot < castLib.members.size(); ++slot) {
        const CastMember& member = castLib.members[slot];
        if (member.type != MemberType::empty && uint32_t(member.infoScriptId) == entry + 1)
            return castLib.firstMember + int32_t(slot);
    }
    return 0;
}

void attachToMember(CastLib& castLib, ScriptRecord& script) {
    const int64_t slot = int64_t(script.memberNumber) - castLib.firstMember;
    if (slot < 0 || slot >= castLib.memberCount()) return;
    CastMember& member = castLib.members[size_t(slot)];
    if (member.type == MemberType::empty) return;
    member.script = &script;
    script.scriptType = member.type == MemberType::script ? member.scriptType : 0;
}

// The chunk's tables; the member it belongs to is left to the caller.
std::shared_ptr<ScriptRecord> readScriptTables(Bytes payload,
                                               const std::shared_ptr<std::vector<int32_t>>& names,
                                               bool older) {
    auto script = std::make_shared<ScriptRecord>();
    script->names = names;
    ScriptChunkReader chunk(payload, *script);
    const ByteReader& reader = chunk.reader();
    script->properties = chunk.names(reader.u16At(60), reader.u32At(62));
    script->globals = chunk.names(reader.u16At(66), reader.u32At(68));
    script->literalRecordSize = older ? 6 : 8;
    chunk.readLiterals();
    chunk.readHandlers();
    if (older) {
        chunk.readEventTable();
        // An old-style factory is compiled to a chunk of its own, named at 48.
        if (const uint16_t factory = reader.u16At(48); factory != noFactory)
            script->factoryName = nameSymbol(*script, factory);
    }
    return script;
}

std::shared_ptr<ScriptRecord> readScript(CastLib& castLib, Bytes payload, uint32_t entry,
                                         const std::shared_ptr<std::vector<int32_t>>& names) {
    const bool older = castLib.file->usesOlderLayout();
    auto script = readScriptTables(payload, names, older);
    script->castLib = &castLib;
    script->memberNumber = older ? memberOfContextEntry(castLib, entry) : ByteReader(payload).u16At(46);
    return script;
}

// `loaded` holds the script chunks already read for this library: each is read once, even when a
// context names it again.
void loadContext(CastLib& castLib, Bytes context, std::vector<bool>& loaded) {
    const ChunkFile& file = *castLib.file;
    const ByteReader reader(context);
    const uint32_t namesIndex = reader.u32At(32);
    if (!isValidChunkReference(file, namesIndex)) return;
    const auto names = readNameTable(chunkPayload(file, int(namesIndex)));

    const uint32_t entryCount = reader.u32At(8);
    const size_t tableOffset = reader.u16At(16);
    for (uint32_t entry = 0; entry < entryCount; ++entry) {
        const size_t at = tableOffset + size_t(entry) * contextEntrySize;
        if (!reader.hasAt(at, contextEntrySize)) break;  // the table ends with the chunk
        const uint32_t scriptIndex = reader.u32At(at + 4);
        if (!isValidChunkReference(file, scriptIndex)) continue;
        const ChunkEntry& chunk = file.chunks[scriptIndex];
        if (!chunk.present || chunk.fourCC != fourCC("Lscr") || loaded[scriptIndex]) continue;
        loaded[scriptIndex] = true;
        auto script = readScript(castLib, chunkPayload(file, int(scriptIndex)), entry, names);
        // A factory's chunk shares its member with the script it was written in; the member keeps that.
        if (script->factoryName < 0) attachToMember(castLib, *script);
        castLib.scripts.push_back(std::move(script));
    }
}

}  // namespace

std::string literalTextFromMac(Bytes bytes) {
    size_t length = bytes.size();
    while (length > 0 && bytes[length - 1] == 0)
        --length;
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        text[i] = char(byte < 0x80 ? byte : macRomanToWindows[byte - 0x80]);
    }
    return text;
}

double extendedToDouble(Bytes tenBytes) {
    const ByteReader reader(tenBytes);
    const uint16_t signAndExponent = reader.u16At(0);
    const uint64_t mantissa = (uint64_t(reader.u32At(2)) << 32) | reader.u32At(6);
    const int exponent = signAndExponent & 0x7FFF;
    if (exponent == 0 && mantissa == 0) return 0.0;
    const double magnitude = std::ldexp(double(mantissa), exponent - 16446);
    return (signAndExponent & 0x8000) ? -magnitude : magnitude;
}

std::shared_ptr<ScriptRecord> readScriptChunk(Bytes payload, Bytes nameTable, bool olderLayout) {
    return readScriptTables(payload, readNameTable(nameTable), olderLayout);
}

void loadScripts(CastLib& castLib) {
    if (!castLib.file) return;
    const ChunkFile& file = *castLib.file;
    std::vector<bool> loaded(size_t(file.chunkCount()), false);
    for (int index = 0; index < file.chunkCount(); ++index) {
        const ChunkEntry& chunk = file.chunks[size_t(index)];
        if (!chunk.present || (chunk.fourCC != fourCC("LctX") && chunk.fourCC != fourCC("Lctx"))) continue;
        // Only the context that the library's cast table owns.
        if (findOwnedChunk(file, castLib.castTableId, chunk.fourCC) != index) continue;
        const Bytes context = chunkPayload(file, index);
        if (context.size() < minimumContextSize) continue;
        loadContext(castLib, context, loaded);
    }
}

void installScriptLoader() {
    setScriptLoader(&loadScripts);
}

}  // namespace tovrank

/*
 * Checks how compiled Lingo scripts are read from a movie container and tied to cast members.
 * Small builders produce the binary chunks (config, name table, scripts and the context that lists
 * them), a ContainerBuilder wraps them, and loadScripts fills a CastLib whose records are then
 * compared field by field. The path runs from the library's key to the context, from there to the
 * name table and the script chunks, and last to the members. Both script layouts are covered,
 * chosen by the version in the config chunk, along with damaged input and real script files. The
 * closing tests check the conversion of literal text and extended floating-point numbers on their
 * own.
 */
#include "lingo/ScriptLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "ValueBuilders.h"
#include "base/Files.h"
#include "lingo/Objects.h"
#include "lingo/Runtime.h"
#include "lingo/Script.h"
#include "lingo/Symbols.h"
#include "moviefiles/Movie.h"
#include "support/ContainerBuilder.h"
#include "support/Fixtures.h"

namespace tovrank {
namespace {

using lingotest::literal;
using testing::appendBE16;
using testing::appendBE32;
using testing::ContainerBuilder;

// The config chunk carries one of these two versions, and the loader picks the script layout by
// it: 6-byte literal records for the older, 8-byte records for the newer.
constexpr uint16_t olderVersion = 0x45D;
constexpr uint16_t newerVersion = 0x4C7;
// The key for a context must carry the same owner number as the library's castTableId, or the
// context is not read.
constexpr uint32_t castOwner = 1024;

// Overwrites bytes already in the buffer, high byte first, so `at + 1` must lie inside it. Only
// the low 16 bits are kept: 0x45D is written as 04 5D.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (24 - 8 * i));
}

// Names are indexes into the name table, not symbols. An index outside the table is allowed here,
// so tests can see it become "?".
struct TestHandler {
    uint16_t name = 0;
    std::vector<uint8_t> code;
    std::vector<uint16_t> args, locals, globals;
};

// A literal record; `data` (the length word and the bytes) goes to the literal data area, and the
// record's value becomes its offset there. Without data, `value` is stored as it is.
struct TestLiteral {
    // The type decides how the value is read: 1 and 2 give text, 4 an integer held in the value
    // itself, and 9 a floating-point number from the data area. Another type, such as 7, loads as
    // void.
    uint32_t type = 0;
    uint32_t value = 0;
    std::vector<uint8_t> data;
};

// Describes one script chunk before it is turned into bytes. The layout flag decides which fields
// are written: the member number only in the newer layout, the factory name only in the older one.
struct TestScriptChunk {
    bool older = false;
    uint16_t memberNumber = 0;
    std::vector<uint16_t> properties, globals;
    std::vector<TestHandler> handlers;
    std::vector<TestLiteral> literals;
    uint16_t factoryName = 0xFFFF;  // older layout: name index of an old-style factory
};

TestScriptChunk scriptOfMember(uint16_t memberNumber, bool older = false) {
    TestScriptChunk source;
    source.memberNumber = memberNumber;
    source.older = older;
    return source;
}

// Answers where the list starts, also when it is empty, so the caller can store count and offset
// together. The list is appended before put32 writes the offset, which works because put32 takes
// the vector itself and not an address within it.
uint32_t appendNameIndexes(std::vector<uint8_t>& out, const std::vector<uint16_t>& indexes) {
    const uint32_t offset = uint32_t(out.size());
    for (uint16_t index : indexes)
        appendBE16(out, index);
    return offset;
}

// Fills a 92-byte header whose counts and offsets point at parts appended behind it. Offsets count
// from the start of the chunk, except those of literal data, which count from the start of the
// data area.
std::vector<uint8_t> buildScriptChunk(const TestScriptChunk& source) {
    std::vector<uint8_t> out(92, 0);
    if (!source.older) put16(out, 46, source.memberNumber);
    if (source.older) put16(out, 48, source.factoryName);
    put16(out, 60, uint32_t(source.properties.size()));
    put32(out, 62, appendNameIndexes(out, source.properties));
    put16(out, 66, uint32_t(source.globals.size()));
    put32(out, 68, appendNameIndexes(out, source.globals));

    const size_t handlerRecords = out.size();
    put16(out, 72, uint32_t(source.handlers.size()));
    put32(out, 74, uint32_t(handlerRecords));
    // Room for all the 42-byte records is made before any code or name list is appended, so that
    // the records stay next to each other. With one property and two globals they start at 92 + 2
    // + 4 = 98, and the second record is at 140.
    out.resize(out.size() + 42 * source.handlers.size(), 0);
    for (size_t i = 0; i < source.handlers.size(); ++i) {
        const TestHandler& handler = source.handlers[i];
        // A position is kept rather than a pointer, because the inserts below may move the
        // vector's storage.
        const size_t record = handlerRecords + 42 * i;
        put16(out, record, handler.name);
        put32(out, record + 4, uint32_t(handler.code.size()));
        put32(out, record + 8, uint32_t(out.size()));
        out.insert(out.end(), handler.code.begin(), handler.code.end());
        put16(out, record + 12, uint32_t(handler.args.size()));
        put32(out, record + 14, appendNameIndexes(out, handler.args));
        put16(out, record + 18, uint32_t(handler.locals.size()));
        put32(out, record + 20, appendNameIndexes(out, handler.locals));
        put16(out, record + 24, uint32_t(handler.globals.size()));
        put32(out, record + 26, appendNameIndexes(out, handler.globals));
    }

    // The data is gathered apart and appended after the last record; writing it straight to the
    // chunk would put it between records that have to be contiguous.
    std::vector<uint8_t> data;
    put16(out, 78, uint32_t(source.literals.size()));
    put32(out, 80, uint32_t(out.size()));
    for (const TestLiteral& literal : source.literals) {
        // For a literal with data the value is its offset in the data area. An 8-byte first entry
        // puts the second at 8, and if that one takes 10 bytes the next starts at 18. An empty
        // text still has its 4-byte length word, so it counts as having data.
        const uint32_t value = literal.data.empty() ? literal.value : uint32_t(data.size());
        data.insert(data.end(), literal.data.begin(), literal.data.end());
        // The type takes 2 bytes in the older layout and 4 in the newer. With the 4-byte value
        // this gives the record sizes 6 and 8, which slot operands in the bytecode are multiples
        // of.
        if (source.older) {
            appendBE16(out, uint16_t(literal.type));
        } else {
            appendBE32(out, literal.type);
        }
        appendBE32(out, value);
    }
    put32(out, 88, uint32_t(out.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A 20-byte header gives the offset of the first name and the number of names. Each name follows
// as a length byte and its characters, so a name can be 255 bytes long at most.
std::vector<uint8_t> buildNameTable(const std::vector<std::string>& names) {
    std::vector<uint8_t> out(20, 0);
    put16(out, 16, 20);
    put16(out, 18, uint32_t(names.size()));
    for (const std::string& name : names) {
        out.push_back(uint8_t(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    }
    return out;
}

// The 48-byte header holds the entry count at 8, the offset of the entries at 16 and the name
// table's chunk index at 32. Each entry takes 12 bytes with the script's chunk index in the
// middle, so a context with one script is 60 bytes long.
std::vector<uint8_t> buildContext(uint32_t namesChunk, const std::vector<uint32_t>& scriptChunks) {
    std::vector<uint8_t> out(48, 0);
    put32(out, 8, uint32_t(scriptChunks.size()));
    put16(out, 16, 48);
    put32(out, 32, namesChunk);
    for (uint32_t chunk : scriptChunks) {
        appendBE32(out, 0);
        appendBE32(out, chunk);
        appendBE32(out, 0);
    }
    return out;
}

std::vector<uint8_t> configWithVersion(uint16_t version) {
    std::vector<uint8_t> out(100, 0);
    put16(out, 36, version);
    return out;
}

std::vector<uint8_t> lengthPrefixed(std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out;
    appendBE32(out, uint32_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// The bits are copied out and written high word first, so the bytes come out big-endian on any
// host. For 2.5 they are 40 04 followed by six zeros, behind a length word of 8.
std::vector<uint8_t> doubleData(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::vector<uint8_t> bytes;
    appendBE32(bytes, uint32_t(bits >> 32));
    appendBE32(bytes, uint32_t(bits));
    return lengthPrefixed(bytes);
}

// A cast library over a parsed container, with `slots` member slots (all empty).
std::unique_ptr<CastLib> castOver(const ContainerBuilder& builder, int slots, int32_t firstMember = 1) {
    // Slot i stands for member firstMember + i, so with firstMember 10 the slot 4 is member 14.
    // The slots are created here because loadScripts attaches scripts to existing members; a test
    // fills in the types it needs before loading.
    auto castLib = std::make_unique<CastLib>();
    castLib->file = std::shared_ptr<ChunkFile>(parseChunkFile("test", builder.build()));
    castLib->firstMember = firstMember;
    castLib->castTableId = castOwner;
    castLib->members.resize(size_t(slots));
    return castLib;
}

std::string symbolText(int32_t symbol) {
    return std::string(symbolName(symbol));
}

class ScriptLoaderTest : public lingotest::RuntimeTest {};

TEST_F(ScriptLoaderTest, NewerLayoutScriptIsReadAndAttached) {
    TestScriptChunk source;
    source.memberNumber = 3;
    source.properties = {0};
    // Index 5 is "gName", the last of the six names. Index 99 lies outside the table and must load
    // as "?" rather than fail or drop the entry, which would shift the ones after it.
    source.globals = {5, 99};
    source.handlers = {{2, {0x41, 0x05, 0x01}, {3, 4}, {0}, {5}}, {0x8001, {0x01}, {}, {}, {}}};
    // In order: text with a Mac character, text with trailing zeros, an integer, an 8-byte double,
    // a 10-byte extended number, text of nothing but zeros, and a type that has no reading. Bad or
    // odd entries must still take up a place, since bytecode addresses literals by position.
    source.literals = {
        {1, 0, lengthPrefixed({'c', 'a', 'f', 0x8A})},
        {2, 0, lengthPrefixed({'a', 'b', 'c', 'd', 0, 0})},
        {4, 0xFFFFFFFF, {}},
        {9, 0, doubleData(2.5)},
        {9, 0, lengthPrefixed({0x40, 0x01, 0xA0, 0, 0, 0, 0, 0, 0, 0})},
        {1, 0, lengthPrefixed({0, 0, 0})},
        {7, 1234, {}},
    };
    ContainerBuilder builder;
    builder.add("VWCF", configWithVersion(newerVersion));
    const uint32_t names =
        builder.add("Lnam", buildNameTable({"alpha", "beta", "mouseUp", "x", "y", "gName"}));
    const uint32_t script = builder.add("Lscr", buildScriptChunk(source));
    const uint32_t context = builder.add("LctX", buildContext(names, {script}));
    // The key ties the context to the library's owner number and type; loading starts from it.
    builder.key(context, castOwner, "LctX");

    auto castLib = castOver(builder, 5);
    // Member 3 is slot 2, because the first member is number 1. The script type is stored on the
    // member, and the loader copies it to the record.
    castLib->members[2].type = MemberType::script;
    castLib->members[2].scriptType = 3;
    loadScripts(*castLib);

    ASSERT_EQ(castLib->scripts.size(), 1u);
    const ScriptRecord& record = *castLib->scripts[0];
    EXPECT_EQ(record.castLib, castLib.get());
    EXPECT_EQ(record.memberNumber, 3);
    EXPECT_EQ(record.scriptType, 3);
    EXPECT_EQ(record.literalRecordSize, 8);
    // The member has a plain pointer to a record that the library's script list owns, so the two
    // have to stay in the same library.
    EXPECT_EQ(castLib->members[2].script, &record);
    ASSERT_EQ(record.names->size(), 6u);
    EXPECT_EQ(symbolText((*record.names)[2]), "mouseUp");
    ASSERT_EQ(record.properties.size(), 1u);
    EXPECT_EQ(symbolText(record.properties[0]), "alpha");
    ASSERT_EQ(record.globals.size(), 2u);
    EXPECT_EQ(symbolText(record.globals[0]), "gName");
    EXPECT_EQ(symbolText(record.globals[1]), "?");

    ASSERT_EQ(record.handlers.size(), 2u);
    const HandlerRecord& mouseUp = record.handlers[0];
    EXPECT_EQ(symbolText(mouseUp.name), "mouseUp");
    EXPECT_EQ(std::vector<uint8_t>(mouseUp.bytecode.begin(), mouseUp.bytecode.end()),
              (std::vector<uint8_t>{0x41, 0x05, 0x01}));
    ASSERT_EQ(mouseUp.argCount(), 2);
    EXPECT_EQ(symbolText(mouseUp.args[0]), "x");
    EXPECT_EQ(symbolText(mouseUp.args[1]), "y");
    ASSERT_EQ(mouseUp.localCount(), 1);
    EXPECT_EQ(symbolText(mouseUp.locals[0]), "alpha");
    ASSERT_EQ(mouseUp.globalCount(), 1);
    EXPECT_EQ(symbolText(mouseUp.globals[0]), "gName");
    EXPECT_EQ(symbolText(record.handlers[1].name), "?");

    ASSERT_EQ(record.literals.size(), 7u);
    // The Mac byte 0x8A becomes the Windows byte 0xE4. In the next literal the two trailing zeros
    // are gone, and the text of three zeros further down comes out empty.
    EXPECT_EQ(std::string(record.literals[0].stringBytes()), "caf\xE4");
    EXPECT_EQ(literal(record.literals[1]), "\"abcd\"");
    EXPECT_EQ(literal(record.literals[2]), "-1");
    EXPECT_EQ(record.literals[3].kind(), ValueKind::Float);
    // Both numbers have type 9, and the length word tells them apart: 8 bytes are a double, 10
    // bytes an extended number.
    EXPECT_EQ(record.literals[3].rawFloat(), 2.5);
    EXPECT_EQ(record.literals[4].rawFloat(), 5.0);
    EXPECT_EQ(literal(record.literals[5]), "\"\"");
    EXPECT_TRUE(record.literals[6].isVoid());
}

// An older chunk does not hold its member number. The member is found the other way round, by the
// script id in its info, which counts the context's entries from 1.
TEST_F(ScriptLoaderTest, OlderLayoutFindsTheMemberByInfoScriptId) {
    TestScriptChunk source;
    source.older = true;
    source.handlers = {{0, {0x01}, {}, {}, {}}};
    source.literals = {{4, 7, {}}, {1, 0, lengthPrefixed({'h', 'i'})}};
    ContainerBuilder builder;
    builder.add("VWCF", configWithVersion(olderVersion));
    const uint32_t names = builder.add("Lnam", buildNameTable({"exitFrame"}));
    const uint32_t other = builder.add("Lscr", buildScriptChunk(scriptOfMember(0, true)));
    const uint32_t script = builder.add("Lscr", buildScriptChunk(source));
    // The second entry has its high bit set and is skipped, yet it still uses up number 2. The
    // last script therefore keeps id 3, although it is only the second one loaded.
    const uint32_t context = builder.add("LctX", buildContext(names, {other, 0x80000003u, script}));
    builder.key(context, castOwner, "LctX");

    auto castLib = castOver(builder, 6, 10);
    castLib->members[1].type = MemberType::bitmap;
    castLib->members[1].infoScriptId = 1;
    castLib->members[4].type = MemberType::bitmap;
    castLib->members[4].infoScriptId = 3;  // entry 3 of the context, whatever its slot
    castLib->members[5].infoScriptId = 3;  // empty slot: never matched
    loadScripts(*castLib);

    ASSERT_EQ(castLib->scripts.size(), 2u);
    // Script id 1 is on slot 1, which is member 10 + 1 = 11. Id 3 is on slots 4 and 5, but slot 5
    // is empty, so the script goes to member 14.
    EXPECT_EQ(castLib->scripts[0]->memberNumber, 11);
    const ScriptRecord& record = *castLib->scripts[1];
    EXPECT_EQ(record.memberNumber, 14);
    EXPECT_EQ(record.scriptType, 0);  // not a script member
    EXPECT_EQ(record.literalRecordSize, 6);
    EXPECT_EQ(castLib->members[4].script, &record);
    ASSERT_EQ(record.literals.size(), 2u);
    EXPECT_EQ(literal(record.literals[0]), "7");
    EXPECT_EQ(literal(record.literals[1]), "\"hi\"");
    EXPECT_EQ(symbolText(record.handlers[0].name), "exitFrame");
}

TEST_F(ScriptLoaderTest, OlderLayoutFactoryChunkIsNamedAndBelongsToNoMember) {
    TestScriptChunk script = scriptOfMember(0, true);
    script.handlers = {{0, {0x01}, {}, {}, {}}};
    TestScriptChunk factory = scriptOfMember(0, true);
    // A factory name index makes this chunk a factory called "makeStack". The other chunk keeps
    // the default 0xFFFF, which loads as factory name -1.
    factory.factoryName = 1;
    factory.handlers = {{2, {0x02}, {}, {}, {}}};
    ContainerBuilder builder;
    builder.add("VWCF", configWithVersion(olderVersion));
    const uint32_t names = builder.add("Lnam", buildNameTable({"startMovie", "makeStack", "mNew"}));
    const uint32_t scriptChunk = builder.add("Lscr", buildScriptChunk(script));
    const uint32_t factoryChunk = builder.add("Lscr", buildScriptChunk(factory));
    const uint32_t context = builder.add("LctX", buildContext(names, {scriptChunk, factoryChunk}));
    builder.key(context, castOwner, "LctX");

    auto castLib = castOver(builder, 2, 1);
    // The member's info names both entries: the member keeps its own script.
    castLib->members[0].type = MemberType::script;
    castLib->members[0].infoScriptId = 1;
    castLib->members[1].type = MemberType::script;
    castLib->members[1].infoScriptId = 2;
    loadScripts(*castLib);

    ASSERT_EQ(castLib->scripts.size(), 2u);
    EXPECT_EQ(castLib->scripts[0]->factoryName, -1);
    EXPECT_EQ(symbolText(castLib->scripts[1]->factoryName), "makeStack");
    EXPECT_EQ(castLib->members[0].script, castLib->scripts[0].get());
    // Info id 2 does point at the factory's entry, but a factory is reached by its name and is not
    // attached, so this member stays without a script. The record itself is still loaded with its
    // handlers.
    EXPECT_EQ(castLib->members[1].script, nullptr);
    EXPECT_EQ(symbolText(castLib->scripts[1]->handlers[0].name), "mNew");
}

// A compiled script and its name table as the authoring tool wrote them, in one older-layout cast.
std::unique_ptr<CastLib> castOfRealScript(const std::string& script, const std::string& names) {
    const std::string folder = fixturePath("real/compiled-lingo/");
    auto code = readWholeFile(folder + script + ".Lscr");
    auto nameTable = readWholeFile(folder + names + ".Lnam");
    // A missing file gives a null result instead of a half-built library, and the caller's
    // ASSERT_TRUE then reports which script it was.
    if (!code || !nameTable) return nullptr;
    ContainerBuilder builder;
    builder.add("VWCF", configWithVersion(olderVersion));
    const uint32_t namesChunk = builder.add("Lnam", *nameTable);
    const uint32_t scriptChunk = builder.add("Lscr", *code);
    builder.key(builder.add("LctX", buildContext(namesChunk, {scriptChunk})), castOwner, "LctX");
    auto castLib = castOver(builder, 1);
    loadScripts(*castLib);
    return castLib;
}

// For each script the table lists events that must reach a handler and events that must not. An
// empty name stands for no handler, so a lookup that finds too much fails as well as one that
// finds nothing.
TEST_F(ScriptLoaderTest, RealScriptsBindHandlersToEventsThroughTheirTable) {
    struct Case {
        const char* script;
        const char* names;
        // event name → the name of the handler it reaches, "" for none
        std::vector<std::pair<const char*, const char*>> events;
    };
    const Case cases[] = {
        {"go", "go", {{"exitFrame", "exitFrame"}, {"keyDown", "keyDown"}, {"mouseUp", ""}}},
        {"hilite", "hilite", {{"mouseUp", "mouseUp"}, {"exitFrame", ""}}},
        {"castnum", "castnum", {{"startMovie", "startMovie"}, {"exitFrame", ""}}},
        {"if_else", "if_else", {{"exitFrame", "exitFrame"}, {"startMovie", ""}}},
        {"factory1", "factory", {{"startMovie", ""}, {"exitFrame", ""}}},
    };
    for (const Case& c : cases) {
        // The fixture resets the runtime once per test, so the loop does it itself for each
        // script. Symbols interned for one script then cannot affect the next.
        resetLingoLayer();
        auto castLib = castOfRealScript(c.script, c.names);
        ASSERT_TRUE(castLib) << c.script;
        ASSERT_EQ(castLib->scripts.size(), 1u) << c.script;
        const ScriptRecord& record = *castLib->scripts[0];
        for (auto [event, handlerName] : c.events) {
            const HandlerRecord* handler = findHandler(&record, intern(event));
            EXPECT_EQ(handler ? symbolText(handler->name) : std::string(), handlerName)
                << c.script << " " << event;
        }
    }
}

TEST_F(ScriptLoaderTest, UnnamedHandlersAreReachedThroughTheEventTable) {
    TestScriptChunk source;
    source.older = true;
    // Handler 0 has a name, handler 1 none: the table binds mouseUp (1) to 0 and exitFrame (10) to 1.
    source.handlers = {{0, {0x01}, {}, {}, {}}, {0xFFFF, {0x03, 0x01}, {}, {}, {}}};
    // The event table is appended to a finished chunk. Nothing already in the chunk moves, so the
    // offsets that buildScriptChunk wrote stay valid.
    std::vector<uint8_t> chunk = buildScriptChunk(source);
    const uint32_t tableOffset = uint32_t(chunk.size());
    // The position in the table is the event number and the entry is a handler index, with 0xFFFF
    // for none. Eleven entries are needed to reach event 10; event 2 gets index 7, though the
    // script has only two handlers.
    for (int event = 0; event <= 10; ++event)
        appendBE16(chunk, event == 1 ? 0 : event == 10 ? 1 : event == 2 ? 7 : 0xFFFF);
    // The header takes the number of entries at 50, the table's offset at 52 and a bit mask at 56.
    // The mask has bits 1, 2 and 10 set, which is 0x406.
    put16(chunk, 50, 11);
    put32(chunk, 52, tableOffset);
    put32(chunk, 56, (1u << 1) | (1u << 10) | (1u << 2));  // event 2 names a handler that is not there

    // One older-layout cast holding the chunk as its only script.
    const auto loadChunk = [this](const std::vector<uint8_t>& bytes) {
        ContainerBuilder builder;
        builder.add("VWCF", configWithVersion(olderVersion));
        const uint32_t names = builder.add("Lnam", buildNameTable({"mouseUp"}));
        const uint32_t script = builder.add("Lscr", bytes);
        builder.key(builder.add("LctX", buildContext(names, {script})), castOwner, "LctX");
        auto castLib = castOver(builder, 1);
        loadScripts(*castLib);
        return castLib;
    };

    auto castLib = loadChunk(chunk);
    ASSERT_EQ(castLib->scripts.size(), 1u);
    const ScriptRecord& record = *castLib->scripts[0];
    EXPECT_EQ(findHandler(&record, intern("mouseUp")), &record.handlers[0]);
    // Handler 1 has no name of its own, so comparing names would miss it; entry 10 of the table
    // leads to it. An event without an entry gives null.
    EXPECT_EQ(findHandler(&record, intern("exitFrame")), &record.handlers[1]);
    EXPECT_EQ(findHandler(&record, intern("keyDown")), nullptr);
    EXPECT_EQ(findHandler(&record, intern("enterFrame")), nullptr);

    // Without the bit in the mask, the table's entry is not used.
    put32(chunk, 56, 1u << 1);
    auto maskedCast = loadChunk(chunk);
    ASSERT_EQ(maskedCast->scripts.size(), 1u);
    EXPECT_EQ(findHandler(maskedCast->scripts[0].get(), intern("exitFrame")), nullptr);
}

// Each case changes one thing from the working first case, and the member numbers of the loaded
// scripts tell which context was read. An empty list means that nothing was loaded, without an
// error.
TEST_F(ScriptLoaderTest, WhichContextsAreRead) {
    // Two contexts of the same type: the first names the script of member 1, the second that of
    // member 5; only the one that the library's first key of that type names is read.
    struct Case {
        const char* name;
        std::string contextType;
        size_t firstContextSize;  // 0: as built
        uint32_t keyOwner;
        bool keyNamesSecond;
        bool badNames;
        std::vector<int32_t> memberNumbers;
    };
    const Case cases[] = {
        {"LctX", "LctX", 0, castOwner, false, false, {1}},
        {"lower-case Lctx", "Lctx", 0, castOwner, false, false, {1}},
        {"35-byte context", "LctX", 35, castOwner, false, false, {}},
        {"36-byte context without entries", "LctX", 36, castOwner, false, false, {}},
        {"other owner", "LctX", 0, 2000, false, false, {}},
        {"key of the second context", "LctX", 0, castOwner, true, false, {5}},
        {"name table index out of range", "LctX", 0, castOwner, false, true, {}},
    };
    for (const Case& c : cases) {
        ContainerBuilder builder;
        builder.add("VWCF", configWithVersion(newerVersion));
        const uint32_t names = builder.add("Lnam", buildNameTable({"a"}));
        const uint32_t first = builder.add("Lscr", buildScriptChunk(scriptOfMember(1)));
        const uint32_t second = builder.add("Lscr", buildScriptChunk(scriptOfMember(5)));
        // Chunk index 500 does not exist in this container. Without a name table the script's name
        // indexes mean nothing, so none of the context's scripts are loaded.
        std::vector<uint8_t> firstContext = buildContext(c.badNames ? 500 : names, {first});
        // A full context here is 60 bytes. At 35 bytes the name table index, which fills bytes 32
        // to 35, lacks its last byte; at 36 it is complete, but the entries at offset 48 are cut
        // off. Neither may read past the end.
        if (c.firstContextSize) firstContext.resize(c.firstContextSize);
        const uint32_t firstIndex = builder.add(c.contextType, firstContext);
        const uint32_t secondIndex = builder.add(c.contextType, buildContext(names, {second}));
        // Both contexts are in the container, but only one gets a key, so the result depends on
        // the key and not on which context comes first.
        builder.key(c.keyNamesSecond ? secondIndex : firstIndex, c.keyOwner, c.contextType);
        auto castLib = castOver(builder, 1);
        castLib->members[0].type = MemberType::script;
        castLib->members[0].scriptType = 3;
        loadScripts(*castLib);
        std::vector<int32_t> loaded;
        for (const auto& script : castLib->scripts)
            loaded.push_back(script->memberNumber);
        EXPECT_EQ(loaded, c.memberNumbers) << c.name;
        // The library has a single slot, member 1. When the second context is read, its script
        // belongs to member 5, so it is loaded but that slot stays without a script.
        const bool attached = c.memberNumbers == std::vector<int32_t>{1};
        EXPECT_EQ(castLib->members[0].script != nullptr, attached) << c.name;
    }
}

TEST_F(ScriptLoaderTest, BadEntriesAreSkippedAndUnattachedScriptsKept) {
    ContainerBuilder builder;
    builder.add("VWCF", configWithVersion(newerVersion));
    const uint32_t names = builder.add("Lnam", buildNameTable({"a"}));
    // A chunk that exists but is of another type; the loader has to check the type before reading
    // it as a script.
    const uint32_t notAScript = builder.add("BITD", {1, 2, 3});
    const uint32_t orphan = builder.add("Lscr", buildScriptChunk(scriptOfMember(40)));
    const uint32_t emptySlot = builder.add("Lscr", buildScriptChunk(scriptOfMember(2)));
    // Six entries leave two scripts: the first is of another type, the second has its high bit
    // set, 9999 is no chunk, and the last repeats one already loaded. Loading it again would give
    // two records for one chunk.
    const uint32_t context = builder.add(
        "LctX", buildContext(names, {notAScript, 0x80000000u | orphan, 9999, orphan, emptySlot, orphan}));
    builder.key(context, castOwner, "LctX");
    auto castLib = castOver(builder, 3);
    // None of the members can take a script: member 40 lies beyond the three slots, and slot 1,
    // for member 2, is empty. The records are kept all the same, since a search of the library's
    // scripts does not go through members.
    castLib->members[0].type = MemberType::field;
    loadScripts(*castLib);
    ASSERT_EQ(castLib->scripts.size(), 2u);  // the orphan once (named twice) and the empty slot's script
    EXPECT_EQ(castLib->scripts[0]->memberNumber, 40);
    EXPECT_EQ(castLib->scripts[1]->memberNumber, 2);
    for (const CastMember& member : castLib->members)
        EXPECT_EQ(member.script, nullptr);
}

TEST_F(ScriptLoaderTest, HostileCountsStayWithinTheChunk) {
    // Counts claim far more than the chunk holds; offsets point past its end or all at one place.
    std::vector<uint8_t> chunk(200, 0);
    put16(chunk, 60, 0xFFFF);
    // The property list starts beyond the chunk, so it must come out empty whatever its count
    // says. The globals start at 0, inside the chunk, so there the count itself has to be cut
    // down.
    put32(chunk, 62, 0x7FFFFFF0);
    put16(chunk, 66, 0xFFFF);
    put32(chunk, 68, 0);
    // Two handler records fit at 100 and 142, the second ending at 184 of 200 bytes. They are real
    // records, so the large counts inside them are actually read.
    put16(chunk, 72, 2);
    put32(chunk, 74, 100);
    put16(chunk, 100 + 12, 0xFFFF);  // every handler declares 65535 arguments at offset 0
    put16(chunk, 142 + 12, 0xFFFF);
    // The code claims about four billion bytes from offset 150, where only 50 remain. Adding size
    // and offset in 32 bits would wrap around, so the check must not depend on that sum.
    put32(chunk, 100 + 4, 0xFFFFFFFF);  // bytecode beyond the chunk
    put32(chunk, 100 + 8, 150);
    put16(chunk, 78, 0xFFFF);
    put32(chunk, 80, 0);
    put32(chunk, 88, 0xFFFFFFF0);
    ContainerBuilder builder;
    builder.add("VWCF", configWithVersion(newerVersion));
    const uint32_t names = builder.add("Lnam", buildNameTable({"a"}));
    const uint32_t script = builder.add("Lscr", chunk);
    std::vector<uint8_t> context = buildContext(names, {script});
    // The claimed number of entries would be over 50 GB at 12 bytes each. The loader has to stop
    // at the end of the context, after its one real entry.
    put32(context, 8, 0xFFFFFFFF);  // entry count far beyond the table
    const uint32_t contextIndex = builder.add("LctX", context);
    builder.key(contextIndex, castOwner, "LctX");
    auto castLib = castOver(builder, 1);
    loadScripts(*castLib);
    ASSERT_EQ(castLib->scripts.size(), 1u);
    const ScriptRecord& record = *castLib->scripts[0];
    EXPECT_TRUE(record.properties.empty());
    // The globals and both argument lists start at the same place, so a limit per list would still
    // let each read 100 indexes, 300 in all. The sum is held to 100, one index for every two bytes
    // of the chunk, so that overlapping lists cannot multiply the memory used.
    size_t namesRead = record.globals.size();
    for (const HandlerRecord& handler : record.handlers) {
        namesRead += handler.args.size();
        EXPECT_LE(handler.bytecode.size(), 50u);
    }
    EXPECT_LE(namesRead, chunk.size() / 2);
    // The literal records also start at offset 0, and at 8 bytes each no more than 25 fit in 200
    // bytes.
    EXPECT_LE(record.literals.size(), chunk.size() / 8);
}

// A newer-layout CASt payload of a script member of the given script type, without info.
std::vector<uint8_t> scriptMemberChunk(uint16_t scriptType) {
    // The two lengths come before the data they describe: no info, then 2 bytes for the script
    // type, 14 bytes in all.
    std::vector<uint8_t> out;
    appendBE32(out, uint32_t(MemberType::script));
    appendBE32(out, 0);  // info length
    appendBE32(out, 2);  // type-specific data length
    appendBE16(out, scriptType);
    return out;
}

TEST_F(ScriptLoaderTest, CastLibrariesLoadTheirScriptsOnceInstalled) {
    // startMovie: gStarted = 42
    TestScriptChunk source = scriptOfMember(2);
    // The operand 42 is pushed and stored in the global whose name index is 1, "gStarted"; the
    // handler's own name is index 0. A value of 42 at the end thus shows that the loaded bytecode
    // ran with the right name table.
    source.handlers = {{0, {0x41, 42, 0x4F, 1, 0x01}, {}, {}, {}}};
    ContainerBuilder builder;
    builder.add("VWCF", configWithVersion(newerVersion));
    const uint32_t names = builder.add("Lnam", buildNameTable({"startMovie", "gStarted"}));
    const uint32_t script = builder.add("Lscr", buildScriptChunk(source));
    const uint32_t context = builder.add("LctX", buildContext(names, {script}));
    const uint32_t member = builder.add("CASt", scriptMemberChunk(ScriptRecord::movieScriptType));
    // The cast table has one chunk index per slot, and 0 marks an empty one. The member is put
    // second, which makes it number 2, the number that the script chunk carries.
    std::vector<uint8_t> table;
    appendBE32(table, 0);
    appendBE32(table, member);
    const uint32_t castTable = builder.add("CAS*", table);
    builder.key(context, castOwner, "LctX");
    builder.key(castTable, castOwner, "CAS*");
    std::shared_ptr<ChunkFile> file(parseChunkFile("movie", builder.build()));

    // createCastLib loads scripts through an installed loader only, so the same file gives a
    // library without scripts before the loader is set and one script after it.
    EXPECT_TRUE(createCastLib(file, 1, 1, castOwner)->scripts.empty());  // no loader yet
    installScriptLoader();
    Movie movie;
    movie.castLibs.push_back(createCastLib(file, 1, 1, castOwner));
    // The loader has done its work once the library exists. Taking it out again keeps it from
    // acting in later tests, and the scripts already loaded stay in the library.
    setScriptLoader(nullptr);

    const CastLib& castLib = *movie.castLibs[0];
    ASSERT_EQ(castLib.scripts.size(), 1u);
    EXPECT_EQ(castLib.members[1].script, castLib.scripts[0].get());
    EXPECT_EQ(castLib.scripts[0]->scriptType, ScriptRecord::movieScriptType);

    // callByName finds the handler through the current movie, and only because the script has the
    // movie type, which came from the member's data. The hook refers to the local movie, so it
    // must not be called after this test ends.
    engineHooks().currentMovie = [&movie]() -> const Movie* { return &movie; };
    callByName(intern("startMovie"), nullptr, 0);
    EXPECT_EQ(literal(findOrCreateGlobal(intern("gStarted"))), "42");
}

TEST(LiteralText, MacRomanBytesBecomeWindowsBytes) {
    struct Case {
        uint8_t mac, windows;
    };
    // The Windows value 0x3F is a question mark, used for Mac characters that have no place in the
    // Windows set. ASCII such as 0x41 stays as it is, and one byte in gives one byte out.
    const Case cases[] = {{0x41, 0x41}, {0x80, 0xC4}, {0x8A, 0xE4}, {0x9F, 0xFC}, {0xA5, 0x95}, {0xAD, 0x3F},
                          {0xCA, 0xA0}, {0xD2, 0x93}, {0xDB, 0x80}, {0xE4, 0x89}, {0xF0, 0x3F}, {0xFF, 0x3F}};
    for (const Case& c : cases) {
        const uint8_t bytes[] = {c.mac};
        const std::string text = literalTextFromMac(Bytes(bytes));
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(uint8_t(text[0]), c.windows) << int(c.mac);
    }
    // Only the zeros at the end are dropped; the one in the middle belongs to the text. The
    // expected string is built with a length of 3, because without it the constructor would stop
    // at that zero.
    const uint8_t inner[] = {'a', 0, 'b', 0, 0};
    EXPECT_EQ(literalTextFromMac(Bytes(inner)), std::string("a\0b", 3));
}

TEST(LiteralText, ExtendedNumbers) {
    struct Case {
        std::vector<uint8_t> bytes;
        double value;
    };
    // The first two bytes hold the sign and an exponent offset by 16383, and the mantissa follows
    // with its leading 1 written out. For 5.0 the exponent is 0x4001 - 0x3FFF = 2 and the mantissa
    // 0xA0 is 1.25, so the value is 1.25 * 4. For 0.75 they are -1 and 1.5.
    const Case cases[] = {
        {{0x40, 0x01, 0xA0, 0, 0, 0, 0, 0, 0, 0}, 5.0},
        {{0xC0, 0x01, 0xA0, 0, 0, 0, 0, 0, 0, 0}, -5.0},
        {{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1.0},
        {{0x3F, 0xFE, 0xC0, 0, 0, 0, 0, 0, 0, 0}, 0.75},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        {{0x40, 0x01}, 0.0},  // cut short: the mantissa reads 0
    };
    // Exact comparison is fine here, since each of these values can be held in a double without
    // rounding.
    for (const Case& c : cases)
        EXPECT_EQ(extendedToDouble(Bytes(c.bytes)), c.value);
}

}  // namespace
}  // namespace tovrank

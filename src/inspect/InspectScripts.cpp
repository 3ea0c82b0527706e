// `tovrank-inspect scripts FILE [MEMBER] [--json]`: every compiled script of a movie or cast file
// (or of one member), each handler with its arguments, locals, globals and disassembled bytecode.
// `tovrank-inspect scripts SCRIPT.Lscr NAMES.Lnam [--newer] [--json]` reads a lone script chunk and
// its name table as extracted from a file (older layout unless --newer).
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/Files.h"
#include "base/Text.h"
#include "inspect/InspectCommands.h"
#include "inspect/InspectMovie.h"
#include "lingo/Disassembler.h"
#include "lingo/ScriptLoader.h"
#include "lingo/Symbols.h"
#include "lingo/Value.h"
#include "lingo/ValueOps.h"

namespace tovrank::inspect {

namespace {

// Holds plain pointers and owns nothing. The movie or the lone script record must outlive the
// entries, which holds because both inspect functions call report while their owner is still in
// scope. castLibNumber stays 0 for a lone chunk.
struct ScriptEntry {
    const ScriptRecord* script = nullptr;
    int32_t castLibNumber = 0;
    const CastMember* member = nullptr;  // null for a factory's chunk or a lone chunk
};

// A factory name is tested first, so a factory's script type is never looked at. Types not listed
// are named after the member's type, or plain "script" when there is no member.
std::string scriptKind(const ScriptEntry& entry) {
    if (entry.script->factoryName >= 0)
        return "factory " + std::string(symbolName(entry.script->factoryName));
    switch (entry.script->scriptType) {
        case 1:
            return "score script";
        case ScriptRecord::movieScriptType:
            return "movie script";
        case 7:
            return "parent script";
        default:
            return entry.member ? std::string(memberTypeName(entry.member->type)) + " script" : "script";
    }
}

// Copies each symbol's text into a string of its own, in the order given.
std::vector<std::string> names(const std::vector<int32_t>& symbols) {
    std::vector<std::string> result;
    result.reserve(symbols.size());
    for (int32_t symbol : symbols)
        result.emplace_back(symbolName(symbol));
    return result;
}

// The separator goes in front of a name only once there is text before it, so two symbols a and b
// give "a, b" and an empty list gives an empty string.
std::string joined(const std::vector<int32_t>& symbols) {
    std::string text;
    for (const std::string& name : names(symbols))
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// ---- text ----

void printList(const char* title, const std::vector<int32_t>& symbols, const char* indent) {
    // An empty list prints no line at all, whereas writeNames writes an empty array for it.
    if (!symbols.empty()) std::printf("%s%s: %s\n", indent, title, joined(symbols).c_str());
}

// The plain-text counterpart of writeScript. It prints straight to standard output as it goes, so
// the order of the calls is the layout the user sees.
void printScript(const ScriptEntry& entry) {
    const ScriptRecord& script = *entry.script;
    std::printf("script (%s)", scriptKind(entry).c_str());
    if (entry.member)
        std::printf(" member %d:%d \"%s\"", entry.castLibNumber, script.memberNumber,
                    entry.member->name.c_str());
    // The layout is read from the script record: a literal record size of 6 means older, any other
    // size newer. The --newer switch is not consulted here.
    std::printf(", %s layout\n", script.literalRecordSize == 6 ? "older" : "newer");
    printList("properties", script.properties, "  ");
    printList("globals", script.globals, "  ");
    // Literals are numbered from 0, the position they have in the script's list.
    for (int32_t i = 0; i < script.literalCount(); ++i)
        std::printf("  literal %d: %s\n", i, literalText(script.literals[size_t(i)]).c_str());
    for (size_t h = 0; h < script.handlers.size(); ++h) {
        const HandlerRecord& handler = script.handlers[h];
        std::printf("  on %s", handlerTitle(script, h).c_str());
        if (!handler.args.empty()) std::printf(" %s", joined(handler.args).c_str());
        std::printf("\n");
        printList("locals", handler.locals, "    ");
        printList("globals", handler.globals, "    ");
        const DisassembledHandler code = disassembleHandler(script, handler);
        for (const DisassembledInstruction& instruction : code.instructions)
            std::printf("    %s\n", formatInstruction(instruction).c_str());
        // Shown only when the disassembler left bytes over at the end of the handler; the JSON
        // form writes the count even when it is 0.
        if (code.trailingBytes > 0) std::printf("    (%d bytes cut off)\n", code.trailingBytes);
        std::printf("  end\n");
    }
}

// ---- JSON ----

void writeNames(JsonWriter& json, const char* key, const std::vector<int32_t>& symbols) {
    json.key(key).beginArray();
    for (const std::string& name : names(symbols))
        json.value(name);
    json.endArray();
}

// Takes the index rather than the handler because handlerTitle works from the script and the
// position in it.
void writeHandler(JsonWriter& json, const ScriptRecord& script, size_t index) {
    const HandlerRecord& handler = script.handlers[index];
    json.beginObject();
    json.key("name").value(handlerTitle(script, index));
    writeNames(json, "args", handler.args);
    writeNames(json, "locals", handler.locals);
    writeNames(json, "globals", handler.globals);
    const DisassembledHandler code = disassembleHandler(script, handler);
    json.key("instructions").beginArray();
    for (const DisassembledInstruction& instruction : code.instructions) {
        json.beginObject();
        json.key("offset").value(instruction.offset);
        json.key("opcode").value(instruction.info->name);
        // The next keys are optional, so a reader of the JSON must allow for their absence:
        // "operand" appears only when the opcode takes one, "resolved" only when there is text for
        // it, and "target" only when jumpTarget is not negative. Offset 0 is thus a valid target.
        if (instruction.info->operand != OperandKind::None) json.key("operand").value(instruction.operand);
        if (!instruction.resolved.empty()) json.key("resolved").value(instruction.resolved);
        if (instruction.jumpTarget >= 0) json.key("target").value(instruction.jumpTarget);
        json.endObject();
    }
    json.endArray();
    json.key("trailingBytes").value(code.trailingBytes);
    json.endObject();
}

void writeScript(JsonWriter& json, const ScriptEntry& entry) {
    const ScriptRecord& script = *entry.script;
    json.beginObject();
    json.key("kind").value(scriptKind(entry));
    // Without a member these three keys are left out, as for factories and lone chunks; a factory
    // is identified by the "factory" key below instead.
    if (entry.member) {
        json.key("castLib").value(entry.castLibNumber);
        json.key("member").value(script.memberNumber);
        json.key("memberName").value(entry.member->name);
    }
    if (script.factoryName >= 0) json.key("factory").value(symbolName(script.factoryName));
    json.key("layout").value(script.literalRecordSize == 6 ? "older" : "newer");
    writeNames(json, "properties", script.properties);
    writeNames(json, "globals", script.globals);
    json.key("literals").beginArray();
    for (const LingoValue& literal : script.literals)
        json.value(literalText(literal));
    json.endArray();
    json.key("handlers").beginArray();
    for (size_t h = 0; h < script.handlers.size(); ++h)
        writeHandler(json, script, h);
    json.endArray();
    json.endObject();
}

// Both forms return 0, even for an empty list: text then prints nothing, while JSON still prints
// an object with an empty "scripts" array.
int report(const std::vector<ScriptEntry>& entries, bool asJson) {
    if (!asJson) {
        for (const ScriptEntry& entry : entries)
            printScript(entry);
        return 0;
    }
    JsonWriter json;
    json.beginObject();
    json.key("scripts").beginArray();
    for (const ScriptEntry& entry : entries)
        writeScript(json, entry);
    json.endArray();
    json.endObject();
    printReport(json);
    return 0;
}

// Finds the member a script belongs to, or null for a factory or a number outside the library's
// range.
const CastMember* memberOf(const CastLib& castLib, const ScriptRecord& script) {
    // Members are stored from firstMember on: with firstMember 10, member 12 is slot 2 and member
    // 5 is slot -5, which is rejected below. The 64-bit subtraction cannot overflow for 32-bit
    // numbers.
    const int64_t slot = int64_t(script.memberNumber) - castLib.firstMember;
    if (script.factoryName >= 0 || slot < 0 || slot >= castLib.memberCount()) return nullptr;
    return &castLib.members[size_t(slot)];
}

// A null memberText means the whole file. Otherwise the same loop runs with a filter on the chosen
// library and member number.
int inspectMovie(const std::string& path, const std::string* memberText, bool asJson) {
    auto movie = loadMovie(path);
    if (!movie) return fail("not a RIFX/XFIR container: " + path);
    std::optional<MemberChoice> choice;
    if (memberText) {
        choice = chooseMember(*movie, *memberText);
        if (!choice) return fail("no such member: " + *memberText);
    }
    std::vector<ScriptEntry> entries;
    for (int32_t n = 1; n <= movie->castLibCount(); ++n) {
        const CastLib* castLib = movie->castLibs[size_t(n - 1)].get();
        // A library that is not present is skipped but still uses up its number, so n stays the
        // real library number in the report. The chosen library is matched by pointer.
        if (!castLib || (choice && choice->castLib != castLib)) continue;
        for (const std::shared_ptr<ScriptRecord>& script : castLib->scripts) {
            // Matching goes by the number in the script record, so a factory carrying the chosen
            // number is listed too, although memberOf gives it no member.
            if (!script || (choice && script->memberNumber != choice->memberNumber)) continue;
            entries.push_back({script.get(), n, memberOf(*castLib, *script)});
        }
    }
    // Finding nothing is an error only when a member was asked for. A file without scripts gives
    // an empty report.
    if (choice && entries.empty()) return fail("member has no script: " + *memberText);
    return report(entries, asJson);
}

int inspectLoneChunk(const std::string& scriptPath, const std::string& namesPath, bool older, bool asJson) {
    const auto script = readWholeFile(toHostSeparators(scriptPath));
    const auto nameTable = readWholeFile(toHostSeparators(namesPath));
    // Names the file that failed: the name table if the script was read, otherwise the script,
    // which is also the one named when both failed.
    if (!script || !nameTable) return fail("cannot read " + (script ? namesPath : scriptPath));
    const auto record = readScriptChunk(Bytes(script->data(), script->size()),
                                        Bytes(nameTable->data(), nameTable->size()), older);
    // The entry only borrows the record, which lives until this call has returned. Library 0 and a
    // null member make both output forms leave out the member details.
    return report({{record.get(), 0, nullptr}}, asJson);
}

}  // namespace

int runScripts(const Arguments& arguments) {
    bool asJson = false;
    bool newer = false;
    Arguments positional;
    // Switches are accepted in any position, and whatever is not a known switch counts as
    // positional, including a mistyped one.
    for (const std::string& argument : arguments) {
        if (argument == "--json")
            asJson = true;
        else if (argument == "--newer")
            newer = true;
        else
            positional.push_back(argument);
    }
    if (positional.empty() || positional.size() > 2)
        return fail(
            "usage: tovrank-inspect scripts FILE [MEMBER] [--json] | SCRIPT.Lscr NAMES.Lnam [--newer] "
            "[--json]");
    // Installed before either branch below loads a file, so that the loader is in place when
    // scripts are read.
    installScriptLoader();
    // The ending of the second argument, in any letter case, decides the mode: "x.lnam" is a name
    // table, anything else is a member. The --newer switch matters only in this branch, where its
    // absence means the older layout.
    if (positional.size() == 2 && endsWithIgnoreCase(positional[1], ".Lnam"))
        return inspectLoneChunk(positional[0], positional[1], !newer, asJson);
    return inspectMovie(positional[0], positional.size() == 2 ? &positional[1] : nullptr, asJson);
}

}  // namespace tovrank::inspect

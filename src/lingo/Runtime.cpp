/*
 * Holds the interpreter's shared state and the engine's hook table as function-local statics,
 * built on first use, and manages the globals kept in that state. A global is found through a
 * vector indexed by symbol number, which gives its position in a deque in creation order. Creating
 * a global updates both, and a reset empties both, while clearing and dumping walk the deque
 * alone.
 */
#include "lingo/Runtime.h"

#include "base/Log.h"
#include "lingo/KnownSymbol.h"
#include "lingo/Script.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"

namespace tovrank {

EngineHooks& engineHooks() {
    static EngineHooks hooks;
    return hooks;
}

LingoRuntime& lingoRuntime() {
    static LingoRuntime runtime;
    return runtime;
}

// Empties the stack, globals, last result, flags, report flags and the diagnostic repeat table
// (resetLingoLayer).
void resetLingoRuntime() {
    LingoRuntime& rt = lingoRuntime();
    for (LingoValue& value : rt.stack)
        value = LingoValue();
    rt.stackTop = 0;
    rt.stackFloor = 0;
    rt.currentFrame = nullptr;
    rt.callDepth = 0;
    rt.traceCalls = false;
    rt.abortRequested = false;
    rt.passRequested = false;
    rt.floatPrecision = LingoRuntime::defaultFloatPrecision;
    rt.runawayBudget = LingoRuntime::defaultRunawayBudget;
    rt.runawayWork = 0;
    rt.lastResult = LingoValue();
    // Slots handed out by findGlobal and findOrCreateGlobal dangle from here on. The index must be
    // emptied too, or its old positions would point past the end of the deque.
    rt.globals.clear();
    rt.globalIndexBySymbol.clear();
    rt.reportedMissingHandlers.reset();
    rt.logRepeats.fill(LogRepeatSlot{});
}

int32_t unknownNameSymbol() {
    static KnownSymbol questionMark("?");
    return questionMark();
}

int32_t scriptName(const ScriptRecord& script, int64_t index) {
    // The script loader passes -1 for name indexes with the top bit set, which ends in "?" here.
    if (script.names && index >= 0 && uint64_t(index) < script.names->size())
        return (*script.names)[size_t(index)];
    return unknownNameSymbol();
}

// The table is searched through an index by symbol number; globals are never removed, so the first
// entry of a name is its only one.
LingoValue* findGlobal(int32_t name) {
    LingoRuntime& rt = lingoRuntime();
    if (name < 0 || size_t(name) >= rt.globalIndexBySymbol.size()) return nullptr;
    int32_t index = rt.globalIndexBySymbol[size_t(name)];
    return index < 0 ? nullptr : &rt.globals[size_t(index)].value;
}

LingoValue& findOrCreateGlobal(int32_t name) {
    if (LingoValue* slot = findGlobal(name)) return *slot;
    LingoRuntime& rt = lingoRuntime();
    rt.globals.push_back({name, LingoValue()});
    if (name >= 0) {
        // With an empty index, a first global of symbol 40 grows it to 41 entries: 0 to 39 hold -1
        // and entry 40 holds position 0.
        if (size_t(name) >= rt.globalIndexBySymbol.size())
            rt.globalIndexBySymbol.resize(size_t(name) + 1, -1);
        rt.globalIndexBySymbol[size_t(name)] = int32_t(rt.globals.size() - 1);
    }
    return rt.globals.back().value;
}

void clearGlobals() {
    const EngineHooks& hooks = engineHooks();
    for (GlobalEntry& entry : lingoRuntime().globals) {
        if (entry.value.kind() == ValueKind::XObject && hooks.isXObjectFactory(entry.value)) continue;
        // Only the value is replaced; the entry stays, so indexed positions and slots already
        // handed out remain valid.
        entry.value = LingoValue();
    }
}

void dumpGlobals(std::string& out) {
    for (const GlobalEntry& entry : lingoRuntime().globals) {
        out += symbolName(entry.symbol);
        out += " = ";
        formatValue(entry.value, out, true);
        out += '\n';
    }
}

void dumpGlobals() {
    for (const GlobalEntry& entry : lingoRuntime().globals) {
        std::string line(symbolName(entry.symbol));
        line += " = ";
        formatValue(entry.value, line, true);
        line += '\n';
        logText(line);
    }
}

}  // namespace tovrank

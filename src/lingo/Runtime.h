// The process-wide state of the Lingo runtime (value stack, call depth, globals, last result, flags,
// the diagnostic repeat table) in one record with a reset, and the table of engine operations that
// the interpreter calls. The engine fills the table at start-up; until then every operation is a
// harmless default (void, 0, nothing), so the runtime runs on its own in tests.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "lingo/Value.h"

namespace tovrank {

struct CallFrame;
struct Movie;

// Operations the interpreter needs from the engine and the extensions. Values passed in stay the
// caller's unless the comment says the operation takes them over; returned values hold one reference.
struct EngineHooks {
    // `the name` without operands (opTheBuiltin).
    std::function<LingoValue(int32_t name)> getTheProperty = [](int32_t) { return LingoValue(); };
    // Numbered properties of a group (opGetThe / opSetThe); operands in push order.
    std::function<LingoValue(int32_t group, int32_t property, const LingoValue* operands, int count)>
        getPropertyById = [](int32_t, int32_t, const LingoValue*, int) { return LingoValue(); };
    std::function<void(int32_t group, int32_t property, const LingoValue* operands, int count,
                       LingoValue value)>
        setPropertyById = [](int32_t, int32_t, const LingoValue*, int, const LingoValue&) {};
    std::function<LingoValue(int32_t name)> getMovieProperty = [](int32_t) { return LingoValue(); };
    std::function<void(int32_t name, LingoValue value)> setMovieProperty = [](int32_t, const LingoValue&) {};
    std::function<LingoValue(const LingoValue& object, int32_t name)> getObjectProperty =
        [](const LingoValue&, int32_t) { return LingoValue(); };
    std::function<void(const LingoValue& object, int32_t name, LingoValue value)> setObjectProperty =
        [](const LingoValue&, int32_t, const LingoValue&) {};
    // The text of a field member as a string value.
    std::function<LingoValue(const LingoValue& member, const LingoValue& castLib)> getFieldText =
        [](const LingoValue&, const LingoValue&) { return LingoValue(); };
    std::function<void(const LingoValue& member, const LingoValue& castLib, const LingoValue& text)>
        setFieldText = [](const LingoValue&, const LingoValue&, const LingoValue&) {};
    std::function<bool(int32_t sprite, int32_t other, bool within)> spriteIntersects =
        [](int32_t, int32_t, bool) { return false; };
    // tell: redirect property access and commands to a window's movie, and back.
    std::function<void(const LingoValue& target)> pushContext = [](const LingoValue&) {};
    std::function<void()> popContext = [] {};
    std::function<LingoValue(const LingoValue& xobject, const LingoValue* arguments, int count)>
        callXObjectMethod = [](const LingoValue&, const LingoValue*, int) { return LingoValue(); };
    // The movie whose movie scripts answer calls by name (the movie of the current context).
    std::function<const Movie*()> currentMovie = []() -> const Movie* { return nullptr; };
    // True for an XObject made by opening an XLib (a factory), which survives clearGlobals.
    std::function<bool(const LingoValue& xobject)> isXObjectFactory = [](const LingoValue&) { return false; };
};

// The engine's table; the engine assigns its operations at start-up.
EngineHooks& engineHooks();

struct GlobalEntry {
    int32_t symbol;
    LingoValue value;
};

struct LogRepeatSlot {
    uint32_t hash = 0;  // 0 = empty
    uint32_t count = 0;
};

struct LingoRuntime {
    static constexpr int32_t stackCapacity = 4096;
    static constexpr int32_t maxCallDepth = 201;
    static constexpr int32_t reportableSymbols = 4096;
    static constexpr size_t logRepeatSlots = 1024;
    // Backward jumps and handler calls a handler may make without giving the engine a turn: far
    // above what a real handler does between two polls, yet reached within about two seconds on a
    // release build by a loop whose body is a dozen instructions or a call (a bare loop: a quarter
    // of a second).
    static constexpr int64_t defaultRunawayBudget = 10'000'000;

    // The value stack shared by all running handlers; values of a handler lie above its stack base.
    std::array<LingoValue, stackCapacity> stack;
    int32_t stackTop = 0;
    // Pops never go below the innermost handler's stack base.
    int32_t stackFloor = 0;
    CallFrame* currentFrame = nullptr;
    int32_t callDepth = 0;

    bool traceCalls = false;
    // Unwind every running handler; no bytecode runs until the engine clears it after the event.
    bool abortRequested = false;
    // The running handler called `pass`; read and cleared by the engine's event dispatch.
    bool passRequested = false;

    // Decimals of floats turned into text (`the floatPrecision`); below 0, that many at most.
    static constexpr int32_t defaultFloatPrecision = 4;
    static constexpr int32_t maxFloatPrecision = 15;
    int32_t floatPrecision = defaultFloatPrecision;

    // Runaway handlers: backward jumps and calls since the engine last had a turn (an outermost
    // handler started, or a handler polled input or the clock). Past the budget every running
    // handler is aborted, as for a too deep recursion. Counted, not timed, so headless runs stay
    // deterministic; a fuzz target sets a small budget.
    int64_t runawayBudget = defaultRunawayBudget;
    int64_t runawayWork = 0;

    // The value returned by the most recently finished handler (the movie property `result`).
    LingoValue lastResult;

    // Globals in creation order; a deque keeps the value slots in place as the table grows.
    std::deque<GlobalEntry> globals;
    std::vector<int32_t> globalIndexBySymbol;  // -1 = no global of that symbol

    // "handler niet gevonden" was already reported for these symbol numbers.
    std::bitset<reportableSymbols> reportedMissingHandlers;

    std::array<LogRepeatSlot, logRepeatSlots> logRepeats{};
};

LingoRuntime& lingoRuntime();

inline bool& traceCalls() {
    return lingoRuntime().traceCalls;
}
inline bool& abortRequested() {
    return lingoRuntime().abortRequested;
}
inline bool& passRequested() {
    return lingoRuntime().passRequested;
}
inline const LingoValue& lastResult() {
    return lingoRuntime().lastResult;
}
// The engine had a turn inside a handler (a wait-loop step, an input or clock poll): a loop that
// waits for the player may run for ever, so its runaway count starts again.
inline void noteEngineTurn() {
    lingoRuntime().runawayWork = 0;
}

// ---- globals --------------------------------------------------------------------------------------
// The global's value slot, created void when absent. The slot stays valid for the rest of the run.
LingoValue& findOrCreateGlobal(int32_t name);
// The global's value slot, or nullptr when no global of that name exists.
LingoValue* findGlobal(int32_t name);
// Every global becomes void except XObject factories; the names stay.
void clearGlobals();
// One line per global in creation order: "name = literal form\n".
void dumpGlobals(std::string& out);
// The same lines written to the log.
void dumpGlobals();

}  // namespace tovrank

// The Lingo built-ins that work on values alone, registered by topic (lists, geometry, text,
// conversion); the few left here are arithmetic, random numbers and nothing().
#include "lingo/Builtins.h"

#include <cmath>

#include "base/Session.h"
#include "lingo/BuiltinsInternal.h"
#include "lingo/ValueOps.h"

namespace tovrank {

namespace {

void builtinAbs(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& value = argumentAt(args, 0);
    if (value.kind() == ValueKind::Float) {
        result = LingoValue::fromFloat(std::fabs(value.rawFloat()));
        return;
    }
    const int32_t n = toInteger(value);
    // Two's complement: the most negative integer stays itself.
    result = LingoValue::integer(n < 0 ? int32_t(0u - uint32_t(n)) : n);
}

void builtinSqrt(LingoValue& result, std::span<const LingoValue> args) {
    result = LingoValue::fromFloat(std::sqrt(toFloat(argumentAt(args, 0))));
}

void builtinRandom(LingoValue& result, std::span<const LingoValue> args) {
    result = LingoValue::integer(nextRandom(toInteger(argumentAt(args, 0))));
}

void builtinNothing(LingoValue& result, std::span<const LingoValue>) {
    result = LingoValue();
}

// In registration order.
constexpr NamedBuiltin kCoreBuiltins[] = {
    {"abs", builtinAbs},
    {"random", builtinRandom},
    {"nothing", builtinNothing},
    {"sqrt", builtinSqrt},
};

}  // namespace

void registerBuiltinTable(std::span<const NamedBuiltin> table) {
    for (const NamedBuiltin& entry : table)
        registerBuiltin(entry.name, entry.function);
}

void registerLingoBuiltins() {
    registerListBuiltins();
    registerGeometryBuiltins();
    registerTextBuiltins();
    registerConversionBuiltins();
    registerBuiltinTable(kCoreBuiltins);
}

RandomState& randomState() {
    static RandomState random;
    return random;
}

int32_t nextRandom(int32_t limit) {
    uint32_t& state = randomState().state;
    if (state == 0) state = session().headlessMode ? 0x2545F491u : (engineClock() * 0x9E3779B1u) | 1u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    if (limit <= 0) return 1;
    return int32_t(state % uint32_t(limit) + 1);
}

BuiltinHooks& builtinHooks() {
    static BuiltinHooks hooks;
    return hooks;
}

}  // namespace tovrank

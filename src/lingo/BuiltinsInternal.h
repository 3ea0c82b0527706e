// What the topic files of the Lingo built-ins share: their name tables, their registration and the
// helpers that more than one topic uses.
#pragma once

#include <span>

#include "lingo/BuiltinRegistry.h"

namespace tovrank {

struct NamedBuiltin {
    const char* name;
    NativeFunction function;
};

// Registers every name of the table, in the table's order.
void registerBuiltinTable(std::span<const NamedBuiltin> table);

// One registration per topic; registerLingoBuiltins calls them in turn.
void registerListBuiltins();
void registerGeometryBuiltins();
void registerTextBuiltins();
void registerConversionBuiltins();

// The rect moved by (dh, dv), each coordinate wrapping around in 32 bits; a point reads as a rect
// whose missing corner is 0 (offset() on a point or rect).
LingoValue offsetRect(const LingoValue& rect, const LingoValue& dhValue, const LingoValue& dvValue);

}  // namespace tovrank

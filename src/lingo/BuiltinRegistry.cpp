#include "lingo/BuiltinRegistry.h"

#include <vector>

#include "lingo/Symbols.h"

namespace tovrank {

namespace {
struct BuiltinEntry {
    int32_t symbol;
    NativeFunction function;
};

std::vector<BuiltinEntry>& registry() {
    static std::vector<BuiltinEntry> entries;
    return entries;
}
}  // namespace

int32_t registerBuiltin(std::string_view name, NativeFunction function) {
    int32_t symbol = intern(name);
    registry().push_back({symbol, function});
    return symbol;
}

NativeFunction findBuiltin(int32_t symbol) {
    for (const BuiltinEntry& entry : registry()) {
        if (entry.symbol == symbol && entry.function) return entry.function;
    }
    return nullptr;
}

// Empties the registry (resetLingoLayer).
void resetBuiltins() {
    registry().clear();
}

}  // namespace tovrank

// The process-wide symbol table: names compare without regard to ASCII case; a symbol is the number
// of its name in the table.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovrank {

int32_t intern(std::string_view name);
// The name as first interned, or "?" for numbers outside the table.
std::string_view symbolName(int32_t symbol);
// Number of interned names (for tests and diagnostics).
int32_t symbolCount();
// Bumped by every reset of the symbol table (resetLingoLayer): a symbol number kept from an older
// generation is stale.
inline uint32_t symbolTableGenerationCounter = 0;
inline uint32_t symbolTableGeneration() {
    return symbolTableGenerationCounter;
}

}  // namespace tovrank

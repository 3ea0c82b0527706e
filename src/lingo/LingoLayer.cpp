#include "lingo/LingoLayer.h"

#include "base/BaseLayer.h"
#include "lingo/Builtins.h"
#include "lingo/Chunks.h"
#include "lingo/Runtime.h"

namespace tovrank {

// Defined beside their state; only this owner calls them.
void resetLingoRuntime();
void resetBuiltins();
void resetSymbolTable();

void resetLingoLayer() {
    // The runtime's values go first; the symbol table last, as everything above holds symbols.
    resetLingoRuntime();
    resetBuiltins();
    engineHooks() = EngineHooks{};
    builtinHooks() = BuiltinHooks{};
    chunkSettings() = ChunkSettings{};
    randomState() = RandomState{};
    resetSymbolTable();
    resetBaseLayer();
}

}  // namespace tovrank

// The Lingo layer's process-wide state: the runtime (stack, globals, flags), the symbol table, the
// built-in registry, the engine and built-in hook tables, the chunk settings and the random generator.
#pragma once

namespace tovrank {

// Back to the state of a fresh process: an empty runtime, no symbols, no built-ins, default hooks;
// then resets the base layer. Must not be called while a handler runs.
void resetLingoLayer();

}  // namespace tovrank

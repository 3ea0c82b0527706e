/*
 * Keeps the process's one stage record and tracks which movie context is current. A tell saves the
 * current context pointer and switches to another; its end takes the saved pointer back.
 */
#include "engine/EngineState.h"

namespace tovrank {

namespace {

constexpr size_t maxSavedContexts = 8;

}  // namespace

StageState& stage() {
    static StageState state;
    // A new record has no current context, and currentContext() dereferences the pointer untested.
    if (!state.currentContext) state.currentContext = &state.stageContext;
    return state;
}

// Zeroes the engine state and makes the stage context current (engine start and resetEngineLayer).
void resetStageState() {
    StageState& state = stage();
    state = StageState{};
    state.currentContext = &state.stageContext;
}

void pushContext(const LingoValue& target) {
    StageState& state = stage();
    if (state.contextStack.size() < maxSavedContexts) state.contextStack.push_back(state.currentContext);
    const MovieWindow* window = target.movieWindow();
    // A window that was never opened has no context yet, so the stage's is used.
    state.currentContext = window && window->context ? window->context.get() : &state.stageContext;
}

void popContext() {
    StageState& state = stage();
    if (state.contextStack.empty()) return;
    state.currentContext = state.contextStack.back();
    state.contextStack.pop_back();
}

}  // namespace tovrank

/*
 * Plays scripted clicks, globals, keys and drags into the engine. deliverScriptedInput hands over
 * what is due in an iteration, and headlessWaitLoopStep serves scripts that poll in a loop: it
 * moves a drag on, releases a button or brings a later click forward. Both work on one static
 * state, so a click taken early is marked there and not delivered again.
 */
#include "shell/HeadlessInput.h"

#include "base/Log.h"
#include "engine/EngineState.h"
#include "engine/FrameLoop.h"
#include "engine/Input.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"

namespace tovrank {

namespace {

void setPointer(int32_t x, int32_t y, bool down) {
    StageState& state = stage();
    state.mouseH = x;
    state.mouseV = y;
    state.mouseDown = down;
}

// Calls 1 to 12 move the pointer along a straight line and the 13th releases the button. From x1 =
// 100 to x2 = 220, step 3 gives 130 and step 12 gives exactly 220. The 64-bit arithmetic keeps the
// difference and the product from overflowing.
void stepDrag(HeadlessInput::Drag& drag) {
    StageState& state = stage();
    if (drag.steps < HeadlessInput::dragSteps) {
        const int32_t n = ++drag.steps;
        state.mouseH = int32_t(drag.x1 + (int64_t(drag.x2) - drag.x1) * n / HeadlessInput::dragSteps);
        state.mouseV = int32_t(drag.y1 + (int64_t(drag.y2) - drag.y1) * n / HeadlessInput::dragSteps);
        followDrag();
        return;
    }
    state.mouseDown = false;
    drag.active = false;
}

// The scripted click with the smallest iteration after the current one (the first of equals).
ScriptedClick* nextScriptedClick(HeadlessInput& input) {
    ScriptedClick* next = nullptr;
    for (ScriptedClick& click : input.clicks) {
        // Clicks of the current iteration are left to deliverScriptedInput, and those marked -1
        // can never match.
        if (click.iteration > input.iteration && (!next || click.iteration < next->iteration)) next = &click;
    }
    return next;
}

void deliverClick(const ScriptedClick& click, StartMovieSkip trySkip) {
    // A click that skips the start movie is used up and does not reach the new movie.
    if (trySkip()) return;
    setPointer(click.x, click.y, false);
    handleMouseButton(click.x, click.y, true, false, false);
    handleMouseButton(click.x, click.y, false, true, false);
}

void deliverDrag(const ScriptedDrag& drag) {
    HeadlessInput& input = headlessInput();
    setPointer(drag.x1, drag.y1, true);
    // The drag is active before the press is handled, because a script run by the press may poll
    // until the button is up; those polls then move the pointer through stepDrag.
    input.drag = HeadlessInput::Drag{true, drag.x1, drag.y1, drag.x2, drag.y2, 0};
    handleMouseButton(drag.x1, drag.y1, true, false, false);
    // If no script polled the drag to its end, it stops here, and the move and release below
    // finish it.
    input.drag.active = false;
    handleMouseButton(drag.x2, drag.y2, false, false, false);
    stage().mouseDown = false;
    handleMouseButton(drag.x2, drag.y2, false, true, false);
}

}  // namespace

HeadlessInput& headlessInput() {
    static HeadlessInput input;
    return input;
}

void headlessWaitLoopStep() {
    HeadlessInput& input = headlessInput();
    if (input.drag.active) {
        stepDrag(input.drag);
        return;
    }
    if (input.releasePending) {
        stage().mouseDown = false;
        input.releasePending = false;
        return;
    }
    // The 1001st call within one iteration takes a click; the main loop resets the count for every
    // iteration.
    if (++input.waitCalls < HeadlessInput::callsPerEarlyClick) return;
    input.waitCalls = 0;
    ScriptedClick* click = nextScriptedClick(input);
    if (!click) return;
    logPrintf("[headless] klik %d,%d (frame %d) in een wachtlus\n", click->x, click->y, click->iteration);
    setPointer(click->x, click->y, true);
    click->iteration = -1;
    // The button stays down until the next call, so the polling script can see the press.
    input.releasePending = true;
}

void deliverScriptedInput(const LaunchOptions& options, int32_t iteration, StartMovieSkip trySkip) {
    // Index loops: a click taken early by a polling loop changes the table while it is walked.
    HeadlessInput& input = headlessInput();
    for (size_t i = 0; i < input.clicks.size(); ++i) {
        if (input.clicks[i].iteration == iteration) deliverClick(ScriptedClick(input.clicks[i]), trySkip);
    }
    for (const ScriptedGlobal& global : options.globals) {
        if (global.iteration == iteration)
            findOrCreateGlobal(intern(global.name)) = LingoValue::integer(global.value);
    }
    for (const ScriptedKey& key : options.keys) {
        if (key.iteration != iteration) continue;
        handleKey(key.keyCode, key.charCode, true);
        handleKey(key.keyCode, key.charCode, false);
    }
    for (const ScriptedDrag& drag : options.drags) {
        if (drag.iteration == iteration) deliverDrag(drag);
    }
}

}  // namespace tovrank

/*
 * Runs the player until it quits or the requested number of iterations is done. A pass takes
 * input, ticks the player, decides whether the frame may be shown, presents it and sets when the
 * next tick is due. With a window the loop idles until that time; a headless run advances the
 * engine clock instead of waiting. The progress of skipping the intro is kept in RunState between
 * passes, and finishRun logs where the run ended and writes the final pictures.
 */
#include "shell/MainLoop.h"

#include <algorithm>
#include <string>

#include "base/Log.h"
#include "base/Session.h"
#include "base/Text.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/FrameLoop.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "engine/SpriteGeometry.h"
#include "engine/StageImage.h"
#include "lingo/Literal.h"
#include "lingo/Runtime.h"
#include "moviefiles/Movie.h"
#include "platform/Platform.h"
#include "shell/HeadlessInput.h"
#include "shell/InputQueue.h"
#include "shell/Presentation.h"
#include "shell/StartupServices.h"

namespace tovrank {

namespace {

// Values of introState: a skip is issued in one pass and settled in a later one. Once settled, the
// intro is not looked at again.
constexpr int32_t introSettled = 2;
constexpr int32_t introSkipIssued = 1;
constexpr int32_t skipIntroPreference = 1;

const char* movieNameOr(const MovieContext& context, const char* fallback) {
    return context.movie ? context.movie->name.c_str() : fallback;
}

bool navigationPending(const MovieContext& context) {
    return context.goPending || !context.pendingMovie.empty();
}

// The window's queued events, in order; a left press or a key press may first skip the start movie.
void takeQueuedInput() {
    // Pumping first lets events that it posts be handled in the same pass.
    startupServices().pumpMessages();
    bool taken = false;
    while (auto event = takeInputEvent()) {
        taken = true;
        // Code 0 is the left button; a right press does not skip.
        const bool canSkip =
            (event->kind == InputEvent::mouseDown && event->code == 0) || event->kind == InputEvent::keyDown;
        // The event that skips the movie is used up, so the movie's own handlers do not get it as
        // well.
        if (canSkip && trySkipStartMovie()) continue;
        if (event->kind == InputEvent::mouseDown || event->kind == InputEvent::mouseUp)
            handleMouseButton(event->x, event->y, event->kind == InputEvent::mouseDown,
                              event->kind == InputEvent::mouseUp, event->code == 1);
        else if (event->kind == InputEvent::keyDown || event->kind == InputEvent::keyUp)
            handleKey(event->code, event->charCode, event->kind == InputEvent::keyDown);
    }
    // When input has asked for a jump, the next tick is due now instead of after the rest of the
    // frame's delay.
    if (taken && navigationPending(stage().stageContext)) runState().dueTime = engineClock();
}

void saveIntermediateShot(const std::string& shotFile, int32_t iteration) {
    // For "a.bmp" and iteration 50 the name is "a.bmp.0050.bmp".
    const std::string path = formatText("%s.%04d.bmp", shotFile.c_str(), iteration);
    saveStageBmp(path);
    const MovieContext& context = stage().stageContext;
    logPrintf("[shot] %d %s frame %d\n", iteration, movieNameOr(context, "?"), context.frame);
}

void dumpChannels(MovieContext& context) {
    for (int32_t channel = 1; channel <= spriteChannelCount; ++channel) {
        const SpriteChannel& sprite = context.channels[size_t(channel)];
        // Channels without a member and hidden sprites are left out of the dump.
        if (sprite.member == 0 || !sprite.visible) continue;
        const CastMember* member =
            context.movie ? findMember(*context.movie, sprite.castLib, sprite.member) : nullptr;
        const Rect rect = spriteRect(context, channel);
        logPrintf(
            "[ch %2d] %d:%d %-14s type %d ink %d fg %d bg %d rect %d,%d-%d,%d stretch %d puppet %d script "
            "%d:%d\n",
            channel, sprite.castLib, sprite.member, member ? member->name.c_str() : "?",
            member ? member->type : -1, sprite.ink, sprite.foreColor, sprite.backColor, rect.left, rect.top,
            rect.right, rect.bottom, sprite.stretch, sprite.puppet, sprite.scriptCastLib,
            sprite.scriptMember);
    }
}

void dumpState() {
    dumpGlobals();
    StageState& state = stage();
    dumpChannels(state.stageContext);
    for (const std::unique_ptr<MovieWindow>& window : state.windows) {
        if (!window->open || !window->context || !window->context->movie) continue;
        logPrintf("-- venster %s (%s)\n", window->name.c_str(), movieNameOr(*window->context, "?"));
        dumpChannels(*window->context);
    }
}

void saveFinalShot(const std::string& shotFile) {
    // The last pass may have been kept from presenting, so the stage is composed again before it
    // is saved.
    composeStage();
    saveStageBmp(shotFile);
    // Headless frames are shown at 640 x 480 only, so the high-resolution stage is composed here.
    if (const uint32_t* hiRes = composeHiRes()) {
        const int32_t scale = renderer().hooks.stageScale();
        saveBmp(formatText("%s.hd.bmp", shotFile.c_str()),
                ConstImageView(hiRes, stageWidth * scale, stageHeight * scale));
    }
    const MovieContext& context = stage().stageContext;
    logPrintf("frame %d van %s -> %s\n", context.frame, movieNameOr(context, "?"), shotFile.c_str());
}

}  // namespace

RunState& runState() {
    static RunState state;
    return state;
}

// The start movie can be skipped only while its mouseDownScript contains "SkipIntro", in exactly
// that case, though the movie's name matches in any case. Emptying the script makes a second call
// return false, so one skip is not issued twice. The move to frame 1 of INTRO is only recorded as
// pending here.
bool trySkipStartMovie() {
    MovieContext& context = stage().stageContext;
    if (!context.movie || !equalsIgnoreCase(context.movie->name, "start")) return false;
    const LingoValue& script = context.mouseDownScript;
    if (script.kind() != ValueKind::String ||
        script.stringBytes().find("SkipIntro") == std::string_view::npos)
        return false;
    engineServices().audio.stopChannel(1);
    context.mouseDownScript = LingoValue::string("");
    context.pendingMovie = "INTRO";
    context.pendingFrame = 1;
    context.pendingLabel.clear();
    return true;
}

// False holds back the frame of this pass. With --nointro, start is left through
// trySkipStartMovie, the first pass in INTRO issues the jump, and the pass that arrives at
// IntroEnd cleans up; each of these returns false, and later passes present normally.
bool introAllowsPresenting() {
    RunState& run = runState();
    MovieContext& context = stage().stageContext;
    if (run.introState == introSettled || !context.movie) return true;
    if (run.introPreference == skipIntroPreference && trySkipStartMovie()) return false;
    const std::string& name = context.movie->name;
    if (equalsIgnoreCase(name, "start")) return true;
    if (!equalsIgnoreCase(name, "INTRO")) {
        run.introState = introSettled;
        return true;
    }

    const int32_t endFrame = labelFrame(*context.movie, "IntroEnd");
    if (run.introState == introSkipIssued) {
        run.introState = introSettled;
        // The jump ended somewhere else, so the frame is shown as usual and the skip is not tried
        // again.
        if (context.frame != endFrame) return true;
        // The jump to the intro's end shows without its transition and without the intro's voice.
        stage().transition.pending = false;
        engineServices().audio.stopChannel(2);
        return false;
    }
    // Without an IntroEnd label (frame 0) there is nowhere to jump to, so the intro plays.
    // Otherwise preference 1 skips, 0 plays and -1 skips only when a saved game exists.
    const bool skip = endFrame != 0 && (run.introPreference == skipIntroPreference ||
                                        (run.introPreference == -1 && startupServices().hasSavedGame()));
    if (!skip) {
        run.introState = introSettled;
        return true;
    }
    run.introState = introSkipIssued;
    logPrintf("[start] intro overgeslagen\n");
    // The command must act on the stage's movie, so the stage is made the current context for it.
    ScopedCurrentContext onStage(context);
    runCommandText("go to \"IntroEnd\"");
    return false;
}

// Returns the number of iterations played; passes that only wait for the due time are not counted.
int32_t runMainLoop(const LaunchOptions& options) {
    RunState& run = runState();
    HeadlessInput& input = headlessInput();
    input.clicks = options.clicks;
    const bool headless = session().headlessMode;
    int32_t iteration = 0;
    // Without a window nobody can end a run in which nothing plays.
    while (stage().quitState != 2 && !(run.windowless && stage().quitState == 1)) {
        // Soak runs replay the scripted input every `repeat` iterations, clicks taken early included.
        const int32_t scriptIteration = options.repeat > 0 ? iteration % options.repeat : iteration;
        // With a repeat of 50, iterations 50 and 100 map to 0 and restore the clicks that polling
        // loops had marked -1.
        if (options.repeat > 0 && iteration > 0 && scriptIteration == 0) input.clicks = options.clicks;
        input.iteration = scriptIteration;
        input.waitCalls = 0;
        uint32_t loopStart = engineClock();
        if (!headless) {
            takeQueuedInput();
            if (followDrag()) presentFrame();
            // Input handlers and presenting take time, so the clock is read again before the
            // comparison.
            loopStart = engineClock();
            if (clockDifference(loopStart, run.dueTime) < 0) {
                sendIdle();
                if (stage().stageContext.dirty) presentFrame();
                platform::sleepMilliseconds(1);
                continue;
            }
        }
        // Input comes before the tick, so the tick already works with its effects.
        deliverScriptedInput(options, scriptIteration, trySkipStartMovie);
        int32_t delay = playerTick();
        // Asked after the tick because the answer depends on the movie and frame the tick has
        // reached.
        const bool presentNow = introAllowsPresenting();
        if (headless) sendIdle();
        if (presentNow) presentFrame();
        ++iteration;
        if (options.every > 0 && options.shotFile && iteration % options.every == 0)
            saveIntermediateShot(*options.shotFile, iteration);
        if (options.shotFile && iteration >= options.shotFrames) break;
        // A frame that is not shown gets no display time, so the skip moves on at once.
        if (!presentNow) delay = 0;
        // The delay counts from loopStart, so the work of the pass is part of it: start 5000 and
        // delay 66 make 5066 due. A delay of 0 still gives 5001.
        run.dueTime = loopStart + uint32_t(std::max(delay, 1));
        if (headless && delay > 0) advanceEngineClock(uint32_t(delay));
    }
    return iteration;
}

void finishRun(const LaunchOptions& options, int32_t iterations) {
    const MovieContext& context = stage().stageContext;
    logPrintf("[einde] film %s frame %d na %d frames\n", movieNameOr(context, "?"), context.frame,
              iterations);
    // The dump also works in a run with a window; the final picture needs the file given with
    // --shot.
    if (options.dumpAtEnd) dumpState();
    if (options.shotFile) saveFinalShot(*options.shotFile);
}

}  // namespace tovrank

/*
 * Drives playback tick by tick: playerTick advances the stage first and then the open windows,
 * each as the current context. Advancing sends exitFrame, settles on a pending movie, a requested
 * frame or the next one, and enters it. Entering fills the sprite channels from the score, applies
 * the stage's palette, sound and transition, and then sends enterFrame. Events travel from sprite
 * to frame to movie scripts until a handler takes one without passing it on. Handlers run in the
 * middle of these steps and may change the pending navigation, so the order of the steps matters.
 */
#include "engine/FrameLoop.h"

#include <algorithm>
#include <vector>

#include "base/Session.h"
#include "engine/EngineServices.h"
#include "engine/Navigation.h"
#include "engine/PaletteFade.h"
#include "engine/SpriteHitTest.h"
#include "engine/SpriteProperties.h"
#include "lingo/Interpreter.h"
#include "lingo/KnownSymbol.h"
#include "lingo/Objects.h"
#include "lingo/Runtime.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace events {

// Each event name is interned once and looked up again only after the symbol table was emptied.
#define TOVRANK_EVENT(name)               \
    int32_t name() {                      \
        static KnownSymbol symbol(#name); \
        return symbol();                  \
    }
TOVRANK_EVENT(enterFrame)
TOVRANK_EVENT(exitFrame)
TOVRANK_EVENT(idle)
TOVRANK_EVENT(startMovie)
TOVRANK_EVENT(stopMovie)
TOVRANK_EVENT(stepFrame)
TOVRANK_EVENT(mouseDown)
TOVRANK_EVENT(mouseUp)
TOVRANK_EVENT(rightMouseDown)
TOVRANK_EVENT(rightMouseUp)
TOVRANK_EVENT(keyDown)
TOVRANK_EVENT(keyUp)
#undef TOVRANK_EVENT

}  // namespace events

namespace {

constexpr int32_t defaultTempo = 15;
constexpr int32_t maxScoreTempo = 120;
// Milliseconds between ticks while no movie plays or the run has ended.
constexpr int32_t idleTickDelay = 100;
constexpr int32_t slowestFadeRate = 30;  // palette rates from here on change the palette at once
constexpr int32_t defaultTransitionDuration = 100;

int32_t castLibOrFirst(int32_t castLib) {
    return castLib == 0 ? 1 : castLib;
}

// Frames count from 1 but are stored from 0, so frame 1 is frames[0]. Null without a movie or when
// the frame lies outside the score.
const ScoreFrame* currentScoreFrame(const MovieContext& context) {
    if (!context.movie) return nullptr;
    const Score& score = context.movie->score;
    if (context.frame < 1 || context.frame > score.frameCount()) return nullptr;
    return &score.frames[size_t(context.frame - 1)];
}

// Calls an event handler without arguments; true unless it called `pass`.
bool runEventHandler(ScriptRecord* script, const HandlerRecord* handler) {
    // The flag is shared by all handlers. Clearing it first keeps an earlier pass from counting as
    // this handler's.
    passRequested() = false;
    callHandler(script, handler, nullptr, 0);
    if (!passRequested()) return true;
    passRequested() = false;
    return false;
}

// The handler of `event` in the script of member (castLib, member), when there is one.
bool sendToMemberScript(Movie& movie, int32_t castLib, int32_t memberNumber, int32_t event) {
    // Each false below, like a handler that passes, lets the caller try the next script in the
    // chain.
    if (memberNumber == 0) return false;
    CastMember* member = findMember(movie, castLib, memberNumber);
    if (!member || !member->script) return false;
    const HandlerRecord* handler = findHandler(member->script, event);
    return handler && runEventHandler(member->script, handler);
}

// Leaves out visible, moveable and the cursor, so what Lingo set there survives a change of frame.
void copyScoreFields(SpriteChannel& sprite, const ScoreChannel& score) {
    sprite.spriteType = score.spriteType;
    sprite.ink = score.ink;
    sprite.foreColor = score.foreColor;
    sprite.backColor = score.backColor;
    sprite.castLib = score.castLib;
    sprite.member = score.member;
    sprite.locV = score.locV;
    sprite.locH = score.locH;
    sprite.height = score.height;
    sprite.width = score.width;
    sprite.trails = score.trails;
    sprite.stretch = score.stretch;
    sprite.blend = score.blend;
}

void copyScoreScript(SpriteChannel& sprite, const ScoreChannel& score) {
    sprite.scriptCastLib = score.scriptCastLib;
    sprite.scriptMember = score.scriptMember;
}

void refreshChannels(MovieContext& context, const ScoreFrame& frame) {
    for (int32_t channel = 1; channel <= spriteChannelCount; ++channel) {
        SpriteChannel& sprite = context.channels[size_t(channel)];
        // The context's array has an unused slot 0 and the score's has none, hence the shift by
        // one.
        const ScoreChannel& score = frame.channels[size_t(channel - 1)];
        if (!sprite.puppet) copyScoreFields(sprite, score);
        // Done for puppets too: Lingo takes over a channel's looks, while its script still follows
        // the score.
        copyScoreScript(sprite, score);
        // Library in the upper half, member in the lower: library 2, member 5 gives 131077. One
        // comparison then detects a change of either. The counter is 0 in the frame of the change
        // and grows by one with each frame entered after it.
        const int32_t key = int32_t(uint32_t(sprite.castLib) << 16 | (uint32_t(sprite.member) & 0xFFFF));
        if (key == sprite.lastMemberKey) {
            ++sprite.framesSinceMemberChange;
        } else {
            sprite.lastMemberKey = key;
            sprite.framesSinceMemberChange = 0;
        }
    }
}

// The nearest frame at or before `frame` whose palette channel is set; 0 when none is.
int32_t paletteSourceFrame(const Score& score, int32_t frame) {
    // Lets a jump into the middle of the score find the palette that holds there: if it was set in
    // frame 3, frame 10 gives 3. The frame must not exceed the frame count.
    while (frame >= 1 && score.frames[size_t(frame - 1)].paletteId == 0)
        --frame;
    return frame;
}

// Ids below 1 are built-in palettes; positive ids are members, whose colours are loaded when
// needed. The member keeps ownership of its table. Null when there is no such member or it has no
// palette.
const PaletteTable* paletteOfId(Movie& movie, int32_t castLib, int32_t id) {
    if (id < 1) return &builtInPalette(id);
    CastLib* library = nullptr;
    CastMember* member = findMember(movie, castLibOrFirst(castLib), id, &library);
    if (!member || !library || !loadMemberPalette(*library, *member) || !member->palette) return nullptr;
    return member->palette.get();
}

void applyPaletteChannel(MovieContext& context, bool firstFrame) {
    StageState& state = stage();
    const Score& score = context.movie->score;
    const int32_t source = paletteSourceFrame(score, context.frame);
    // A palette puppeted by Lingo takes precedence over the score.
    if (source == 0 || state.puppetPaletteCastLib != 0) return;
    const ScoreFrame& paletteFrame = score.frames[size_t(source - 1)];
    const int32_t id = paletteFrame.paletteId;
    // An unchanged id would otherwise restart the fade; the first frame of a movie sets its
    // palette regardless.
    if (!firstFrame && id == state.framePaletteId) return;

    if (const PaletteTable* palette = paletteOfId(*context.movie, paletteFrame.paletteCastLib, id)) {
        const int32_t rate = paletteFrame.paletteRate;
        // Only the frame that carries the palette fades to it. With rate 5 in frame 12, playing
        // into 12 fades, while jumping to 15 switches at once. Rate 0 counts as 1.
        if (source == context.frame && rate < slowestFadeRate)
            startPaletteFade(*palette, paletteSpeedDuration(rate == 0 ? 1 : rate));
        else
            setPaletteAtOnce(*palette);
    }
    state.stageContext.dirty = true;
    state.framePaletteId = id;
}

// Acts on changes of the member number, so a sound spanning frames starts once: member 7 in frames
// 4 to 9 starts at 4 and is stopped at 10.
void applySoundChannel(Movie& movie, int32_t channel, int32_t castLib, int32_t memberNumber) {
    StageState::ScoreSound& sound = stage().scoreSounds[size_t(channel - 1)];
    if (memberNumber != 0 && memberNumber != sound.lastMember) {
        const CastMember* member = findMember(movie, castLibOrFirst(castLib), memberNumber);
        if (member && member->type == MemberType::sound) {
            engineServices().audio.playMemberSound(channel, castLibOrFirst(castLib), memberNumber);
            sound.startedByScore = true;
        }
    } else if (memberNumber == 0 && sound.startedByScore) {
        engineServices().audio.stopChannel(channel);
        sound.startedByScore = false;
    }
    // Stored whether or not a sound was started. After an empty frame it is 0, so the same member
    // can start again.
    sound.lastMember = memberNumber;
}

// There is one request for the whole stage; a newer one replaces one still pending.
void requestTransition(int32_t code, int32_t duration, int32_t chunkSize, bool changeArea) {
    TransitionRequest& request = stage().transition;
    request.pending = true;
    request.code = code;
    request.duration = duration == 0 ? defaultTransitionDuration : duration;
    request.chunkSize = chunkSize;
    request.changeArea = changeArea;
}

void applyTransitionChannel(Movie& movie, const ScoreFrame& frame) {
    // A transition member goes before the frame's own transition fields, which serve when the
    // member is missing or its data is too short.
    if (frame.transitionMember != 0) {
        const CastMember* member =
            findMember(movie, castLibOrFirst(frame.transitionCastLib), frame.transitionMember);
        if (member && member->specificData.size() > 5) {
            const Bytes data = member->specificData;
            // The duration has its high byte first: 1 and 244 give 500 milliseconds. The change
            // area applies when the lowest bit of byte 3 is clear.
            requestTransition(data[2], data[4] << 8 | data[5], data[1], (data[3] & 1) == 0);
            return;
        }
    }
    if (frame.transitionType != 0)
        requestTransition(frame.transitionType, frame.transitionDuration, frame.transitionChunkSize,
                          frame.transitionChangeArea != 0);
}

// stepFrame to every object of the actor list, as the list was when the frame began.
void sendStepFrame() {
    const LingoValue& actorList = stage().actorList;
    if (actorList.kind() != ValueKind::List) return;
    // The copy keeps the objects alive and the loop valid while handlers add to or delete from the
    // list.
    const std::vector<LingoValue> actors = actorList.listBlock()->items;
    for (const LingoValue& actor : actors) {
        InstanceBlock* instance = actor.instanceBlock();
        if (!instance) continue;
        // The object itself is the handler's only argument. Objects without a stepFrame handler
        // are passed over.
        if (HandlerMatch match = findInstanceHandler(instance, events::stepFrame()))
            callHandler(match.script, match.handler, &actor, 1);
    }
}

// Every open window whose context has a movie, as the list is now (handlers may change it).
std::vector<MovieWindow*> playingWindows() {
    std::vector<MovieWindow*> result;
    for (const std::unique_ptr<MovieWindow>& window : stage().windows) {
        // Plain pointers suffice: a window forgotten by a handler moves to forgottenWindows and
        // stays alive.
        if (window->open && window->context && window->context->movie) result.push_back(window.get());
    }
    return result;
}

// Milliseconds per frame, rounded down: tempo 15 gives 66, and so does 0 or less.
int32_t framePeriod(int32_t tempo) {
    return 1000 / (tempo <= 0 ? defaultTempo : tempo);
}

}  // namespace

// Clears puppets along with everything else, so nothing of the previous movie remains. Without a
// valid frame the channels stay empty.
void loadChannelsAtMovieStart(MovieContext& context) {
    for (SpriteChannel& sprite : context.channels) {
        sprite = SpriteChannel{};  // releases the cursor value
    }
    const ScoreFrame* frame = currentScoreFrame(context);
    if (!frame) return;
    for (int32_t channel = 1; channel <= spriteChannelCount; ++channel) {
        SpriteChannel& sprite = context.channels[size_t(channel)];
        const ScoreChannel& score = frame->channels[size_t(channel - 1)];
        copyScoreFields(sprite, score);
        copyScoreScript(sprite, score);
    }
}

// The script of the frame is asked first, then the movie scripts. Both come from the current
// context, which the caller must have set.
bool sendFrameEvent(int32_t event) {
    MovieContext& context = currentContext();
    if (const ScoreFrame* frame = currentScoreFrame(context)) {
        if (sendToMemberScript(*context.movie, frame->scriptCastLib, frame->scriptMember, event)) return true;
    }
    return sendMovieEvent(event);
}

bool sendMovieEvent(int32_t event) {
    HandlerMatch match = findMovieScriptHandler(currentContext().movie, event);
    return match && runEventHandler(match.script, match.handler);
}

// Asks the script the score gave the sprite, then the script of the member it shows, then the
// frame and the movie. A channel outside 1 to 48 goes straight to the frame.
bool sendSpriteEvent(int32_t channel, int32_t event) {
    MovieContext& context = currentContext();
    if (context.movie && context.validChannel(channel)) {
        const SpriteChannel& sprite = context.channels[size_t(channel)];
        if (sendToMemberScript(*context.movie, sprite.scriptCastLib, sprite.scriptMember, event)) return true;
        // Looked up only after the first handler had its turn, so a member it swapped in is the
        // one asked.
        CastMember* member = channelMember(context, channel);
        if (member && member->script && member->type != MemberType::script) {
            const HandlerRecord* handler = findHandler(member->script, event);
            if (handler && runEventHandler(member->script, handler)) return true;
        }
    }
    return sendFrameEvent(event);
}

void enterCurrentFrame(bool firstFrame) {
    MovieContext& context = currentContext();
    const ScoreFrame* frame = currentScoreFrame(context);
    if (!frame) return;
    // Comes before any handler runs, so stepFrame and enterFrame see the new frame's sprites and
    // their changes are not overwritten by it.
    refreshChannels(context, *frame);
    stopVideoSoundWithoutItsSprite(context);
    // Any other value, 0 included, keeps the tempo that was in force.
    if (frame->tempo >= 1 && frame->tempo <= maxScoreTempo) context.tempo = frame->tempo;
    // Windows share the stage's palette, sound channels and transition, so only the stage's score
    // may drive them. The actor list is stepped here too, once per stage frame.
    if (isStageContext(context)) {
        Movie& movie = *context.movie;
        applyPaletteChannel(context, firstFrame);
        applySoundChannel(movie, 1, frame->sound1CastLib, frame->sound1Member);
        applySoundChannel(movie, 2, frame->sound2CastLib, frame->sound2Member);
        if (!firstFrame) applyTransitionChannel(movie, *frame);
        sendStepFrame();
    }
    sendFrameEvent(events::enterFrame());
    context.dirty = true;
}

void advanceFrame() {
    MovieContext& context = currentContext();
    if (!context.movie) return;
    // A frame left through a jump requested earlier, by a mouse handler for example, gets no
    // exitFrame.
    if (!context.goPending && context.pendingMovie.empty()) sendFrameEvent(events::exitFrame());
    // An abort ends the handlers of one event; left set, the flag would reach the next ones.
    abortRequested() = false;

    if (!context.pendingMovie.empty()) {
        const std::string name = std::move(context.pendingMovie);
        // A moved-from string has no guaranteed content, and an empty name is what marks that no
        // movie is pending.
        context.pendingMovie.clear();
        // If the movie cannot be loaded, playback carries on in the present one below.
        if (Movie* movie = loadMovieByName(name)) {
            int32_t start = std::max(context.pendingFrame, 1);
            // A label outranks a frame number, and the start is never below 1.
            if (!context.pendingLabel.empty()) start = std::max(labelFrame(*movie, context.pendingLabel), 1);
            context.pendingLabel.clear();
            context.goPending = false;
            switchMovie(*movie, start);
            abortRequested() = false;
            return;
        }
    }

    // Read after exitFrame, since that handler is a usual place for go.
    const bool requested = context.goPending;
    const int32_t target = std::max(requested ? context.goTarget : context.frame + 1, 1);
    context.goPending = false;
    const int32_t last = context.movie->score.frameCount();
    // In a score of 40 frames, go to 50 lands on 40. A window that runs off the end enters its
    // last frame again at each tick, while the stage running off the end finishes the run.
    if (target <= last) {
        context.frame = target;
        enterCurrentFrame(false);
    } else if (requested || !isStageContext(context)) {
        context.frame = last;
        enterCurrentFrame(false);
    } else {
        stage().quitState = 2;
    }
    abortRequested() = false;
}

// Returns the milliseconds to wait before the next tick.
int32_t playerTick() {
    StageState& state = stage();
    if (state.quitState != 0 || !state.stageContext.movie) return idleTickDelay;
    {
        ScopedCurrentContext onStage(state.stageContext);
        stepPaletteFade();
        if (!state.stageContext.paused) advanceFrame();
    }
    // Listed after the stage has advanced, so a window its handlers opened with a movie already
    // plays in this tick.
    for (MovieWindow* window : playingWindows()) {
        if (window->context->paused) continue;
        ScopedCurrentContext inWindow(*window->context);
        advanceFrame();
    }
    // Whatever was current before the tick, the stage is current after it.
    state.currentContext = &state.stageContext;

    const int32_t period = framePeriod(state.stageContext.tempo);
    const PaletteFade& fade = state.paletteFade;
    if (!fade.active) return period;
    const uint32_t elapsed = engineClock() - fade.startTime;
    const uint32_t duration = uint32_t(std::max(fade.duration, 0));
    // Tested before subtracting, as the unsigned difference would wrap once the fade is overdue.
    const int32_t remaining = elapsed > duration ? 0 : int32_t(duration - elapsed);
    // A running fade holds the next frame back: with a period of 66 and 400 of 500 milliseconds
    // left, the wait is 400.
    return std::max(period, remaining);
}

// Unlike playerTick, this also reaches paused movies, and it keeps a fade moving between frames.
void sendIdle() {
    StageState& state = stage();
    if (state.quitState != 0 || !state.stageContext.movie) return;
    {
        ScopedCurrentContext onStage(state.stageContext);
        stepPaletteFade();
        sendFrameEvent(events::idle());
        abortRequested() = false;
    }
    for (MovieWindow* window : playingWindows()) {
        ScopedCurrentContext inWindow(*window->context);
        sendFrameEvent(events::idle());
        abortRequested() = false;
    }
    state.currentContext = &state.stageContext;
}

// True when the sprite moved. The offset keeps the grabbed point under the pointer: mouse 200 and
// offset -15 give 185. The channel indexes the array unchecked, so whoever starts a drag must
// store a valid one.
bool followDrag() {
    StageState& state = stage();
    if (state.dragChannel == 0 || !state.dragContext) return false;
    SpriteChannel& sprite = state.dragContext->channels[size_t(state.dragChannel)];
    const int32_t locH = wrappingAdd(state.mouseH, state.dragOffsetH);
    const int32_t locV = wrappingAdd(state.mouseV, state.dragOffsetV);
    if (locH == sprite.locH && locV == sprite.locV) return false;
    sprite.locH = locH;
    sprite.locV = locV;
    state.stageContext.dirty = true;
    return true;
}

// Afterwards an empty score channel no longer stops what plays there. The last member stays
// recorded, so the score does not restart it while the number is unchanged.
void releaseScoreSound(int32_t channel) {
    if (channel == 1 || channel == 2) stage().scoreSounds[size_t(channel - 1)].startedByScore = false;
}

}  // namespace tovrank

/*
 * Carries out two Lingo commands by writing to the shared stage state; nothing is drawn here. The
 * palette command resolves its argument to a palette member, switches to it at once or starts a
 * fade, and then records that member as the puppet palette. The transition command only fills in
 * the stage's pending request, overwriting what an earlier call left there.
 */
#include "engine/PuppetCommands.h"

#include <algorithm>
#include <cstdint>

#include "engine/EngineState.h"
#include "engine/MemberRefs.h"
#include "engine/PaletteFade.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

// Speeds 1 ... 58 fade; two speeds share one entry of the fade table. Other speeds act at once.
constexpr int32_t slowestFadeSpeed = 1;
constexpr int32_t fastestFadeSpeed = 58;

constexpr int32_t defaultTransitionDuration = 500;  // milliseconds
constexpr int32_t shortestTransitionDuration = 100;
constexpr int32_t millisecondsPerQuarterSecond = 250;
constexpr int32_t defaultChunkSize = 4;

bool isEndOfPuppetPalette(const LingoValue& palette) {
    return palette.kind() == ValueKind::Integer && palette.rawInteger() == 0;
}

void applyPalette(const PaletteTable& palette, std::span<const LingoValue> arguments) {
    const int32_t speed = arguments.size() >= 2 ? toInteger(arguments[1]) : 0;
    if (speed < slowestFadeSpeed || speed > fastestFadeSpeed) {
        setPaletteAtOnce(palette);
        return;
    }
    // Speeds 1 and 2 give entry 1, the slowest, and 57 and 58 give entry 29, so entry 30 is not
    // reached from here.
    startPaletteFade(palette, paletteSpeedDuration((speed + 1) / 2));
}

// Without a time the result is 500 ms, zero or less gives 100 ms, and 4 gives 1000 ms. The product
// is formed in 64 bits and capped, so a huge time cannot wrap to a negative duration.
int32_t transitionDuration(std::span<const LingoValue> arguments) {
    if (arguments.size() < 2) return defaultTransitionDuration;
    const int32_t quarterSeconds = toInteger(arguments[1]);
    if (quarterSeconds <= 0) return shortestTransitionDuration;
    return int32_t(std::min<int64_t>(int64_t(quarterSeconds) * millisecondsPerQuarterSecond, INT32_MAX));
}

}  // namespace

// puppetPalette palette [, speed [, frames]]: the integer 0 hands the palette back to the score.
void puppetPaletteCommand(LingoValue&, std::span<const LingoValue> arguments) {
    StageState& state = stage();
    const LingoValue& paletteArgument = argumentAt(arguments, 0);
    if (isEndOfPuppetPalette(paletteArgument)) {
        // Only the puppet mark is cleared; the colours in force and a running fade stay as they
        // are.
        state.puppetPaletteCastLib = 0;
        return;
    }
    const LingoValue reference = memberRefOf(paletteArgument, voidValue());
    CastLib* castLib = nullptr;
    CastMember* member = memberOfRef(reference, &castLib);
    // These checks return before the stage is changed, so an unusable argument keeps the old
    // palette and its mark.
    if (!member || !castLib || member->type != MemberType::palette) return;
    if (!loadMemberPalette(*castLib, *member) || !member->palette) return;

    applyPalette(*member->palette, arguments);
    state.stageContext.dirty = true;
    state.puppetPaletteCastLib = castLibOfRef(reference);
    state.framePaletteId = memberNumberOfRef(reference);
}

// puppetTransition code [, time [, chunk size [, changeArea]]]; time counts quarter seconds.
void puppetTransitionCommand(LingoValue&, std::span<const LingoValue> arguments) {
    TransitionRequest& request = stage().transition;
    request.pending = true;
    request.code = toInteger(argumentAt(arguments, 0));
    request.duration = transitionDuration(arguments);
    request.chunkSize = arguments.size() >= 3 ? toInteger(arguments[2]) : defaultChunkSize;
    request.changeArea = arguments.size() >= 4 && isTrue(arguments[3]);
}

}  // namespace tovrank

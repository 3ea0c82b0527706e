#include "engine/SpriteCommands.h"

#include "engine/EngineState.h"
#include "engine/Navigation.h"
#include "engine/SpriteGeometry.h"
#include "engine/SpriteHitTest.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/ValueOps.h"

namespace tovrank {

namespace {

int32_t integerArgument(std::span<const LingoValue> arguments, size_t index) {
    return toInteger(argumentAt(arguments, index));
}

// `value` kept to the span [low, high]: low below it, high from it on.
int32_t constrained(int32_t value, int32_t low, int32_t high) {
    if (value < low) return low;
    if (value >= high) return high;
    return value;
}

}  // namespace

// spriteBox channel, left, top, right, bottom: stretches the sprite to the box and moves it there.
void spriteBoxCommand(LingoValue&, std::span<const LingoValue> arguments) {
    MovieContext& context = currentContext();
    const int32_t channel = integerArgument(arguments, 0);
    if (!context.validChannel(channel)) return;
    const int32_t left = integerArgument(arguments, 1);
    const int32_t top = integerArgument(arguments, 2);
    const int32_t right = integerArgument(arguments, 3);
    const int32_t bottom = integerArgument(arguments, 4);

    SpriteChannel& sprite = context.channels[size_t(channel)];
    sprite.stretch = 1;
    sprite.width = wrappingSub(right, left);
    sprite.height = wrappingSub(bottom, top);
    // The registration point of the stretched member decides where the location puts the box.
    const Rect rect = spriteRect(context, channel);
    sprite.locH = wrappingAdd(sprite.locH, wrappingSub(left, rect.left));
    sprite.locV = wrappingAdd(sprite.locV, wrappingSub(top, rect.top));
    context.dirty = true;
}

// rollOver(channel): whether the pointer is over that sprite; rollOver(): the topmost sprite under it.
void rollOverCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    const MovieContext& context = currentContext();
    const Point pointer = pointerInContext(context);
    if (!arguments.empty()) {
        result = LingoValue::integer(
            hitTestSprite(context, toInteger(arguments[0]), pointer.x, pointer.y) ? 1 : 0);
        return;
    }
    result = LingoValue::integer(topmostHitSprite(context, pointer.x, pointer.y));
}

void constrainHCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    const Rect rect = spriteRect(integerArgument(arguments, 0));
    result = LingoValue::integer(constrained(integerArgument(arguments, 1), rect.left, rect.right));
}

void constrainVCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    const Rect rect = spriteRect(integerArgument(arguments, 0));
    result = LingoValue::integer(constrained(integerArgument(arguments, 1), rect.top, rect.bottom));
}

}  // namespace tovrank

#include "engine/EngineProperties.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "base/Session.h"
#include "base/Text.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/Navigation.h"
#include "engine/SpriteGeometry.h"
#include "lingo/Diagnostics.h"
#include "lingo/Runtime.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr int32_t movieScriptGroup = 0;
constexpr int32_t spriteGroup = 6;
constexpr int32_t systemGroup = 7;
constexpr size_t maxWindowFileName = 259;

LingoValue integerValue(int32_t value) {
    return LingoValue::integer(value);
}
LingoValue boolValue(bool value) {
    return LingoValue::integer(value ? 1 : 0);
}

int32_t ticksOf(uint32_t milliseconds) {
    return int32_t(uint64_t(milliseconds) * 60 / 1000);
}

// The pointer in the current context's coordinates.
int32_t pointerOffsetH() {
    const MovieWindow* window = windowOfContext(currentContext());
    return window ? window->left : 0;
}
int32_t pointerOffsetV() {
    const MovieWindow* window = windowOfContext(currentContext());
    return window ? window->top : 0;
}

LingoValue keyText() {
    const char key = char(stage().lastKey);
    return LingoValue::string(std::string_view(&key, 1));
}

using PropertyReader = std::function<LingoValue()>;

const std::unordered_map<std::string, PropertyReader>& thePropertyTable() {
    static const std::unordered_map<std::string, PropertyReader> table = {
        {"ticks", [] { return integerValue(ticksOf(engineClock() - stage().clockBase)); }},
        {"milliseconds", [] { return integerValue(int32_t(engineClock() - stage().clockBase)); }},
        {"frame", [] { return integerValue(currentContext().frame); }},
        {"clickon", [] { return integerValue(stage().clickOn); }},
        {"keycode", [] { return integerValue(stage().keyCode); }},
        {"key", [] { return keyText(); }},
        {"moviename",
         [] { return LingoValue::string(currentContext().movie ? currentContext().movie->name : ""); }},
        {"movie",
         [] { return LingoValue::string(currentContext().movie ? currentContext().movie->name : ""); }},
        {"stilldown",
         [] {
             engineServices().presentation.waitLoopStep();
             return boolValue(stage().mouseDown);
         }},
        {"mousedown",
         [] {
             engineServices().presentation.waitLoopStep();
             return boolValue(stage().mouseDown);
         }},
        {"mouseup", [] { return boolValue(!stage().mouseDown); }},
        {"mouseh",
         [] {
             engineServices().presentation.waitLoopStep();
             return integerValue(wrappingSub(stage().mouseH, pointerOffsetH()));
         }},
        {"mousev", [] { return integerValue(wrappingSub(stage().mouseV, pointerOffsetV())); }},
        {"clickloc", [] { return LingoValue::point(stage().lastClickH, stage().lastClickV); }},
        {"doubleclick", [] { return boolValue(stage().doubleClick); }},
        {"result", [] { return lastResult(); }},
        {"lastframe",
         [] {
             return integerValue(currentContext().movie ? currentContext().movie->score.frameCount() : 0);
         }},
    };
    return table;
}

SpriteChannel* spriteOperand(const LingoValue* operands, int count) {
    if (count < 1) return nullptr;
    const int32_t channel = toInteger(operands[0]);
    MovieContext& context = currentContext();
    return context.validChannel(channel) ? &context.channels[size_t(channel)] : nullptr;
}

// The sprite fields that playback needs by number; the rest read 0 and ignore writes here.
int32_t* spriteField(SpriteChannel& sprite, int32_t property) {
    switch (property) {
        case 10:
            return &sprite.ink;
        case 13:
            return &sprite.locH;
        case 14:
            return &sprite.locV;
        case 18:
            return &sprite.puppet;
        case 25:
            return &sprite.visible;
        case 30:
            return &sprite.moveable;
        default:
            return nullptr;
    }
}

LingoValue* movieScriptSlot(int32_t property) {
    MovieContext& context = currentContext();
    switch (property) {
        case 1:
            return &context.mouseDownScript;
        case 2:
            return &context.mouseUpScript;
        case 3:
            return &context.keyDownScript;
        case 4:
            return &context.keyUpScript;
        default:
            return nullptr;
    }
}

LingoValue getWindowProperty(MovieWindow& window, std::string_view name) {
    if (equalsIgnoreCase(name, "rect"))
        return LingoValue::rect(window.left, window.top, window.right, window.bottom);
    if (equalsIgnoreCase(name, "visible")) return boolValue(window.visible);
    if (equalsIgnoreCase(name, "modal")) return boolValue(window.modal);
    if (equalsIgnoreCase(name, "name")) return LingoValue::string(window.name);
    if (equalsIgnoreCase(name, "fileName")) return LingoValue::string(window.fileName);
    return LingoValue();
}

void setWindowProperty(MovieWindow& window, std::string_view name, const LingoValue& value) {
    if (equalsIgnoreCase(name, "rect")) {
        if (value.kind() != ValueKind::Rect || value.listSize() < 4) return;
        window.left = toInteger(value.item(0));
        window.top = toInteger(value.item(1));
        window.right = toInteger(value.item(2));
        window.bottom = toInteger(value.item(3));
    } else if (equalsIgnoreCase(name, "fileName")) {
        window.fileName = boundedCopy(plainText(value), maxWindowFileName);
    } else if (equalsIgnoreCase(name, "visible")) {
        window.visible = isTrue(value);
    } else if (equalsIgnoreCase(name, "modal")) {
        window.modal = isTrue(value);
    } else if (equalsIgnoreCase(name, "windowType")) {
        window.windowType = toInteger(value);
    }
}

DecodedText* fieldTextOf(const LingoValue& member, const LingoValue& castLib) {
    Movie* movie = currentContext().movie;
    const int32_t key = memberKeyOf(member, castLib);
    if (!movie || key == 0) return nullptr;
    CastLib* library = nullptr;
    CastMember* found = findMember(*movie, key >> 16, key & 0xFFFF, &library);
    if (!found || !library) return nullptr;
    return decodeText(*library, *found);
}

LingoValue getMovieProperty(int32_t name) {
    if (equalsIgnoreCase(symbolName(name), "actorList")) {
        LingoValue& actorList = stage().actorList;
        if (actorList.kind() != ValueKind::List) actorList = LingoValue::newList(ValueKind::List);
        return actorList;
    }
    return getTheProperty(name);
}

void setMovieProperty(int32_t name, LingoValue value) {
    if (equalsIgnoreCase(symbolName(name), "actorList")) stage().actorList = std::move(value);
}

}  // namespace

LingoValue getTheProperty(int32_t name) {
    const std::string key = asciiLowerCopy(symbolName(name));
    const auto& table = thePropertyTable();
    if (auto found = table.find(key); found != table.end()) return found->second();
    lingoLog("the %s: onbekend", std::string(symbolName(name)).c_str());
    return LingoValue();
}

LingoValue getPropertyById(int32_t group, int32_t property, const LingoValue* operands, int count) {
    if (group == movieScriptGroup) {
        const LingoValue* slot = movieScriptSlot(property);
        return slot ? *slot : LingoValue();
    }
    if (group == spriteGroup) {
        SpriteChannel* sprite = spriteOperand(operands, count);
        if (!sprite) return LingoValue();
        const int32_t* field = spriteField(*sprite, property);
        return integerValue(field ? *field : 0);
    }
    if (group == systemGroup) {
        if (property == 13) return keyText();
        if (property == 16) return integerValue(stage().keyCode);
        return integerValue(0);
    }
    return LingoValue();
}

void setPropertyById(int32_t group, int32_t property, const LingoValue* operands, int count,
                     LingoValue value) {
    if (group == movieScriptGroup) {
        if (LingoValue* slot = movieScriptSlot(property)) *slot = std::move(value);
        return;
    }
    if (group == spriteGroup) {
        SpriteChannel* sprite = spriteOperand(operands, count);
        if (!sprite) return;
        if (int32_t* field = spriteField(*sprite, property))
            *field = property == 25 ? isTrue(value) : toInteger(value);
        currentContext().dirty = true;
    }
}

int32_t memberKeyOf(const LingoValue& member, const LingoValue& castLib) {
    Movie* movie = currentContext().movie;
    if (!movie) return 0;
    if (member.kind() == ValueKind::Member) return member.rawInteger();
    if (member.kind() == ValueKind::String) return findMemberByName(*movie, member.stringBytes(), 0);
    const int32_t library = castLib.isVoid() ? 1 : std::max(toInteger(castLib), 1);
    const int32_t number = toInteger(member);
    return findMember(*movie, library, number) ? (library << 16 | number) : 0;
}

void installEngineHooks() {
    EngineHooks& hooks = engineHooks();
    hooks.getTheProperty = getTheProperty;
    hooks.getPropertyById = getPropertyById;
    hooks.setPropertyById = setPropertyById;
    hooks.getMovieProperty = getMovieProperty;
    hooks.setMovieProperty = setMovieProperty;
    hooks.getObjectProperty = [](const LingoValue& object, int32_t name) {
        MovieWindow* window = object.movieWindow();
        return window ? getWindowProperty(*window, symbolName(name)) : LingoValue();
    };
    hooks.setObjectProperty = [](const LingoValue& object, int32_t name, LingoValue value) {
        if (MovieWindow* window = object.movieWindow()) setWindowProperty(*window, symbolName(name), value);
    };
    hooks.getFieldText = [](const LingoValue& member, const LingoValue& castLib) {
        const DecodedText* text = fieldTextOf(member, castLib);
        return text ? LingoValue::string(text->text) : LingoValue::string("");
    };
    hooks.setFieldText = [](const LingoValue& member, const LingoValue& castLib, const LingoValue& text) {
        if (DecodedText* field = fieldTextOf(member, castLib)) {
            field->text = plainText(text);
            field->decoded = true;
            stage().stageContext.dirty = true;
        }
    };
    hooks.pushContext = pushContext;
    hooks.popContext = popContext;
    hooks.currentMovie = []() -> const Movie* { return currentContext().movie; };
}

}  // namespace tovrank

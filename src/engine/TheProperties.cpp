#include "engine/TheProperties.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/Session.h"
#include "base/Text.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/MemberRefs.h"
#include "engine/Navigation.h"
#include "engine/SpriteHitTest.h"
#include "lingo/Chunks.h"
#include "lingo/Diagnostics.h"
#include "lingo/Runtime.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr int32_t colorDepth = 8;
constexpr int32_t machineType = 256;
constexpr int32_t maxInteger = 2147483647;
constexpr int32_t leftChunkProperty = 11;  // 12 ... 15: the last char, word, item or line
constexpr int32_t floatPrecisionProperty = 0;

LingoValue integer(int32_t value) {
    return LingoValue::integer(value);
}
LingoValue truth(bool value) {
    return LingoValue::integer(value ? 1 : 0);
}

// Milliseconds of the engine clock since `origin`, and the same in ticks (1/60 s).
uint32_t millisecondsSince(uint32_t origin) {
    return engineClock() - origin;
}
int32_t ticksSince(uint32_t origin) {
    return int32_t(uint64_t(millisecondsSince(origin)) * 60 / 1000);
}

// The highest channel whose sprite is under the pointer, 0 when none.
int32_t channelUnderPointer() {
    const ContextPoint pointer = pointerInContext(currentContext());
    return topmostHitSprite(currentContext(), pointer.x, pointer.y);
}

// The member number (without its cast library) of the sprite under the pointer; -1 when none.
LingoValue memberUnderPointer() {
    const int32_t channel = channelUnderPointer();
    return integer(channel ? currentContext().channels[size_t(channel)].member : -1);
}

// The game folder with a trailing backslash, as scripts join file names to it.
LingoValue gameFolderPath() {
    return LingoValue::string(formatText("%s\\", stage().gameFolder.c_str()));
}

LingoValue oneCharacter(char c) {
    return LingoValue::string(std::string_view(&c, 1));
}

LingoValue currentMovieName() {
    const Movie* movie = currentContext().movie;
    return LingoValue::string(movie ? std::string_view(movie->name) : std::string_view());
}

// A read of input or of the clock is a script waiting for the player or for time: the engine has
// had its turn, and the loop may go on for as long as it waits.
LingoValue polled(LingoValue value) {
    noteEngineTurn();
    return value;
}

// Mouse button and pointer polls also keep the window (and a drag) alive in a script's wait loop.
void waitLoopTurn() {
    engineServices().presentation.waitLoopStep();
    noteEngineTurn();
}

LingoValue pollMouseDown() {
    waitLoopTurn();
    return truth(stage().mouseDown);
}

using TheReader = LingoValue (*)();

// Names in lower case.
const std::unordered_map<std::string, TheReader>& thePropertyTable() {
    static const std::unordered_map<std::string, TheReader> table = {
        {"ticks", [] { return polled(integer(ticksSince(stage().clockBase))); }},
        {"milliseconds", [] { return polled(integer(int32_t(millisecondsSince(stage().clockBase)))); }},
        {"frame", [] { return integer(currentContext().frame); }},
        {"clickon", [] { return polled(integer(stage().clickOn)); }},
        {"keycode", [] { return polled(integer(stage().keyCode)); }},
        {"key", [] { return polled(oneCharacter(char(stage().lastKey))); }},
        {"pathname", gameFolderPath},
        {"moviepath", gameFolderPath},
        {"moviename", currentMovieName},
        {"movie", currentMovieName},
        {"stilldown", pollMouseDown},
        {"mousedown", pollMouseDown},
        {"mouseup", [] { return polled(truth(!stage().mouseDown)); }},
        {"mouseh",
         [] {
             waitLoopTurn();
             return integer(pointerInContext(currentContext()).x);
         }},
        {"mousev", [] { return polled(integer(pointerInContext(currentContext()).y)); }},
        {"clickloc", [] { return polled(LingoValue::point(stage().lastClickH, stage().lastClickV)); }},
        {"doubleclick", [] { return polled(truth(stage().doubleClick)); }},
        {"result", [] { return LingoValue(lastResult()); }},
        {"stageleft", [] { return integer(0); }},
        {"stagetop", [] { return integer(0); }},
        {"stageright", [] { return integer(stageWidth); }},
        {"stagebottom", [] { return integer(stageHeight); }},
        {"colordepth", [] { return integer(colorDepth); }},
        {"lastframe",
         [] {
             const Movie* movie = currentContext().movie;
             return integer(movie ? movie->score.frameCount() : 0);
         }},
        {"mousecast", [] { return polled(memberUnderPointer()); }},
        {"mousemember", [] { return polled(memberUnderPointer()); }},
        {"rollover", [] { return polled(integer(channelUnderPointer())); }},
        {"platform", [] { return LingoValue::string("Windows,32"); }},
        {"machinetype", [] { return integer(machineType); }},
        {"maxinteger", [] { return integer(maxInteger); }},
        {"itemdelimiter", [] { return oneCharacter(chunkSettings().itemDelimiter); }},
        {"paramcount", [] { return integer(0); }},
        {"floatprecision", [] { return integer(lingoRuntime().floatPrecision); }},
        {"pausestate", [] { return truth(currentContext().paused); }},
    };
    return table;
}

// ---- movie properties ----------------------------------------------------------------------------

using MovieReader = LingoValue (*)();
using MovieWriter = void (*)(LingoValue value);

struct MovieProperty {
    MovieReader read;
    MovieWriter write;  // nullptr: the value is dropped
};

LingoValue readActorList() {
    LingoValue& actorList = stage().actorList;
    if (actorList.kind() != ValueKind::List) actorList = LingoValue::newList(ValueKind::List);
    return actorList;
}

// Names in lower case.
const std::unordered_map<std::string, MovieProperty>& moviePropertyTable() {
    static const std::unordered_map<std::string, MovieProperty> table = {
        {"actorlist", {readActorList, [](LingoValue value) { stage().actorList = std::move(value); }}},
        {"stage", {[] { return LingoValue::stageWindow(); }, nullptr}},
        {"framepalette", {[] { return integer(stage().framePaletteId); }, nullptr}},
        {"searchpath", {[] { return LingoValue::newList(ValueKind::List); }, nullptr}},
        {"itemdelimiter",
         {[] { return oneCharacter(chunkSettings().itemDelimiter); },
          [](LingoValue value) { setItemDelimiter(plainText(value)); }}},
    };
    return table;
}

const MovieProperty* findMovieProperty(int32_t name) {
    const auto& table = moviePropertyTable();
    const auto found = table.find(asciiLowerCopy(symbolName(name)));
    return found == table.end() ? nullptr : &found->second;
}

// ---- numbered groups -----------------------------------------------------------------------------

LingoValue* eventScriptSlot(int32_t property) {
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

using SystemReader = LingoValue (*)();
using SystemWriter = void (*)(const LingoValue& value);

struct SystemProperty {
    int32_t number;
    SystemReader read;
    SystemWriter write;  // nullptr: ignored
};

const SystemProperty systemProperties[] = {
    {6, [] { return integer(colorDepth); }, nullptr},
    {8, [] { return integer(stage().systemProperty8); },
     [](const LingoValue& value) { stage().systemProperty8 = toInteger(value); }},
    {13, [] { return polled(oneCharacter(char(stage().lastKey))); }, nullptr},
    {14, [] { return polled(integer(ticksSince(stage().lastClickTime))); }, nullptr},
    {16, [] { return polled(integer(stage().keyCode)); }, nullptr},
    {25, [] { return integer(1); }, nullptr},
    {26, [] { return integer(stage().soundLevel); },
     [](const LingoValue& value) {
         // Lingo reads back what it wrote; the mixer keeps to its own range.
         stage().soundLevel = toInteger(value);
         engineServices().audio.setSoundLevel(stage().soundLevel);
     }},
    {27, [] { return integer(int32_t(stage().stageColor)); },
     [](const LingoValue& value) { stage().stageColor = uint32_t(toInteger(value)); }},
    {34, [] { return polled(integer(ticksSince(stage().timerStart))); }, nullptr},
    {36, [] { return integer(1); }, nullptr},
};

const SystemProperty* findSystemProperty(int32_t number) {
    for (const SystemProperty& property : systemProperties)
        if (property.number == number) return &property;
    return nullptr;
}

}  // namespace

LingoValue getTheProperty(int32_t name) {
    const auto& table = thePropertyTable();
    if (auto found = table.find(asciiLowerCopy(symbolName(name))); found != table.end())
        return found->second();
    lingoLog("the %s: onbekend", std::string(symbolName(name)).c_str());
    return LingoValue();
}

LingoValue getMovieProperty(int32_t name) {
    const MovieProperty* property = findMovieProperty(name);
    return property ? property->read() : getTheProperty(name);
}

void setMovieProperty(int32_t name, LingoValue value) {
    const MovieProperty* property = findMovieProperty(name);
    if (property && property->write) property->write(std::move(value));
}

LingoValue getScriptOrLastChunkProperty(int32_t property, const LingoValue* operands, int count) {
    if (property == floatPrecisionProperty) return integer(lingoRuntime().floatPrecision);
    if (const LingoValue* slot = eventScriptSlot(property)) return *slot;
    if (property > leftChunkProperty && count >= 1)
        return lastChunk(operands[0], property - leftChunkProperty);
    return LingoValue();
}

void setScriptOrLastChunkProperty(int32_t property, const LingoValue*, int, LingoValue value) {
    if (property == floatPrecisionProperty) {
        lingoRuntime().floatPrecision =
            std::clamp(toInteger(value), -LingoRuntime::maxFloatPrecision, LingoRuntime::maxFloatPrecision);
        return;
    }
    if (LingoValue* slot = eventScriptSlot(property)) *slot = std::move(value);
}

LingoValue getChunkCountProperty(int32_t property, const LingoValue* operands, int count) {
    const std::string text = count >= 1 ? plainText(operands[0]) : std::string();
    return integer(countChunks(text, property));
}

LingoValue getSoundChannelProperty(int32_t property, const LingoValue* operands, int count) {
    constexpr int32_t fullVolume = 255;
    if (property != 1 || count < 1) return integer(fullVolume);
    return integer(engineServices().audio.getChannelVolume(toInteger(operands[0])));
}

void setSoundChannelProperty(int32_t property, const LingoValue* operands, int count, LingoValue value) {
    if (property == 1 && count >= 1)
        engineServices().audio.setChannelVolume(toInteger(operands[0]), toInteger(value));
}

LingoValue getSystemProperty(int32_t property, const LingoValue*, int) {
    const SystemProperty* found = findSystemProperty(property);
    return found ? found->read() : integer(0);
}

void setSystemProperty(int32_t property, const LingoValue*, int, LingoValue value) {
    const SystemProperty* found = findSystemProperty(property);
    if (found && found->write) found->write(value);
}

LingoValue getCastCountProperty(int32_t property, const LingoValue* operands, int count) {
    const Movie* movie = currentContext().movie;
    if (!movie) return integer(0);
    if (property == 4) return integer(movie->castLibCount());
    if (property != 2) return integer(0);
    int32_t library = count >= 1 ? castLibNumberOf(operands[0]) : 0;
    if (library == 0) library = 1;
    if (library < 1 || library > movie->castLibCount() || !movie->castLibs[size_t(library - 1)])
        return integer(0);
    const CastLib& castLib = *movie->castLibs[size_t(library - 1)];
    return integer(castLib.firstMember + castLib.memberCount() - 1);
}

}  // namespace tovrank

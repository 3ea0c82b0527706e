/*
 * Answers a script's reads and writes of engine properties, addressed by symbol name or by a
 * number within a group. Names are lowered and looked up in tables of small reader and writer
 * functions; a movie property without a row of its own falls back to the general table when read,
 * while such a write is dropped. Numbered properties go through switches, ranges and a short
 * table. The values live in shared state such as stage(), currentContext() and lingoRuntime().
 * Readers that a script may poll while waiting go through polled or waitLoopTurn, which note the
 * engine's turn.
 */
#include "engine/TheProperties.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/Session.h"
#include "base/Text.h"
#include "engine/ClockText.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/Input.h"
#include "engine/MemberRefs.h"
#include "engine/Menus.h"
#include "engine/Navigation.h"
#include "engine/SpriteGeometry.h"
#include "engine/SpriteHitTest.h"
#include "engine/TextImageCache.h"
#include "engine/TextRasterizer.h"
#include "lingo/Chunks.h"
#include "lingo/Diagnostics.h"
#include "lingo/PropertyIds.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"
#include "moviefiles/Text.h"
#include "platform/Platform.h"

namespace tovrank {

namespace {

constexpr int32_t colorDepth = 8;
constexpr int32_t machineType = 256;
constexpr int32_t maxInteger = 2147483647;
// The number of the last-chunk property of chunk type 1, minus one.
constexpr int32_t leftChunkProperty = int32_t(MovieGroupProperty::LastChar) - 1;

LingoValue integer(int32_t value) {
    return LingoValue::integer(value);
}
LingoValue truth(bool value) {
    return LingoValue::integer(value ? 1 : 0);
}

// Milliseconds of the engine clock since `origin`, and the same in ticks (1/60 s).
uint32_t millisecondsSince(uint32_t origin) {
    // The unsigned difference stays right when the clock has wrapped past its 32 bits since
    // `origin`.
    return engineClock() - origin;
}
int32_t ticksSince(uint32_t origin) {
    // Multiplied in 64 bits, since 60 times the milliseconds would overflow 32 bits after some
    // 19.9 hours. The result is rounded down: 1500 ms are 90 ticks, and 16 ms are still 0.
    return int32_t(uint64_t(millisecondsSince(origin)) * 60 / 1000);
}

// The highest channel whose sprite is under the pointer, 0 when none.
int32_t channelUnderPointer() {
    // The pointer has to be in the coordinates of the current context, the same context whose
    // sprites are tested.
    const Point pointer = pointerInContext(currentContext());
    return topmostHitSprite(currentContext(), pointer.x, pointer.y);
}

// The member number (without its cast library) of the sprite under the pointer; -1 when none.
LingoValue memberUnderPointer() {
    const int32_t channel = channelUnderPointer();
    // Channel numbers index the array directly. Channel 0 stands for no sprite here, so it must
    // not be looked up.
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
    // The value is already computed when this runs, as it is the argument; the call only records
    // the turn and leaves the value as it is.
    noteEngineTurn();
    return value;
}

// Mouse button and pointer polls also keep the window (and a drag) alive in a script's wait loop.
void waitLoopTurn() {
    // Runs before the caller reads its state, so the button or the pointer is read as it stands
    // after the step.
    engineServices().presentation.waitLoopStep();
    noteEngineTurn();
}

LingoValue pollMouseDown() {
    // Serves both "the mouseDown" and "the stillDown", which therefore read the same state.
    waitLoopTurn();
    return truth(stage().mouseDown);
}

// The character of a field sprite under the pointer: the field's text and the character's byte
// offset in it; no text when the pointer is over no character of a field.
struct CharUnderPointer {
    const std::string* text = nullptr;
    int32_t index = -1;
};

CharUnderPointer charUnderPointer() {
    MovieContext& context = currentContext();
    const int32_t channel = channelUnderPointer();
    CastLib* castLib = nullptr;
    CastMember* member = channel ? channelMember(context, channel, &castLib) : nullptr;
    // Everything but a field sprite ends here with the default result, whose null text is what
    // callers test for.
    if (!member || !castLib || member->type != MemberType::field) return {};
    const DecodedText* text = decodeText(*castLib, *member);
    if (!text) return {};
    const Point pointer = pointerInContext(context);
    const Rect rect = spriteRect(context, channel);
    const TextAreaPlacement area = textAreaPlacement(*text);
    // charIndexAt gets the pointer relative to the text area, so the sprite's corner and the
    // area's inset are subtracted. The wrapping helpers are there because plain signed overflow is
    // undefined in C++, and extreme sprite positions could cause it.
    const int32_t index = charIndexAt(*text, fontForText(*text), area.width,
                                      wrappingSub(pointer.x, wrappingAdd(rect.left, area.inset)),
                                      wrappingSub(pointer.y, wrappingAdd(rect.top, area.inset)));
    if (index < 0) return {};
    // Points into the decoded text rather than copying it, so the result is meant to be used at
    // once and not kept.
    return {&text->text, index};
}

// The number of the char, word, item or line (chunk types 1 ... 4) under the pointer in a field
// sprite; -1 when there is none (also over the space between two words).
LingoValue chunkUnderPointer(int32_t type) {
    const CharUnderPointer under = charUnderPointer();
    if (!under.text) return integer(-1);
    const std::string_view text(*under.text);
    const size_t index = size_t(under.index);
    // Character offsets start at 0, chunk numbers at 1.
    if (type == 1) return integer(under.index + 1);
    if (type == 2) {
        // A character that holds no word by itself is white space between words. Otherwise the
        // words up to and including this character are counted: in "one two" the t at offset 4
        // gives "one t", so word 2.
        if (countChunks(text.substr(index, 1), 2) == 0) return integer(-1);
        return integer(countChunks(text.substr(0, index + 1), 2));
    }
    // The separators before the character, each starting one more item or line.
    return integer(countChunks(std::string(text.substr(0, index)) + 'x', type));
}

// The selected text of the field that has the insertion point; "" when no field has it.
LingoValue selectionText() {
    MovieContext& context = currentContext();
    const int32_t channel = focusedFieldChannel(context);
    CastLib* castLib = nullptr;
    CastMember* member = channel ? channelMember(context, channel, &castLib) : nullptr;
    const DecodedText* text = member && castLib ? decodeText(*castLib, *member) : nullptr;
    if (!text) return LingoValue::string("");
    const int32_t size = int32_t(text->text.size());
    // The stored selection may lie outside the text, since scripts can set both ends freely. The
    // start is forced into the text first and the end then to no less than the start, so a
    // reversed selection yields "": with 5 characters, start 3 and end 1 both become 3.
    const int32_t start = std::clamp(stage().selStart, 0, size);
    const int32_t end = std::clamp(stage().selEnd, start, size);
    return LingoValue::string(std::string_view(text->text).substr(size_t(start), size_t(end - start)));
}

// The wall clock, not the engine clock: headless runs read the real date and time as well.
LingoValue dateProperty(ClockForm form) {
    return polled(LingoValue::string(dateText(platform::localTime(), form)));
}
LingoValue timeProperty(ClockForm form) {
    return polled(LingoValue::string(timeText(platform::localTime(), form)));
}

LingoValue labelList() {
    const Movie* movie = currentContext().movie;
    return LingoValue::string(movie ? labelListText(*movie) : std::string());
}

// The label of the current frame; 0 when the frame has none.
LingoValue frameLabel() {
    const MovieContext& context = currentContext();
    // Without a movie there is no label to find either, and the result is the same 0 as for a
    // frame that has none.
    const Label* label = context.movie ? labelOnFrame(*context.movie, context.frame) : nullptr;
    return label ? LingoValue::string(label->name) : integer(0);
}

using TheReader = LingoValue (*)();

// Names in lower case.
const std::unordered_map<std::string, TheReader>& thePropertyTable() {
    // Built on the first call and kept. getTheProperty lowers the name before it searches, so a
    // key with a capital would never be found. A new row that reads input or time should go
    // through polled, as its neighbours do; constants and movie data need no such call.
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
             // The horizontal position runs a full wait-loop step, while mouseV just notes the
             // turn. A script that reads both in one round thus steps the loop once, and not
             // between the two when it asks for mouseH first.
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
             // A frame count of 0 stands for having no movie.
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
        {"date", [] { return dateProperty(ClockForm::ShortForm); }},
        {"time", [] { return timeProperty(ClockForm::ShortForm); }},
        // On Windows the command key is the Control key.
        {"commanddown", [] { return polled(truth(stage().controlDown)); }},
        {"controldown", [] { return polled(truth(stage().controlDown)); }},
        {"optiondown", [] { return polled(truth(stage().optionDown)); }},
        {"shiftdown", [] { return polled(truth(stage().shiftDown)); }},
        {"mousechar", [] { return polled(chunkUnderPointer(1)); }},
        {"mouseword", [] { return polled(chunkUnderPointer(2)); }},
        {"mouseitem", [] { return polled(chunkUnderPointer(3)); }},
        {"mouseline", [] { return polled(chunkUnderPointer(4)); }},
        // The older layout's compiler reads the lastClick by name (the newer by number in group 7).
        {"lastclick", [] { return polled(integer(ticksSince(stage().lastClickTime))); }},
        {"labellist", labelList},
        {"framelabel", frameLabel},
        {"selection", selectionText},
        {"updatemovieenabled", [] { return integer(stage().updateMovieEnabled); }},
    };
    return table;
}

// ---- movie properties ----------------------------------------------------------------------------

using MovieReader = LingoValue (*)();
using MovieWriter = void (*)(LingoValue value);

// One row of the movie property table. Unlike the general table it has a writer, which takes the
// value by copy so that it can be moved into place.
struct MovieProperty {
    MovieReader read;
    MovieWriter write;  // nullptr: the value is dropped
};

LingoValue readActorList() {
    LingoValue& actorList = stage().actorList;
    // The writer stores whatever a script assigns, so the kind is checked here instead. A new list
    // is put into the stage state before it is returned, so that the stage holds a list from then
    // on and the next read does not make another.
    if (actorList.kind() != ValueKind::List) actorList = LingoValue::newList(ValueKind::List);
    return actorList;
}

// Names in lower case.
const std::unordered_map<std::string, MovieProperty>& moviePropertyTable() {
    // Rows here come before those of thePropertyTable when a movie property is read.
    // "itemdelimiter" and "updatemovieenabled" stand in both tables because getTheProperty does
    // not look here; a change to one reader belongs in the other as well.
    static const std::unordered_map<std::string, MovieProperty> table = {
        {"actorlist", {readActorList, [](LingoValue value) { stage().actorList = std::move(value); }}},
        {"stage", {[] { return LingoValue::stageWindow(); }, nullptr}},
        {"framepalette", {[] { return integer(stage().framePaletteId); }, nullptr}},
        {"searchpath", {[] { return LingoValue::newList(ValueKind::List); }, nullptr}},
        {"itemdelimiter",
         {[] { return oneCharacter(chunkSettings().itemDelimiter); },
          [](LingoValue value) { setItemDelimiter(plainText(value)); }}},
        {"updatemovieenabled",
         {[] { return integer(stage().updateMovieEnabled); },
          [](LingoValue value) { stage().updateMovieEnabled = toInteger(value); }}},
    };
    return table;
}

const MovieProperty* findMovieProperty(int32_t name) {
    const auto& table = moviePropertyTable();
    // Lowered in the same way as in getTheProperty. The pointer returned stays valid, as the table
    // is static and is not changed after it is built.
    const auto found = table.find(asciiLowerCopy(symbolName(name)));
    return found == table.end() ? nullptr : &found->second;
}

// ---- numbered groups -----------------------------------------------------------------------------

LingoValue* eventScriptSlot(int32_t property) {
    // The slots belong to the current movie context, so each context keeps its own event scripts.
    // Reading and writing share this one mapping, and nullptr tells the caller that the number is
    // no event script.
    MovieContext& context = currentContext();
    switch (MovieGroupProperty(property)) {
        case MovieGroupProperty::MouseDownScript:
            return &context.mouseDownScript;
        case MovieGroupProperty::MouseUpScript:
            return &context.mouseUpScript;
        case MovieGroupProperty::KeyDownScript:
            return &context.keyDownScript;
        case MovieGroupProperty::KeyUpScript:
            return &context.keyUpScript;
        default:
            return nullptr;
    }
}

using SystemReader = LingoValue (*)();
using SystemWriter = void (*)(const LingoValue& value);

// One numbered system property. The writer takes a reference, as the writers in the table convert
// the value to an integer and have no need to own it.
struct SystemValue {
    SystemProperty number;
    SystemReader read;
    SystemWriter write;  // nullptr: ignored
};

// The time and the date in their short, abbreviated and long forms.
bool isClockProperty(int32_t property) {
    // Relies on the six clock numbers being consecutive, with ShortTime the lowest and LongDate
    // the highest. A different number placed between them would be answered as a date.
    return property >= int32_t(MovieGroupProperty::ShortTime) &&
           property <= int32_t(MovieGroupProperty::LongDate);
}

LingoValue clockProperty(int32_t property) {
    switch (MovieGroupProperty(property)) {
        case MovieGroupProperty::ShortTime:
            return timeProperty(ClockForm::ShortForm);
        case MovieGroupProperty::AbbreviatedTime:
            return timeProperty(ClockForm::Abbreviated);
        case MovieGroupProperty::LongTime:
            return timeProperty(ClockForm::LongForm);
        case MovieGroupProperty::ShortDate:
            return dateProperty(ClockForm::ShortForm);
        case MovieGroupProperty::AbbreviatedDate:
            return dateProperty(ClockForm::Abbreviated);
        // Stands for LongDate; getScriptOrLastChunkProperty lets just the numbers of
        // isClockProperty through to here.
        default:
            return dateProperty(ClockForm::LongForm);
    }
}

// 36 reads 1; its name is not known.
constexpr auto systemProperty36 = SystemProperty(36);

// Searched from the top by findSystemProperty, so the first row with a number counts. The timer
// and the last click are kept as clock moments and turned into elapsed ticks on reading. The stage
// colour is stored unsigned but handed out as a signed integer.
const SystemValue systemProperties[] = {
    {SystemProperty::ColorDepth, [] { return integer(colorDepth); }, nullptr},
    // Stored and read back, with no other effect.
    {SystemProperty::ExitLock, [] { return integer(stage().exitLock); },
     [](const LingoValue& value) { stage().exitLock = toInteger(value); }},
    {SystemProperty::Key, [] { return polled(oneCharacter(char(stage().lastKey))); }, nullptr},
    {SystemProperty::LastClick, [] { return polled(integer(ticksSince(stage().lastClickTime))); }, nullptr},
    {SystemProperty::KeyCode, [] { return polled(integer(stage().keyCode)); }, nullptr},
    {SystemProperty::SoundEnabled, [] { return integer(1); }, nullptr},
    {SystemProperty::SoundLevel, [] { return integer(stage().soundLevel); },
     [](const LingoValue& value) {
         // Lingo reads back what it wrote; the mixer keeps to its own range.
         stage().soundLevel = toInteger(value);
         // Passes on the stored level right after the assignment, so that the sound follows the
         // script at once.
         engineServices().audio.setSoundLevel(stage().soundLevel);
     }},
    {SystemProperty::SelEnd, [] { return integer(stage().selEnd); },
     [](const LingoValue& value) { stage().selEnd = toInteger(value); }},
    {SystemProperty::SelStart, [] { return integer(stage().selStart); },
     [](const LingoValue& value) { stage().selStart = toInteger(value); }},
    {SystemProperty::StageColor, [] { return integer(int32_t(stage().stageColor)); },
     [](const LingoValue& value) { stage().stageColor = uint32_t(toInteger(value)); }},
    {SystemProperty::Timer, [] { return polled(integer(ticksSince(stage().timerStart))); }, nullptr},
    {systemProperty36, [] { return integer(1); }, nullptr},
};

const SystemValue* findSystemProperty(int32_t number) {
    for (const SystemValue& property : systemProperties)
        if (int32_t(property.number) == number) return &property;
    return nullptr;
}

}  // namespace

LingoValue getTheProperty(int32_t name) {
    const auto& table = thePropertyTable();
    // The readers take no arguments and find the current context and stage themselves, so they
    // must be called while the right context is current.
    if (auto found = table.find(asciiLowerCopy(symbolName(name))); found != table.end())
        return found->second();
    // An unknown name does not stop the script: it is logged, and the script gets a default-made
    // value.
    lingoLog("the %s: onbekend", std::string(symbolName(name)).c_str());
    return LingoValue();
}

LingoValue getMovieProperty(int32_t name) {
    const MovieProperty* property = findMovieProperty(name);
    // The fallback makes the general properties readable as movie properties too; a name in
    // neither table ends in the log line of getTheProperty.
    return property ? property->read() : getTheProperty(name);
}

void setMovieProperty(int32_t name, LingoValue value) {
    const MovieProperty* property = findMovieProperty(name);
    // There is no fallback for writing. An assignment to a name that only the general table has,
    // such as "ticks", is dropped without a log line, like one to a row without a writer.
    if (property && property->write) property->write(std::move(value));
}

LingoValue getScriptOrLastChunkProperty(int32_t property, const LingoValue* operands, int count) {
    if (property == int32_t(MovieGroupProperty::FloatPrecision))
        return integer(lingoRuntime().floatPrecision);
    // Returns a copy of the script value, so the caller cannot change the slot through it.
    if (const LingoValue* slot = eventScriptSlot(property)) return *slot;
    if (isClockProperty(property)) return clockProperty(property);
    // This test has no upper bound, so the fixed numbers above must be dealt with first. The
    // difference is the chunk type: LastChar gives 1, the number after it 2.
    if (property > leftChunkProperty && count >= 1)
        return lastChunk(operands[0], property - leftChunkProperty);
    return LingoValue();
}

void setScriptOrLastChunkProperty(int32_t property, const LingoValue*, int, LingoValue value) {
    if (property == int32_t(MovieGroupProperty::FloatPrecision)) {
        // Negative values are kept, down to minus the maximum, so the limit works on the size of
        // the number and not on its sign.
        lingoRuntime().floatPrecision =
            std::clamp(toInteger(value), -LingoRuntime::maxFloatPrecision, LingoRuntime::maxFloatPrecision);
        return;
    }
    // Writes to clock and last-chunk numbers find no slot and have no effect.
    if (LingoValue* slot = eventScriptSlot(property)) *slot = std::move(value);
}

LingoValue getChunkCountProperty(int32_t property, const LingoValue* operands, int count) {
    // The property number is itself the chunk type here, without an offset. With no operand the
    // chunks of an empty text are counted.
    const std::string text = count >= 1 ? plainText(operands[0]) : std::string();
    return integer(countChunks(text, property));
}

LingoValue getSoundChannelProperty(int32_t property, const LingoValue* operands, int count) {
    constexpr int32_t fullVolume = 255;
    // Property 1 is the volume, with the channel as first operand. Other numbers, and a read
    // without a channel, answer full volume instead of failing.
    if (property != 1 || count < 1) return integer(fullVolume);
    return integer(engineServices().audio.getChannelVolume(toInteger(operands[0])));
}

void setSoundChannelProperty(int32_t property, const LingoValue* operands, int count, LingoValue value) {
    // The volume is passed on as the script gave it, with no limit applied here.
    if (property == 1 && count >= 1)
        engineServices().audio.setChannelVolume(toInteger(operands[0]), toInteger(value));
}

LingoValue getSystemProperty(int32_t property, const LingoValue*, int) {
    const SystemValue* found = findSystemProperty(property);
    // An unknown number reads as 0 and is not logged, unlike an unknown name in getTheProperty.
    return found ? found->read() : integer(0);
}

void setSystemProperty(int32_t property, const LingoValue*, int, LingoValue value) {
    const SystemValue* found = findSystemProperty(property);
    // Unknown numbers and rows without a writer are both passed over silently.
    if (found && found->write) found->write(value);
}

LingoValue getCastCountProperty(int32_t property, const LingoValue* operands, int count) {
    // Answered before the movie is looked at, because menus can be counted without one.
    if (property == int32_t(CastCountProperty::NumberOfMenus)) return integer(installedMenuCount());
    const Movie* movie = currentContext().movie;
    if (!movie) return integer(0);
    if (property == int32_t(CastCountProperty::NumberOfCastLibs)) return integer(movie->castLibCount());
    if (property != int32_t(CastCountProperty::NumberOfCastMembers)) return integer(0);
    int32_t library = count >= 1 ? castLibNumberOf(operands[0]) : 0;
    // No operand, or a library number of 0, means the first cast library.
    if (library == 0) library = 1;
    // Library numbers start at 1 and the vector at 0. The last test covers a library that is
    // numbered but has no object behind its pointer.
    if (library < 1 || library > movie->castLibCount() || !movie->castLibs[size_t(library - 1)])
        return integer(0);
    const CastLib& castLib = *movie->castLibs[size_t(library - 1)];
    // This is the highest member number rather than the amount of members: a library that starts
    // at 10 and holds 5 gives 10 + 5 - 1 = 14. Scripts can therefore loop up to it by member
    // number.
    return integer(castLib.firstMember + castLib.memberCount() - 1);
}

}  // namespace tovrank

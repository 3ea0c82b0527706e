/*
 * Connects Lingo command names to the native functions that carry them out. Each function receives
 * the call's arguments as a span and hands its value back through `result`; a command with no
 * value to give leaves `result` as the caller set it. Most are thin: they convert arguments, then
 * change the current movie context or the stage, or pass the work to an engine service. The table
 * near the end pairs names with functions, and registerEngineCommands enters its rows after the
 * language's own builtins.
 */
#include "engine/EngineCommands.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/Log.h"
#include "base/Session.h"
#include "base/Text.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/MemberRefs.h"
#include "engine/Menus.h"
#include "engine/Navigation.h"
#include "engine/PuppetCommands.h"
#include "engine/SoundCommands.h"
#include "engine/SpriteCommands.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Builtins.h"
#include "lingo/Diagnostics.h"
#include "lingo/KnownSymbol.h"
#include "lingo/Literal.h"
#include "lingo/Objects.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

// Longer alert texts are cut to this length, both in the log and in the message shown.
constexpr size_t maxAlertText = 1023;
constexpr size_t maxXtraName = 63;
// `new` on an XObject passes the method name and at most this many further arguments.
constexpr size_t maxXObjectNewArguments = 7;

void goCommand(LingoValue&, std::span<const LingoValue> arguments) {
    requestGo(arguments);
}

void markerCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    result = LingoValue::integer(markerFrame(currentContext(), toInteger(argumentAt(arguments, 0))));
}

// label(name): the frame of the label, 0 when the movie has none of that name.
void labelCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    // The context may have no movie; the answer is then 0, the same as for an unknown label.
    const Movie* movie = currentContext().movie;
    result = LingoValue::integer(movie ? labelFrame(*movie, plainText(argumentAt(arguments, 0))) : 0);
}

void updateStageCommand(LingoValue&, std::span<const LingoValue>) {
    // Presents from inside the running handler, which goes on only once presentFrame has returned.
    engineServices().presentation.presentFrame();
}

void puppetSpriteCommand(LingoValue&, std::span<const LingoValue> arguments) {
    MovieContext& context = currentContext();
    // The channel number comes from the script, so it is checked before it is used as an index; a
    // channel the context does not accept is ignored without a log line.
    const int32_t channel = toInteger(argumentAt(arguments, 0));
    if (context.validChannel(channel))
        context.channels[size_t(channel)].puppet = isTrue(argumentAt(arguments, 1));
}

// Also serves `cast` and `field`: all three give a member reference, so `field` yields the
// reference and not the text in it. The second argument is the one that selects the cast library.
void memberCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    result = memberRefOf(argumentAt(arguments, 0), argumentAt(arguments, 1));
}

void scriptCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    // Finds the member the same way as memberCommand, then needs it to have a script. Without a
    // member or a script the call is logged and `result` stays untouched.
    const CastMember* member = memberOfRef(memberRefOf(argumentAt(arguments, 0), argumentAt(arguments, 1)));
    if (member && member->script) {
        result = LingoValue::script(member->script);
        return;
    }
    lingoLog("script niet gevonden");
}

void castLibCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    result = LingoValue::castLib(castLibNumberOf(argumentAt(arguments, 0)));
}

// new(object, arguments ...) and birth: a child object of a script, or an XObject's own `new`.
void newCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    static KnownSymbol newMethod("new");
    const LingoValue& object = argumentAt(arguments, 0);
    // Taking subspan(1) of an empty span is undefined, so a call without arguments keeps its empty
    // span.
    const std::span<const LingoValue> further = arguments.empty() ? arguments : arguments.subspan(1);
    // A symbol in place of an object ends the call quietly: `result` is not set and, unlike for
    // other unsuitable values, nothing is logged.
    if (object.kind() == ValueKind::Symbol) return;
    if (object.kind() == ValueKind::XObject) {
        // Slot 0 is for the method name and the script's arguments follow it: new(x, a, b) sends
        // #new, a, b with a count of 3. Arguments past the seventh are dropped, which keeps the
        // copy inside the array.
        std::array<LingoValue, maxXObjectNewArguments + 1> call;
        call[0] = LingoValue::symbol(newMethod());
        const size_t passed = std::min(further.size(), maxXObjectNewArguments);
        std::copy_n(further.begin(), passed, call.begin() + 1);
        result = engineHooks().callXObjectMethod(object, call.data(), int(passed + 1));
        return;
    }
    if (ScriptRecord* script = object.scriptRecord()) {
        // Script objects have no such limit: all further arguments are passed on, without the
        // script itself.
        result = newInstance(script, further.data(), int(further.size()));
        return;
    }
    lingoLog("birth/new op geen script");
}

void spriteCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    // A sprite reference is just its channel number as an integer; the number is not checked here.
    result = LingoValue::integer(toInteger(argumentAt(arguments, 0)));
}

void startTimerCommand(LingoValue&, std::span<const LingoValue>) {
    // Stores the current clock reading as the starting point; nothing runs in the background.
    stage().timerStart = engineClock();
}

// The cursor outside sprites that set their own: Lingo's global `_cursor`.
void cursorCommand(LingoValue&, std::span<const LingoValue> arguments) {
    // The global is created when no script has set it yet, so the assignment works on first use
    // too.
    findOrCreateGlobal(intern("_cursor")) = argumentAt(arguments, 0);
}

void dontPassEventCommand(LingoValue&, std::span<const LingoValue>) {
    // Only raises a flag on the stage; the running handler continues with its next statement.
    stage().dontPassRequested = true;
}

// halt and quit: every running handler stops and the main loop ends.
void haltCommand(LingoValue&, std::span<const LingoValue>) {
    // Both are needed: the abort flag stops the handlers, and quitState ends the main loop, which
    // abortCommand leaves alone.
    stage().quitState = 2;
    abortRequested() = true;
}

void abortCommand(LingoValue&, std::span<const LingoValue>) {
    abortRequested() = true;
}

void alertCommand(LingoValue&, std::span<const LingoValue> arguments) {
    const std::string text = boundedCopy(plainText(argumentAt(arguments, 0)), maxAlertText);
    // The text goes in as an argument and not as the format, so a percent sign in it prints as it
    // is. The log line is written in headless runs as well, where no message is shown.
    logPrintf("[alert] %s\n", text.c_str());
    if (!session().headlessMode) engineServices().presentation.showMessage(text);
}

void putCommand(LingoValue&, std::span<const LingoValue> arguments) {
    // The whole line is built first and logged in one call. Every value is followed by a space,
    // the last one included: values a and b give "-- a b " and then the line end, and no arguments
    // give "-- " alone.
    std::string line = "-- ";
    for (const LingoValue& argument : arguments) {
        formatValue(argument, line, true);
        line += ' ';
    }
    line += '\n';
    logText(line);
}

void clearGlobalsCommand(LingoValue&, std::span<const LingoValue>) {
    clearGlobals();
}

void openXLibCommand(LingoValue&, std::span<const LingoValue> arguments) {
    engineServices().extensions.openXLib(argumentAt(arguments, 0));
}

void xtraCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    // The name is cut to maxXtraName before the extension service sees it, so names that differ
    // only after that point reach it as the same one.
    result = engineServices().extensions.createXObject(
        boundedCopy(plainText(argumentAt(arguments, 0)), maxXtraName));
}

void windowCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    // Naming a window is enough to create it, so a script can set one up before opening it.
    result = LingoValue::window(&findOrCreateWindow(plainText(argumentAt(arguments, 0))));
}

void openCommand(LingoValue&, std::span<const LingoValue> arguments) {
    // A value that is not a window gives a null pointer here, and the command then does nothing.
    // closeCommand and forgetCommand follow the same rule.
    if (MovieWindow* window = argumentAt(arguments, 0).movieWindow()) openWindow(*window);
}

void closeCommand(LingoValue&, std::span<const LingoValue> arguments) {
    if (MovieWindow* window = argumentAt(arguments, 0).movieWindow()) closeWindow(*window);
}

void forgetCommand(LingoValue&, std::span<const LingoValue> arguments) {
    if (MovieWindow* window = argumentAt(arguments, 0).movieWindow()) forgetWindow(*window);
}

void pauseCommand(LingoValue&, std::span<const LingoValue>) {
    // Pauses only the context whose script is running, so a script in a window does not pause the
    // stage.
    currentContext().paused = true;
}

void continueCommand(LingoValue&, std::span<const LingoValue>) {
    // Clears more than pauseCommand sets: a script running in a window's context also releases the
    // stage, not just its own movie.
    stage().stageContext.paused = false;
    currentContext().paused = false;
}

void doCommand(LingoValue&, std::span<const LingoValue> arguments) {
    // The argument is turned into text first and then run as Lingo.
    runCommandText(plainText(argumentAt(arguments, 0)));
}

// The printing service takes the command's arguments as they came.
void forwardToPrinting(const std::string& command, std::span<const LingoValue> arguments) {
    // The service tells the commands apart by the name alone, so it must match the spelling it
    // expects. The pointer refers to the caller's arguments, which are valid during this call.
    engineServices().printing.printCommand(command, arguments.data(), int(arguments.size()));
}

void printCommand(LingoValue&, std::span<const LingoValue> arguments) {
    forwardToPrinting("print", arguments);
}

void setDocumentNameCommand(LingoValue&, std::span<const LingoValue> arguments) {
    forwardToPrinting("setDocumentName", arguments);
}

void setLandscapeModeCommand(LingoValue&, std::span<const LingoValue> arguments) {
    forwardToPrinting("setLandscapeMode", arguments);
}

// Commands that have nothing to do: members are decoded on first use and kept, timing is the frame
// loop's, and there is only one window to bring forward.
void nothingCommand(LingoValue&, std::span<const LingoValue>) {}

// One row of the command table: the name as scripts write it and the function that runs for it.
// The function must have the common signature, even if it ignores `result` or the arguments.
struct CommandEntry {
    const char* name;
    NativeFunction function;
};

// Several names may share a function, as `halt` and `quit` or `birth` and `new` do. Rows with
// nothingCommand keep those names registered, so scripts can call them with no effect. Functions
// not defined above come from the sprite, sound, puppet and menu headers.
constexpr CommandEntry engineCommands[] = {
    {"go", goCommand},
    {"marker", markerCommand},
    {"label", labelCommand},
    {"installMenu", installMenuCommand},
    {"updateStage", updateStageCommand},
    {"puppetSprite", puppetSpriteCommand},
    {"member", memberCommand},
    {"cast", memberCommand},
    {"field", memberCommand},
    {"script", scriptCommand},
    {"castLib", castLibCommand},
    {"sprite", spriteCommand},
    {"birth", newCommand},
    {"new", newCommand},
    {"puppetSound", puppetSoundCommand},
    {"soundBusy", soundBusyCommand},
    {"sound", soundCommand},
    {"puppetPalette", puppetPaletteCommand},
    {"puppetTransition", puppetTransitionCommand},
    {"startTimer", startTimerCommand},
    {"spriteBox", spriteBoxCommand},
    {"rollOver", rollOverCommand},
    {"cursor", cursorCommand},
    {"constrainH", constrainHCommand},
    {"constrainV", constrainVCommand},
    {"dontPassEvent", dontPassEventCommand},
    {"halt", haltCommand},
    {"quit", haltCommand},
    {"abort", abortCommand},
    {"alert", alertCommand},
    {"put", putCommand},
    {"clearGlobals", clearGlobalsCommand},
    {"openXLib", openXLibCommand},
    {"closeXLib", nothingCommand},
    {"xtra", xtraCommand},
    {"window", windowCommand},
    {"open", openCommand},
    {"close", closeCommand},
    {"forget", forgetCommand},
    {"moveToFront", nothingCommand},
    {"preLoad", nothingCommand},
    {"preLoadCast", nothingCommand},
    {"preloadMember", nothingCommand},
    {"unLoadCast", nothingCommand},
    {"unloadMember", nothingCommand},
    {"pause", pauseCommand},
    {"continue", continueCommand},
    {"do", doCommand},
    {"erase", nothingCommand},
    {"print", printCommand},
    {"setDocumentName", setDocumentNameCommand},
    {"setMargins", nothingCommand},
    {"setLandscapeMode", setLandscapeModeCommand},
    {"param", nothingCommand},
    {"delay", nothingCommand},
    {"beep", nothingCommand},
};

}  // namespace

// A new command needs only a function and a row in the table; this loop picks it up.
void registerEngineCommands() {
    registerLingoBuiltins();
    for (const CommandEntry& command : engineCommands)
        registerBuiltin(command.name, command.function);
}

}  // namespace tovrank

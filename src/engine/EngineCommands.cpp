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
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr size_t maxAlertText = 1023;
constexpr size_t maxXtraName = 63;
// `new` on an XObject passes the method name and at most this many further arguments.
constexpr int maxXObjectNewArguments = 7;

const LingoValue& arg(const LingoValue* arguments, int count, int index) {
    return argumentAt(arguments, count, index);
}

void goCommand(LingoValue&, const LingoValue* arguments, int count) {
    requestGo(arguments, count);
}

void markerCommand(LingoValue& result, const LingoValue* arguments, int count) {
    result = LingoValue::integer(markerFrame(currentContext(), toInteger(arg(arguments, count, 0))));
}

// label(name): the frame of the label, 0 when the movie has none of that name.
void labelCommand(LingoValue& result, const LingoValue* arguments, int count) {
    const Movie* movie = currentContext().movie;
    result = LingoValue::integer(movie ? labelFrame(*movie, plainText(arg(arguments, count, 0))) : 0);
}

void updateStageCommand(LingoValue&, const LingoValue*, int) {
    engineServices().presentation.presentFrame();
}

void puppetSpriteCommand(LingoValue&, const LingoValue* arguments, int count) {
    MovieContext& context = currentContext();
    const int32_t channel = toInteger(arg(arguments, count, 0));
    if (context.validChannel(channel))
        context.channels[size_t(channel)].puppet = isTrue(arg(arguments, count, 1));
}

void memberCommand(LingoValue& result, const LingoValue* arguments, int count) {
    result = memberRefOf(arg(arguments, count, 0), arg(arguments, count, 1));
}

void scriptCommand(LingoValue& result, const LingoValue* arguments, int count) {
    const CastMember* member = memberOfRef(memberRefOf(arg(arguments, count, 0), arg(arguments, count, 1)));
    if (member && member->script) {
        result = LingoValue::script(member->script);
        return;
    }
    lingoLog("script niet gevonden");
}

void castLibCommand(LingoValue& result, const LingoValue* arguments, int count) {
    result = LingoValue::castLib(castLibNumberOf(arg(arguments, count, 0)));
}

// new(object, arguments ...) and birth: a child object of a script, or an XObject's own `new`.
void newCommand(LingoValue& result, const LingoValue* arguments, int count) {
    static KnownSymbol newMethod("new");
    const LingoValue& object = arg(arguments, count, 0);
    const LingoValue* further = count > 1 ? arguments + 1 : nullptr;
    const int furtherCount = std::max(count - 1, 0);
    if (object.kind() == ValueKind::Symbol) return;
    if (object.kind() == ValueKind::XObject) {
        std::array<LingoValue, maxXObjectNewArguments + 1> call;
        call[0] = LingoValue::symbol(newMethod());
        const int passed = std::min(furtherCount, maxXObjectNewArguments);
        std::copy(further, further + passed, call.begin() + 1);
        result = engineHooks().callXObjectMethod(object, call.data(), passed + 1);
        return;
    }
    if (ScriptRecord* script = object.scriptRecord()) {
        result = newInstance(script, further, furtherCount);
        return;
    }
    lingoLog("birth/new op geen script");
}

void spriteCommand(LingoValue& result, const LingoValue* arguments, int count) {
    result = LingoValue::integer(toInteger(arg(arguments, count, 0)));
}

void startTimerCommand(LingoValue&, const LingoValue*, int) {
    stage().timerStart = engineClock();
}

// The cursor outside sprites that set their own: Lingo's global `_cursor`.
void cursorCommand(LingoValue&, const LingoValue* arguments, int count) {
    findOrCreateGlobal(intern("_cursor")) = arg(arguments, count, 0);
}

void dontPassEventCommand(LingoValue&, const LingoValue*, int) {
    stage().dontPassRequested = true;
}

// halt and quit: every running handler stops and the main loop ends.
void haltCommand(LingoValue&, const LingoValue*, int) {
    stage().quitState = 2;
    abortRequested() = true;
}

void abortCommand(LingoValue&, const LingoValue*, int) {
    abortRequested() = true;
}

void alertCommand(LingoValue&, const LingoValue* arguments, int count) {
    const std::string text = boundedCopy(plainText(arg(arguments, count, 0)), maxAlertText);
    logPrintf("[alert] %s\n", text.c_str());
    if (!session().headlessMode) engineServices().presentation.showMessage(text);
}

void putCommand(LingoValue&, const LingoValue* arguments, int count) {
    std::string line = "-- ";
    for (int i = 0; i < count; ++i) {
        formatValue(arguments[i], line, true);
        line += ' ';
    }
    line += '\n';
    logText(line);
}

void clearGlobalsCommand(LingoValue&, const LingoValue*, int) {
    clearGlobals();
}

void openXLibCommand(LingoValue&, const LingoValue* arguments, int count) {
    engineServices().extensions.openXLib(arg(arguments, count, 0));
}

void xtraCommand(LingoValue& result, const LingoValue* arguments, int count) {
    result = engineServices().extensions.createXObject(
        boundedCopy(plainText(arg(arguments, count, 0)), maxXtraName));
}

void windowCommand(LingoValue& result, const LingoValue* arguments, int count) {
    result = LingoValue::window(&findOrCreateWindow(plainText(arg(arguments, count, 0))));
}

void openCommand(LingoValue&, const LingoValue* arguments, int count) {
    if (MovieWindow* window = arg(arguments, count, 0).movieWindow()) openWindow(*window);
}

void closeCommand(LingoValue&, const LingoValue* arguments, int count) {
    if (MovieWindow* window = arg(arguments, count, 0).movieWindow()) closeWindow(*window);
}

void forgetCommand(LingoValue&, const LingoValue* arguments, int count) {
    if (MovieWindow* window = arg(arguments, count, 0).movieWindow()) forgetWindow(*window);
}

void pauseCommand(LingoValue&, const LingoValue*, int) {
    currentContext().paused = true;
}

void continueCommand(LingoValue&, const LingoValue*, int) {
    stage().stageContext.paused = false;
    currentContext().paused = false;
}

void doCommand(LingoValue&, const LingoValue* arguments, int count) {
    runCommandText(plainText(arg(arguments, count, 0)));
}

void printCommand(LingoValue&, const LingoValue* arguments, int count) {
    engineServices().printing.printCommand("print", arguments, count);
}

void setDocumentNameCommand(LingoValue&, const LingoValue* arguments, int count) {
    engineServices().printing.printCommand("setDocumentName", arguments, count);
}

void setLandscapeModeCommand(LingoValue&, const LingoValue* arguments, int count) {
    engineServices().printing.printCommand("setLandscapeMode", arguments, count);
}

// Commands that have nothing to do: members are decoded on first use and kept, timing is the frame
// loop's, and there is only one window to bring forward.
void nothingCommand(LingoValue&, const LingoValue*, int) {}

struct CommandEntry {
    const char* name;
    NativeFunction function;
};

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

void registerEngineCommands() {
    registerLingoBuiltins();
    for (const CommandEntry& command : engineCommands)
        registerBuiltin(command.name, command.function);
}

}  // namespace tovrank

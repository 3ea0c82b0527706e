#include "engine/EngineCommands.h"

#include <string>

#include "base/Log.h"
#include "base/Session.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/Navigation.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Builtins.h"
#include "lingo/Literal.h"
#include "lingo/Runtime.h"

namespace tovrank {

namespace {

const LingoValue& arg(const LingoValue* arguments, int count, int index) {
    return argumentAt(arguments, count, index);
}

void goCommand(LingoValue&, const LingoValue* arguments, int count) {
    requestGo(arguments, count);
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

void spriteCommand(LingoValue& result, const LingoValue* arguments, int count) {
    result = LingoValue::integer(toInteger(arg(arguments, count, 0)));
}

void startTimerCommand(LingoValue&, const LingoValue*, int) {
    stage().timerStart = engineClock();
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

void putCommand(LingoValue&, const LingoValue* arguments, int count) {
    std::string line = "-- ";
    for (int i = 0; i < count; ++i) {
        formatValue(arguments[i], line, true);
        line += ' ';
    }
    line += '\n';
    logText(line);
}

void openXLibCommand(LingoValue&, const LingoValue* arguments, int count) {
    engineServices().extensions.openXLib(arg(arguments, count, 0));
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

// Commands that have nothing to do: members are decoded on first use and kept, timing is the frame
// loop's, and there is only one window to bring forward.
void nothingCommand(LingoValue&, const LingoValue*, int) {}

struct CommandEntry {
    const char* name;
    NativeFunction function;
};

constexpr CommandEntry engineCommands[] = {
    {"go", goCommand},
    {"updateStage", updateStageCommand},
    {"puppetSprite", puppetSpriteCommand},
    {"sprite", spriteCommand},
    {"startTimer", startTimerCommand},
    {"dontPassEvent", dontPassEventCommand},
    {"halt", haltCommand},
    {"quit", haltCommand},
    {"abort", abortCommand},
    {"put", putCommand},
    {"openXLib", openXLibCommand},
    {"closeXLib", nothingCommand},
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
    {"setMargins", nothingCommand},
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

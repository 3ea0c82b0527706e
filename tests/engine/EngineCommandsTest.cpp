/*
 * Tests the engine's built-in commands by two routes: handlers of the playing command movie, run
 * by name with runCommandText, and direct calls with call, which looks the command up in the
 * registry. What a script did is read back from its notes, the Lingo globals, the captured log and
 * the stage's state; what a command asks of the host is read from a ServiceRecorder. The tests
 * load the movie with playCommands before they run commands, and make recorders and log captures
 * after that, so that loading does not show up in what they compare.
 */
#include "engine/EngineCommands.h"

#include <gtest/gtest.h>

#include "base/Session.h"
#include "engine/EngineCommandTestSupport.h"
#include "engine/MemberRefs.h"
#include "lingo/Literal.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "support/LogCapture.h"

namespace tovrank::playbacktest {
namespace {

using Notes = std::vector<std::string>;

// Adds nothing to CommandTest; it gives these tests a suite name of their own.
class EngineCommandsTest : public CommandTest {};

// The services the commands reach beside sound, recording what they are asked.
struct ServiceRecorder {
    int presentedFrames = 0;
    int waitSteps = 0;
    std::vector<std::string> messages, printed, openedXLibs, createdXObjects;

    // The constructor installs lambdas that hold this object's address in the global services. A
    // recorder must therefore stay where it was built, and no service may be called once it is
    // gone; CommandTest's TearDown puts the default services back before the engine is reset.
    ServiceRecorder() {
        EngineServices& services = engineServices();
        services.presentation.presentFrame = [this] { ++presentedFrames; };
        services.presentation.waitLoopStep = [this] { ++waitSteps; };
        services.presentation.showMessage = [this](const std::string& text) { messages.push_back(text); };
        // One line per call: the command's name, then each argument in literal form after a space.
        // Strings keep their quotes that way, so the text "2" and the number 2 give different
        // lines.
        services.printing.printCommand = [this](const std::string& name, const LingoValue* arguments,
                                                int count) {
            std::string line = name;
            for (int i = 0; i < count; ++i)
                line += " " + literalText(arguments[i]);
            printed.push_back(line);
        };
        services.extensions.openXLib = [this](const LingoValue& path) {
            openedXLibs.push_back(plainText(path));
        };
        // Answers with the length of the name, a result a test can predict: "FileIO" gives 6,
        // which shows that the service's answer reaches the script.
        services.extensions.createXObject = [this](const std::string& name) {
            createdXObjects.push_back(name);
            return LingoValue::integer(int32_t(name.size()));
        };
    }
};

// A global that was never set reads as void, so a caller cannot tell it from one that holds void.
// The result refers to the stored value and is not a copy.
const LingoValue& global(const char* name) {
    const LingoValue* value = findGlobal(intern(name));
    return value ? *value : voidValue();
}

TEST_F(EngineCommandsTest, EveryCommandIsRegisteredAfterTheValueFunctions) {
    startEngine();
    // The list also holds count and getAt, to show that registering the commands leaves the value
    // functions in place, and two names in other letter case, which must be found just the same.
    const char* names[] = {"go",
                           "updateStage",
                           "puppetSprite",
                           "member",
                           "cast",
                           "field",
                           "script",
                           "castLib",
                           "sprite",
                           "birth",
                           "new",
                           "puppetSound",
                           "soundBusy",
                           "sound",
                           "puppetPalette",
                           "puppetTransition",
                           "startTimer",
                           "spriteBox",
                           "rollOver",
                           "cursor",
                           "constrainH",
                           "constrainV",
                           "dontPassEvent",
                           "halt",
                           "quit",
                           "abort",
                           "alert",
                           "put",
                           "clearGlobals",
                           "openXLib",
                           "closeXLib",
                           "xtra",
                           "window",
                           "open",
                           "close",
                           "forget",
                           "moveToFront",
                           "preLoad",
                           "preLoadCast",
                           "preloadMember",
                           "unLoadCast",
                           "unloadMember",
                           "pause",
                           "continue",
                           "do",
                           "erase",
                           "print",
                           "setDocumentName",
                           "setMargins",
                           "setLandscapeMode",
                           "param",
                           "delay",
                           "beep",
                           "count",
                           "getAt",
                           "PUPPETSOUND",
                           "spritebox"};
    for (const char* name : names)
        EXPECT_NE(findBuiltin(intern(name)), nullptr) << name;
    // The lookup must also be able to fail, or the loop above would prove nothing.
    EXPECT_EQ(findBuiltin(intern("puppetTempo")), nullptr);
}

TEST_F(EngineCommandsTest, ScriptsMakeMembersScriptsAndObjects) {
    playCommands();
    clearNotes();
    LogCapture log;
    runCommandText("objectCommands");
    EXPECT_EQ(notes(), (Notes{"new5", "new7", "9"}));

    const LingoValue& reference = global("gRef");
    ASSERT_EQ(reference.kind(), ValueKind::Member);
    EXPECT_EQ(castLibOfRef(reference), 1);
    EXPECT_EQ(memberNumberOfRef(reference), memberNumber("beep"));
    for (const char* name : {"gLib", "gLibByName"}) {
        EXPECT_EQ(global(name).kind(), ValueKind::CastLib) << name;
        EXPECT_EQ(global(name).rawInteger(), 1) << name;
    }
    const CastMember* counter = findMember(*stageContext().movie, 1, memberNumber("Counter"));
    // Stops the test here if the member or its script is missing, since the checks below read
    // through the pointer.
    ASSERT_TRUE(counter && counter->script);
    EXPECT_EQ(global("gScript").scriptRecord(), counter->script);
    for (const char* name : {"gObject", "gBorn"}) {
        ASSERT_NE(global(name).instanceBlock(), nullptr) << name;
        // Compares addresses: both objects must share the member's own script record, not hold an
        // equal one.
        EXPECT_EQ(global(name).instanceBlock()->script, counter->script) << name;
    }
    // The failed lookups and the birth or new on something that is no script leave void and a log
    // line; the handler still runs on, as the notes above show.
    for (const char* name : {"gMissing", "gSymbolNew", "gNotScript"})
        EXPECT_TRUE(global(name).isVoid()) << name;
    EXPECT_NE(log.text().find("script niet gevonden"), std::string::npos);
    EXPECT_NE(log.text().find("birth/new op geen script"), std::string::npos);
}

TEST_F(EngineCommandsTest, MemberAndCastLibForms) {
    playCommands();
    const int32_t beep = memberNumber("beep");
    struct Case {
        const char* command;
        std::vector<LingoValue> arguments;
        LingoValue expected;
    };
    // A plain number can carry the cast library in its upper 16 bits, counted from 0: 0x10003 has
    // 1 above and 3 below, so it means member 3 of library 2. An argument that is already a member
    // reference wins over the library given after it. An unknown member name gives reference 0, 0,
    // an unknown library name gives -1, and castLib without arguments gives 0.
    const Case cases[] = {
        {"member", {text("beep")}, LingoValue::memberRef(1, beep)},
        {"cast", {text("BEEP"), text("internal")}, LingoValue::memberRef(1, beep)},
        {"field", {integer(4), integer(2)}, LingoValue::memberRef(2, 4)},
        {"member", {integer(0x10003)}, LingoValue::memberRef(2, 3)},
        {"member", {LingoValue::memberRef(3, 9), integer(1)}, LingoValue::memberRef(3, 9)},
        {"member", {text("nothing here")}, LingoValue::memberRef(0, 0)},
        {"castLib", {}, LingoValue::castLib(0)},
        {"castLib", {text("INTERNAL")}, LingoValue::castLib(1)},
        {"castLib", {text("Elsewhere")}, LingoValue::castLib(-1)},
        {"castLib", {integer(3)}, LingoValue::castLib(3)},
        {"castLib", {LingoValue::castLib(2)}, LingoValue::castLib(2)},
        {"sprite", {text("12")}, integer(12)},
    };
    for (const Case& c : cases) {
        const LingoValue result = call(c.command, c.arguments);
        const std::string what = std::string(c.command) + " " + literalText(c.expected);
        // The kind is compared as well, because the raw integer alone does not tell cast library 3
        // from the number 3.
        EXPECT_EQ(result.kind(), c.expected.kind()) << what;
        EXPECT_EQ(result.rawInteger(), c.expected.rawInteger()) << what;
    }
}

TEST_F(EngineCommandsTest, NewOnAnXObjectCallsItsNewMethodWithAtMostSevenArguments) {
    playCommands();
    int object = 0;
    // The address serves as an identity: the hook compares the pointer, and nothing in this test
    // reads through it.
    const LingoValue xobject = LingoValue::xobject(reinterpret_cast<XObjectInstance*>(&object));
    std::vector<std::string> calls;
    engineHooks().callXObjectMethod = [&](const LingoValue& target, const LingoValue* arguments, int count) {
        EXPECT_EQ(target.xobjectInstance(), xobject.xobjectInstance());
        std::string line;
        for (int i = 0; i < count; ++i)
            line += literalText(arguments[i]) + " ";
        calls.push_back(line);
        return LingoValue::integer(count);
    };
    // The first argument becomes the target of the method call. Of the nine numbers after it,
    // seven are passed on behind the symbol #new, so the hook counts 1 + 7 = 8 and the numbers 8
    // and 9 are dropped. With the object alone the count is 1.
    std::vector<LingoValue> arguments = {xobject};
    for (int32_t i = 1; i <= 9; ++i)
        arguments.push_back(integer(i));
    for (const char* command : {"new", "birth"})
        EXPECT_EQ(toInteger(call(command, arguments)), 8) << command;
    EXPECT_EQ(toInteger(call("new", {xobject})), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"#new 1 2 3 4 5 6 7 ", "#new 1 2 3 4 5 6 7 ", "#new "}));
}

TEST_F(EngineCommandsTest, ControlCommandsFromAScript) {
    playCommands();
    ServiceRecorder services;
    // Cleared so that a start time from before the handler runs cannot pass for the one it sets.
    stage().timerStart = 0;
    clearNotes();
    LogCapture log;
    const uint32_t before = engineClock();
    runCommandText("controlCommands");
    // delay leaves the timing to the frame loop: no waiting, no polling.
    EXPECT_LT(engineClock() - before, 100u);
    EXPECT_EQ(services.waitSteps, 0);

    EXPECT_EQ(notes(), (Notes{"done", "after"}));
    EXPECT_EQ(services.presentedFrames, 1);
    EXPECT_EQ(stageContext().channels[2].puppet, 1);
    EXPECT_GE(stage().timerStart, stage().clockBase);
    EXPECT_TRUE(stage().dontPassRequested);
    EXPECT_EQ(literalText(global("_cursor")), "200");
    EXPECT_NE(log.text().find("[alert] Hello player\n"), std::string::npos);
    EXPECT_TRUE(services.messages.empty());  // headless: nothing is shown
    // Each value is followed by a space, the last one too, so the space before the line break
    // belongs to the expected text.
    EXPECT_NE(log.text().find("-- 1 \"two\" #three \n"), std::string::npos);
    EXPECT_EQ(services.openedXLibs, std::vector<std::string>{"FILEIO.DLL"});
    EXPECT_EQ(services.printed, (std::vector<std::string>{"print \"page\" 2", "setDocumentName \"Tralum\"",
                                                          "setLandscapeMode 1"}));
    EXPECT_EQ(stage().quitState, 0);
}

TEST_F(EngineCommandsTest, AlertIsShownOutsideHeadlessRunsAndCutTo1023Characters) {
    playCommands();
    session().headlessMode = false;
    ServiceRecorder services;
    LogCapture log;
    call("alert", {text("Save the game?")});
    // The differing last letter shows which end is cut: 1501 characters go in, and the first 1023
    // come out, both in the message and in the log.
    call("alert", {LingoValue::string(std::string(1500, 'a') + "b")});
    call("alert", {integer(42)});
    EXPECT_EQ(services.messages, (std::vector<std::string>{"Save the game?", std::string(1023, 'a'), "42"}));
    EXPECT_EQ(log.text(), "[alert] Save the game?\n[alert] " + std::string(1023, 'a') + "\n[alert] 42\n");
}

TEST_F(EngineCommandsTest, CursorKeepsItsOwnCopy) {
    playCommands();
    LingoValue list = LingoValue::newList(ValueKind::List);
    list.append(integer(3));
    // The temporary argument vector is destroyed at the end of this statement, so its hold on the
    // list does not count when the references are checked below.
    call("cursor", {list});
    EXPECT_EQ(literalText(global("_cursor")), "[3]");
    call("cursor", {integer(0)});
    EXPECT_EQ(literalText(global("_cursor")), "0");
    EXPECT_EQ(list.referenceCount(), 1);  // the old value was released
}

TEST_F(EngineCommandsTest, HaltQuitAndAbortStopTheHandler) {
    struct Case {
        const char* handler;
        int32_t quitState;
    };
    for (const Case& c : {Case{"haltCommand", 2}, Case{"quitCommand", 2}, Case{"abortCommand", 0}}) {
        // Each pass needs a fresh engine: the quit state 2 left by halt or quit would otherwise
        // still be there when abort is expected to leave 0.
        resetEngineLayer();
        playCommands();
        clearNotes();
        runCommandText(c.handler);
        // No notes means that the handler did not get past the command to note anything.
        EXPECT_EQ(notes(), Notes{}) << c.handler;
        EXPECT_EQ(stage().quitState, c.quitState) << c.handler;
    }
}

TEST_F(EngineCommandsTest, ClearGlobalsXtraAndGo) {
    playCommands();
    ServiceRecorder services;
    runCommandText("clearCommand");
    EXPECT_EQ(notes(), Notes{"cleared1"});

    runCommandText("xtraCommand");
    // The name is cut to 63 characters before the service sees it. This result is discarded, so
    // gXtra still holds the 6 from the script's call.
    call("xtra", {LingoValue::string(std::string(80, 'x'))});
    EXPECT_EQ(services.createdXObjects, (std::vector<std::string>{"FileIO", std::string(63, 'x')}));
    EXPECT_EQ(toInteger(global("gXtra")), 6);

    runCommandText("goCommand");
    // The new frame is checked after one player tick, not straight after the command.
    playerTick();
    EXPECT_EQ(frame(), 2);
}

TEST_F(EngineCommandsTest, PauseAndContinue) {
    playCommands();
    MovieWindow& window = findOrCreateWindow("panel");
    openWindow(window);
    ASSERT_TRUE(window.open);

    runCommandText("pauseCommand");
    EXPECT_TRUE(stageContext().paused);
    EXPECT_FALSE(window.context->paused);
    {
        // Makes the window's context the current one until the end of the block. pause acts on the
        // current context, so the same command that paused the stage from its script now pauses
        // the window.
        ScopedCurrentContext inWindow(*window.context);
        call("pause");
        EXPECT_TRUE(window.context->paused);
        // The stage is still paused at this point, which is what gives the check after the block
        // its meaning.
        call("continue");  // from the window, the stage goes on too
    }
    EXPECT_FALSE(stageContext().paused);
    EXPECT_FALSE(window.context->paused);
}

TEST_F(EngineCommandsTest, WindowsByNameUntilForgotten) {
    playCommands();
    runCommandText("windowCommands");
    // Read after the whole handler has run, when this window is no longer in the stage's list. The
    // object must outlive its list entry, for the lines below still read through the pointer.
    MovieWindow* first = global("gFirst").movieWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(global("gSecond").movieWindow(), first);
    EXPECT_EQ(first->name, "panel");
    EXPECT_TRUE(first->visible);
    EXPECT_FALSE(first->open);
    ASSERT_NE(first->context, nullptr);  // it was open in between
    MovieWindow* third = global("gThird").movieWindow();
    ASSERT_NE(third, nullptr);
    // The same name gives the same window until it is forgotten; asking again after that makes a
    // new one.
    EXPECT_NE(third, first);
    ASSERT_EQ(stage().windows.size(), 1u);
    EXPECT_EQ(stage().windows.front().get(), third);

    const LingoValue longName = call("window", {LingoValue::string(std::string(70, 'w'))});
    ASSERT_NE(longName.movieWindow(), nullptr);
    EXPECT_EQ(longName.movieWindow()->name, std::string(63, 'w'));
    // A newly made window goes to the front of the list, ahead of the one that was there before.
    EXPECT_EQ(stage().windows.front().get(), longName.movieWindow());
}

}  // namespace
}  // namespace tovrank::playbacktest

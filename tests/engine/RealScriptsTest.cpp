// Scripts compiled by the authoring tool itself (tests/fixtures/real/compiled-lingo), each played as
// the movie script of a small older-layout movie: what they put must be what their Lingo text says.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Menus.h"
#include "engine/PlaybackFixture.h"
#include "engine/RenderFixture.h"
#include "engine/SpriteGeometry.h"
#include "engine/TextRasterizer.h"
#include "engine/TheProperties.h"
#include "lingo/Objects.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "support/LogCapture.h"

namespace tovrank::playbacktest {
namespace {

class RealScriptsTest : public PlaybackTest {
  protected:
    // Plays the script's movie (its startMovie) and `ticks` frames; the log has no lookup failures.
    std::string playScript(const char* script, int ticks = 0) {
        LogCapture log;
        play(script, "real");
        for (int i = 0; i < ticks; ++i)
            playerTick();
        expectNoLookupFailures(script, log.text());
        return log.text();
    }
    static void expectNoLookupFailures(const char* script, const std::string& log) {
        EXPECT_EQ(log.find("niet gevonden"), std::string::npos) << script << "\n" << log;
        EXPECT_EQ(log.find("onbekend"), std::string::npos) << script << "\n" << log;
    }
};

// The lines that `put` wrote ("-- " and the values), without that prefix.
std::vector<std::string> putLines(const std::string& log) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = log.find('\n'); end != std::string::npos; end = log.find('\n', start)) {
        const std::string line = log.substr(start, end - start);
        if (line.rfind("-- ", 0) == 0) lines.push_back(line.substr(3));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> counted(const char* prefix, int first, int last, int step) {
    std::vector<std::string> lines;
    for (int i = first; step > 0 ? i <= last : i >= last; i += step)
        lines.push_back(std::string(prefix) + std::to_string(i) + " ");
    return lines;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

TEST_F(RealScriptsTest, ScriptsPutWhatTheirTextSays) {
    struct Case {
        const char* script;
        int ticks;  // 0: the lines of startMovie; 1: those of the first exitFrame as well
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"put_after_field", 1, {"\"hello world\" ", "\"hello and bye\" "}},
        {"delete", 1, {"\"Field 2: \" \"Hello\" ", "\"Field 3: \" \"world!\" "}},
        {"castnum", 0, {"\"number of castmembers:\" 4 "}},
        {"constants", 1, {"\"String constant\" ", "70000 ", "3.0010 "}},
        {"assign_sp_prop", 1, {"\"floatPrecision  =  \" 2 "}},
        {"exit_repeat", 1,
         joined({{"\"Start!\" "}, counted("\"i=\" ", 1, 5, 1), {"\"Exit repeat!\" ", "\"End!\" "}})},
        {"repeat_with", 1,
         joined({{"\"1 to 10...\" "},
                 counted("\"val=\" ", 1, 10, 1),
                 {"\"10 to 1...\" "},
                 counted("\"val=\" ", 10, 1, -1),
                 {"\"In list...\" "},
                 counted("\"val=\" ", 2, 10, 2)})},
        {"result",
         0,
         {"\"before start\" ", "<Void> ", "\"call myfunc\" ", "\"two:\" 2 ", "\"inside myOtherFunc\" ",
          "<Void> ", "\"three:\" 3 ", "3 ", "\"three:\" 3 "}},
        {"pause", 0, {"\"pause the movie\" ", "\"the movie was paused\" "}},
        {"factory",
         0,
         {"\"name: \" \"Stack:Factory\" ", "\"** makeStack: mShow\" ", "\"Stack length: 3\" ",
          "\"Stack position 1 : one\" ", "\"Stack position 2 : two\" ", "\"Stack position 3 : three\" ",
          "<Void> ", "\"length\" 3 ", "\"1\" \"one\" ", "\"2\" \"two\" ", "\"3\" \"three\" ",
          "\"length\" 0 "}},
        {"string_sp_op",
         1,
         {"\"Number of chars: \" 69 ", "\"First char: \" \"T\" ", "\"Last char: \" \" \" ",
          "\"Number of words: \" 14 ", "\"First word: \" \"The\" ", "\"Last word: \" \"with\" ",
          "\"Number of lines: \" 2 ", "\"First line: \" \"The quick brown fox jumps over the lazy dog\" ",
          "\"Last line: \" \"second line, with an item\" ", "\"2,2,2=\" \"i\" ", "\"Number of items: \" 2 ",
          "\"First item: \" \"The quick brown fox jumps over the lazy dog\rsecond line\" ",
          "\"2, 2, 2, 2=\" \"i\" ", "\"char 2,4 = \" \"BCD\" ", "\"word 2, 4 = \" \"quick brown fox\" ",
          "\"lines 1,2 = \" \"The quick brown fox jumps over the lazy dog\rsecond line, with an item\" ",
          "\"items 1, 1=\" \"The quick brown fox jumps over the lazy dog\rsecond line\" "}},
        // Alignment, height and style read 0 and the font and size what was set.
        {"field_props",
         1,
         {"\"textAlign: \" 0 ", "\"textAlign: \" 0 ", "\"textFont: \" \"Arial\" ",
          "\"textFont: \" \"Times\" ", "\"textHeight: \" 0 ", "\"textHeight: \" 0 ", "\"textSize:\" 12 ",
          "\"textSize: \" 10 ", "\"textStyle:\" 0 ", "\"textStyle: \" 0 "}},
        // No key pressed and no modifier held; no event scripts.
        {"keyp",
         0,
         {"\"the commandDown:\" 0 ", "\"the controlDown:\" 0 ", std::string("\"the key:\" \"\0\" ", 15),
          "\"the keyCode:\" 0 ", "\"the optionDown:\" 0 ", "\"the shiftDown:\" 0 ",
          "\"the keyDownScript:\" <Void> ", "\"the keyUpScript:\" <Void> "}},
        // The pointer is at (0, 0), over no sprite: the field sprite lies at (100, 100).
        {"mousep",
         0,
         {"\"the mouseCast:\" -1 ", "\"the mouseChar:\" -1 ", "\"the mouseDown:\" 0 ",
          "\"the mouseDownScript:\" <Void> ", "\"the mouseH:\" 0 ", "\"the mouseItem:\" -1 ",
          "\"the mouseLine:\" -1 ", "\"the mouseUp:\" 1 ", "\"the mouseUpScript:\" <Void> ",
          "\"the mouseV:\" 0 ", "\"the mouseWord:\" -1 "}},
        // Frame 1 has no marker of its own; `go` moves the play head only when the handler is done.
        {"labels", 0,
         joined({{"\"Labels list:\" \"two\rsquare\rrounded square\r\" ", "\"frameLabel: \" 0 ",
                  "\"Number of labels: \" 3 ", "\"line: \" 1 \"label:\" \"two\" ", "\"frame number:\" 2 ",
                  "\"line: \" 2 \"label:\" \"square\" ", "\"frame number:\" 3 ",
                  "\"line: \" 3 \"label:\" \"rounded square\" ", "\"frame number:\" 4 "},
                 {"\"marker(-1):\" 1 ", "\"marker(0):\" 1 ", "\"marker(1):\" 2 ", "\"go square\" "},
                 {"\"marker(-1):\" 1 ", "\"marker(0):\" 1 ", "\"marker(1):\" 2 ", "\"go rounded square\" "},
                 {"\"marker(-1):\" 1 ", "\"marker(0):\" 1 ", "\"marker(1):\" 2 "}})},
        // The editable field holds "Hello world!".
        {"select",
         0,
         {"\"Default selection:\" \"\" ", "\"start:\" 0 ", "\"end:\" 0 ", "\"select something:\" ",
          "\"selected:\" \"world\" ", "\"start:\" 6 ", "\"end:\" 11 "}},
        // myList is no variable of the handler: findPos gets void.
        {"call_fn_ext_glb", 1, {"\"90s: \" <Void> "}},
        {"timeout",
         0,
         {"\"timeoutKeydown:\" 0 ", "\"timeoutMouse:\" 0 ", "\"timeoutPlay:\" 0 ", "\"timeoutLength:\" 0 ",
          "\"timeoutLapsed:\" 0 "}},
        {"sound_props", 1, {"\"volume: \" 255 "}},
        {"menuitem",
         0,
         {"\"---------\" ", "\"Number of menus: \" 2 ", "\"Menu: \" \"File\" ",
          "\"Number of menuitems: \" 3 ", "\"First menuitem: \" \"Open\" ", "\"Enabled: \" 1 ",
          "\"Checkmark: \" 0 ", "\"Script: \" \"beep\" "}},
        // Sprite 1 shows field 1 (a box of 200 x 15 at (30, 40)); its text is black, palette index 255.
        {"sprite_props",
         1,
         {"\"locV: \" 40 ", "\"locH:\" 30 ", "\"left: \" 30 ", "\"top: \" 40 ", "\"right: \" 230 ",
          "\"bottom: \" 55 ", "\"width: \" 200 ", "\"height: \" 15 ", "\"fore color: \" 255 ",
          "\"bg color: \" 0 ", "\"cast fore color\" 255 ", "\"cast bg color\" 0 "}},
    };
    for (const Case& c : cases) {
        resetEngineLayer();
        const std::string log = playScript(c.script, c.ticks);
        EXPECT_EQ(putLines(log), c.lines) << c.script << "\n" << log;
    }
}

// The lines of the scripts that read the clock or random numbers, by their shape.
TEST_F(RealScriptsTest, ScriptsPutLinesOfTheShapeTheirTextSays) {
    struct Case {
        const char* script;
        std::vector<std::string> patterns;  // one per line, in order
    };
    const std::string shortDate = R"("\d{1,2}/\d{1,2}/\d\d" )";
    const std::string shortTime = R"("\d{1,2}:\d\d [AP]M" )";
    const Case cases[] = {
        {"date_time",
         {R"("long date:" "[A-Z][a-z]+day, [A-Z][a-z]+ \d\d, \d{4}" )", R"("short date:" )" + shortDate,
          R"("date:" )" + shortDate, R"("abbr date:" "[A-Z][a-z]{2}, [A-Z][a-z]{2} \d\d, \d{4}" )",
          R"("long time:" "\d{1,2}:\d\d:\d\d [AP]M" )", R"("short time:" )" + shortTime,
          R"("time:" )" + shortTime, R"("abbr time:" )" + shortTime}},
        {"system_props",
         {R"("beepOn: " 0 )", R"("buttonStyle: " 0 )", R"("centerStage: " 0 )", R"("checkBoxAccess: " 0 )",
          R"("checkBoxType: " 0 )", R"("colorDepth: " 8 )", R"("exitLock:" 0 )", R"("fixStageSize: " 0 )",
          R"("soundEnabled: " 1 )", R"("soundLevel: " 7 )", R"("stageColor:" 0 )", R"("stillDown: " 0 )",
          R"("timeoutKeyDown:" 0 )", R"("timeoutLength:" 0 )", R"("timeoutMouse:" 0 )",
          R"("timeoutPlay:" 0 )", R"("timer: " \d+ )", R"("switchColorDepth:" 0 )",
          R"("updateMovieEnabled: " 0 )"}},
    };
    for (const Case& c : cases) {
        resetEngineLayer();
        const std::vector<std::string> lines = putLines(playScript(c.script, 1));
        ASSERT_EQ(lines.size(), c.patterns.size()) << c.script;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& pattern = c.patterns[i];
            EXPECT_TRUE(std::regex_match(lines[i], std::regex(pattern))) << c.script << ": " << lines[i];
        }
    }
}

// Random numbers choose the branches: every line is one the text can put, in the order it puts them.
TEST_F(RealScriptsTest, BranchesOnRandomNumbersPutOnlyTheirOwnLines) {
    const std::vector<std::string> lines = putLines(playScript("if_else", 1));
    // One put line as a regular expression group (the texts hold no special characters).
    const auto put = [](const char* text) { return std::string("(\"") + text + "\" )"; };
    const std::regex expected(
        put("------------") + put("Single if test") + "(" + put("Even number!") + ")?" +
        put("Single if test END") + put("Single if-else test") + "(" + put("Even number!") + "|" +
        put("Odd number") + ")" + put("Single if-else test END") + put("Anidated if test") + "(" +
        put("First even then even") + "|" + put("First even then odd") + "|" + put("First odd") + "(" +
        put("Second even") + ")?)" + put("Anidated if test end") + put("------------"));
    std::string all;
    for (const std::string& line : lines)
        all += line;
    EXPECT_TRUE(std::regex_match(all, expected)) << all;
}

TEST_F(RealScriptsTest, RepeatWhileEndsOnThree) {
    const std::vector<std::string> lines = putLines(playScript("repeat_while", 1));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "\"end ;)\" ");
    const std::regex value(R"("val = " (10|[1-9]) )");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], value)) << lines[i];
        EXPECT_NE(lines[i], "\"val = \" 3 ");
    }
}

// The movie script's mouseUp reads the hilite of button 4 and writes its opposite back.
TEST_F(RealScriptsTest, ClickRunsTheMouseUpHandler) {
    LogCapture log;
    play("hilite", "real");
    handleMouseButton(5, 5, true, false, false);
    handleMouseButton(5, 5, false, true, false);
    EXPECT_EQ(putLines(log.text()), std::vector<std::string>{"\"hilite is: \" 0 "}) << log.text();
    expectNoLookupFailures("hilite", log.text());
}

// Modifier keys and the last key as the script reads them when it runs again after a key.
TEST_F(RealScriptsTest, KeyStateAfterAKeyWithControlHeld) {
    play("keyp", "real");
    LogCapture log;
    handleModifierKey(ModifierKey::Control, true);
    handleModifierKey(ModifierKey::Shift, true);
    handleKey(0, 'a', true);
    callByName(intern("startMovie"), nullptr, 0);
    EXPECT_EQ(
        putLines(log.text()),
        (std::vector<std::string>{"\"the commandDown:\" 1 ", "\"the controlDown:\" 1 ", "\"the key:\" \"a\" ",
                                  "\"the keyCode:\" 0 ", "\"the optionDown:\" 0 ", "\"the shiftDown:\" 1 ",
                                  "\"the keyDownScript:\" <Void> ", "\"the keyUpScript:\" <Void> "}));
    handleModifierKey(ModifierKey::Control, false);
    EXPECT_EQ(literalText(getTheProperty(intern("commandDown"))), "0");
}

// The menus installMenu made, after the script changed the first two items; choosing an item runs
// its script when it is enabled.
TEST_F(RealScriptsTest, InstalledMenusKeepWhatTheScriptSetAndRunItemScripts) {
    play("menuitem", "real");
    ASSERT_EQ(stage().menus.size(), 2u);
    const Menu& file = stage().menus[0];
    ASSERT_EQ(file.items.size(), 3u);
    EXPECT_EQ(file.items[0].name, "hello");
    EXPECT_FALSE(file.items[0].enabled);
    EXPECT_TRUE(file.items[0].checkMark);
    EXPECT_EQ(file.items[1].name, "Save");
    EXPECT_EQ(file.items[1].script, "myscript");
    EXPECT_EQ(file.items[2].name, "Print");
    EXPECT_FALSE(file.items[2].enabled);
    EXPECT_EQ(stage().menus[1].name, "Edit");
    EXPECT_TRUE(stage().menus[1].items[0].checkMark);
    EXPECT_EQ(stage().menus[1].items[0].name, "Copy");

    LogCapture log;
    EXPECT_FALSE(chooseMenuItem(1, 1));
    EXPECT_TRUE(chooseMenuItem(1, 2));
    EXPECT_FALSE(chooseMenuItem(3, 1));
    EXPECT_EQ(putLines(log.text()), std::vector<std::string>{"\"My script is executed\" "});
}

// The pointer over the field sprite of the mousep movie (the text of field 2 in a box wide enough
// for its lines: the first line with one item, the second with two): the chunks under it.
TEST_F(RealScriptsTest, MouseChunksOfTheFieldUnderThePointer) {
    resetEngineLayer();
    setFontOpener(rendertest::openFixedWidthFont);
    play("mousep", "real");
    const Rect rect = spriteRect(1);
    const int32_t charWidth = rendertest::FixedWidthFont::advance;
    const int32_t lineHeight = rendertest::FixedWidthFont::height;
    struct Case {
        int32_t column, line;  // of the character cell under the pointer
        const char* chunks;    // char word item line
    };
    const Case cases[] = {
        {0, 0, "1 1 1 1"},     // "T"
        {4, 0, "5 2 1 1"},     // "q" of quick
        {3, 0, "4 -1 1 1"},    // the space after "The"
        {0, 1, "45 10 1 2"},   // "s" of second
        {13, 1, "58 12 2 2"},  // "w" of with
    };
    for (const Case& c : cases) {
        stage().mouseH = rect.left + c.column * charWidth + charWidth / 2;
        stage().mouseV = rect.top + c.line * lineHeight + lineHeight / 2;
        std::string chunks;
        for (const char* name : {"mouseChar", "mouseWord", "mouseItem", "mouseLine"})
            chunks += (chunks.empty() ? "" : " ") + literalText(getTheProperty(intern(name)));
        EXPECT_EQ(chunks, c.chunks) << c.column << "," << c.line;
    }
    stage().mouseH = rect.left - 5;
    EXPECT_EQ(literalText(getTheProperty(intern("mouseChar"))), "-1");
    resetEngineLayer();
}

TEST_F(RealScriptsTest, GoLoopKeepsThePlayHeadOnItsMarker) {
    play("go", "real");
    for (int i = 0; i < 4; ++i) {
        playerTick();
        EXPECT_EQ(frame(), 1) << "tick " << i;
    }
}

}  // namespace
}  // namespace tovrank::playbacktest

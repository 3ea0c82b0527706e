// Scripts compiled by the authoring tool itself (tests/fixtures/real/compiled-lingo), each played as
// the movie script of a small older-layout movie: what they put must be what their Lingo text says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PlaybackFixture.h"
#include "support/LogCapture.h"

namespace tovrank::playbacktest {
namespace {

class RealScriptsTest : public PlaybackTest {};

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
         joined({{"\"1 to 10...\" "}, counted("\"val=\" ", 1, 10, 1), {"\"10 to 1...\" "},
                 counted("\"val=\" ", 10, 1, -1), {"\"In list...\" "}, counted("\"val=\" ", 2, 10, 2)})},
        {"result", 0,
         {"\"before start\" ", "<Void> ", "\"call myfunc\" ", "\"two:\" 2 ", "\"inside myOtherFunc\" ",
          "<Void> ", "\"three:\" 3 ", "3 ", "\"three:\" 3 "}},
        {"pause", 0, {"\"pause the movie\" ", "\"the movie was paused\" "}},
        {"factory", 0,
         {"\"name: \" \"Stack:Factory\" ", "\"** makeStack: mShow\" ", "\"Stack length: 3\" ",
          "\"Stack position 1 : one\" ", "\"Stack position 2 : two\" ", "\"Stack position 3 : three\" ",
          "<Void> ", "\"length\" 3 ", "\"1\" \"one\" ", "\"2\" \"two\" ", "\"3\" \"three\" ",
          "\"length\" 0 "}},
    };
    for (const Case& c : cases) {
        resetPlayback();
        LogCapture log;
        play(c.script, "real");
        for (int i = 0; i < c.ticks; ++i)
            playerTick();
        EXPECT_EQ(putLines(log.text()), c.lines) << c.script << "\n" << log.text();
        EXPECT_EQ(log.text().find("niet gevonden"), std::string::npos) << c.script << "\n" << log.text();
        EXPECT_EQ(log.text().find("onbekend"), std::string::npos) << c.script << "\n" << log.text();
    }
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

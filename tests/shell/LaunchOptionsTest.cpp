/*
 * Feeds word lists to parseCommandLine() and inspects the options it returns, without starting the
 * program. The tests cover the defaults, a table of single cases, the limits on scripted input and
 * the help text. Together they pin down how odd input is read: a bare word names the source
 * folder, the last such word wins, and an option short of arguments is skipped while its words are
 * read on their own.
 */
#include "shell/LaunchOptions.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace tovrank {
namespace {

// Accepts C strings only, so the case with a 400-character std::string spells out its list without
// this helper.
std::vector<std::string> words(std::initializer_list<const char*> list) {
    return {list.begin(), list.end()};
}

TEST(CommandLine, Defaults) {
    LaunchOptions o = parseCommandLine({});
    EXPECT_EQ(o.sourceFolder, "extract");
    EXPECT_EQ(o.movieName, "start");
    EXPECT_EQ(o.scale, 0);
    EXPECT_FALSE(o.fullscreen);
    EXPECT_FALSE(o.headless());
    // -1 means that neither intro option was given; --intro sets 0 and --nointro sets 1.
    EXPECT_EQ(o.introPreference, -1);
    EXPECT_FALSE(o.language);
}

TEST(CommandLine, OptionTable) {
    struct Case {
        std::vector<std::string> arguments;
        std::function<void(const LaunchOptions&)> check;
    };
    // Several cases fix what happens to poor values: a missing value keeps the default, negative
    // or non-numeric scales become 0, "2x" is read as 2, and an image path of 400 characters is
    // cut to 299. Of --intro and --nointro, the later one wins.
    const Case cases[] = {
        {words({"--movie", "intro"}), [](const LaunchOptions& o) { EXPECT_EQ(o.movieName, "intro"); }},
        {words({"--movie"}), [](const LaunchOptions& o) { EXPECT_EQ(o.movieName, "start"); }},
        {words({"--bin", "d.cue"}), [](const LaunchOptions& o) { EXPECT_EQ(o.imagePath, "d.cue"); }},
        {{"--bin", std::string(400, 'x')},
         [](const LaunchOptions& o) { EXPECT_EQ(o.imagePath.size(), 299u); }},
        {words({"--lang", "SF"}), [](const LaunchOptions& o) { EXPECT_EQ(o.language.value_or(""), "SF"); }},
        {words({"--scale", "3"}), [](const LaunchOptions& o) { EXPECT_EQ(o.scale, 3); }},
        {words({"--scale", "-2"}), [](const LaunchOptions& o) { EXPECT_EQ(o.scale, 0); }},
        {words({"--scale", "two"}), [](const LaunchOptions& o) { EXPECT_EQ(o.scale, 0); }},
        {words({"--fullscreen", "--songs", "--dumptex", "--dump", "--trace"}),
         [](const LaunchOptions& o) {
             EXPECT_TRUE(o.fullscreen && o.songsMode && o.dumpTextures && o.dumpAtEnd && o.trace);
         }},
        {words({"--intro"}), [](const LaunchOptions& o) { EXPECT_EQ(o.introPreference, 0); }},
        {words({"--intro", "--nointro"}), [](const LaunchOptions& o) { EXPECT_EQ(o.introPreference, 1); }},
        {words({"--hd", "2x"}), [](const LaunchOptions& o) { EXPECT_EQ(o.hdScale, 2); }},
        {words({"--shot", "100", "out.bmp", "--every", "25"}),
         [](const LaunchOptions& o) {
             EXPECT_TRUE(o.headless());
             EXPECT_EQ(o.shotFrames, 100);
             EXPECT_EQ(o.shotFile.value_or(""), "out.bmp");
             EXPECT_EQ(o.every, 25);
         }},
        {words({"--repeat", "80"}), [](const LaunchOptions& o) { EXPECT_EQ(o.repeat, 80); }},
        {words({"--repeat", "-5"}), [](const LaunchOptions& o) { EXPECT_EQ(o.repeat, 0); }},
        {words({"--shot", "100"}),
         [](const LaunchOptions& o) {
             // Without a file name --shot is incomplete, so headless mode stays off and "100" is
             // taken as the source folder.
             EXPECT_FALSE(o.headless());
             EXPECT_EQ(o.sourceFolder, "100");
         }},
        {words({"--click", "10", "-20", "3"}),
         [](const LaunchOptions& o) {
             // The size is asserted before the element is read, since indexing an empty list is
             // undefined.
             ASSERT_EQ(o.clicks.size(), 1u);
             EXPECT_EQ(o.clicks[0].x, 10);
             EXPECT_EQ(o.clicks[0].y, -20);
             EXPECT_EQ(o.clicks[0].iteration, 3);
         }},
        {words({"--drag", "1", "2", "3", "4", "5"}),
         [](const LaunchOptions& o) {
             // The five numbers are start x and y, end x and y, then the iteration, so x2 is the
             // third.
             ASSERT_EQ(o.drags.size(), 1u);
             EXPECT_EQ(o.drags[0].x2, 3);
             EXPECT_EQ(o.drags[0].iteration, 5);
         }},
        {words({"--key", "36", "13", "9"}),
         [](const LaunchOptions& o) {
             ASSERT_EQ(o.keys.size(), 1u);
             EXPECT_EQ(o.keys[0].keyCode, 36);
             EXPECT_EQ(o.keys[0].charCode, 13);
         }},
        {words({"--global", "gScore", "7", "2"}),
         [](const LaunchOptions& o) {
             ASSERT_EQ(o.globals.size(), 1u);
             EXPECT_EQ(o.globals[0].name, "gScore");
             EXPECT_EQ(o.globals[0].value, 7);
         }},
        {words({"a", "--unknown", "b"}), [](const LaunchOptions& o) { EXPECT_EQ(o.sourceFolder, "b"); }},
        {words({"folder", "--click", "1", "2"}),
         [](const LaunchOptions& o) {
             // Too few arguments: the option is skipped, its words read as folder names.
             EXPECT_TRUE(o.clicks.empty());
             EXPECT_EQ(o.sourceFolder, "2");
         }},
        {words({"--transtest", "out", "--movie", "x"}),
         [](const LaunchOptions& o) {
             // A tool option takes its own arguments and stops the parser, so the --movie after it
             // has no effect.
             ASSERT_TRUE(o.tool);
             EXPECT_EQ(o.tool->option, "--transtest");
             EXPECT_EQ(o.movieName, "start");  // parsing ends at the tool
         }},
        {words({"--avi", "v.avi", "3", "f.bmp"}),
         [](const LaunchOptions& o) {
             ASSERT_TRUE(o.tool);
             EXPECT_EQ(o.tool->arguments.size(), 3u);
         }},
    };
    for (const Case& c : cases) {
        // Names the failing word list in the test output. An ASSERT inside a check leaves just
        // that lambda, so the remaining cases still run.
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        c.check(parseCommandLine(c.arguments));
    }
}

TEST(CommandLine, FullScriptedTablesLogAndDropTheirArguments) {
    struct Case {
        const char* option;
        size_t argumentCount;
        size_t limit;
        const char* message;
    };
    const Case cases[] = {
        {"--click", 3, 512, "[args] te veel --click\n"},
        {"--drag", 5, 512, "[args] te veel --drag\n"},
        {"--key", 3, 512, "[args] te veel --key\n"},
        {"--global", 3, 16, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments;
        // The loop runs to the limit inclusive, giving one entry too many: 513 clicks for 512
        // places. One message is expected for the single dropped entry, while surplus globals,
        // from the 17th on, are dropped silently.
        for (size_t n = 0; n <= c.limit; ++n) {
            arguments.push_back(c.option);
            for (size_t k = 0; k < c.argumentCount; ++k)
                arguments.push_back(std::to_string(n + 1));
        }
        LogCapture log;
        LaunchOptions o = parseCommandLine(arguments);
        // A case uses one kind of option, so the other three lists are empty and the sum is the
        // size of the list under test.
        size_t taken = o.clicks.size() + o.drags.size() + o.keys.size() + o.globals.size();
        EXPECT_EQ(taken, c.limit) << c.option;
        EXPECT_EQ(log.text(), c.message) << c.option;
        EXPECT_EQ(o.sourceFolder, "extract") << c.option;  // the dropped numbers are no folder
    }
}

TEST(CommandLine, HelpListsEveryOption) {
    std::string help = commandLineHelp();
    for (const char* option :
         {"--movie",   "--bin",       "--lang",    "--scale",  "--fullscreen", "--songs",
          "--dumptex", "--intro",     "--nointro", "--hd",     "--trace",      "--shot",
          "--click",   "--drag",      "--key",     "--global", "--every",      "--repeat",
          "--dump",    "--transtest", "--avi",     "--help",   "--version"}) {
        // The two leading spaces match the indent of an option's own entry, so "--intro" isn't
        // found inside "--nointro" or after a single space in running text.
        EXPECT_NE(help.find(std::string("  ") + option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace tovrank

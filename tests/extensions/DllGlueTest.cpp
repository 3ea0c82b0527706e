// The movie-utilities module and the DLL-call module's library functions.
#include <cstdlib>
#include <vector>

#include "XObjectTestSupport.h"
#include "extensions/ProfileFile.h"
#include "extensions/VirtualKeyScan.h"
#include "lingo/ValueOps.h"
#include "support/Environment.h"

namespace tovrank::xobjecttest {
namespace {

using MovUtilsTest = XObjectTest;

TEST_F(MovUtilsTest, WindowsPathIsTheSaveFolderWithoutATrailingSeparator) {
    const LingoValue utils = createXObject("MOVUTILS");
    for (const char* folder : {"C:\\Tralum\\Save\\", "/home/x/save/", "/home/x/save", "C:\\Tralum\\Save"}) {
        session().saveFolder = folder;
        // Cuts after the last character that is neither slash nor backslash, so "/home/x/save/"
        // expects "/home/x/save" and a folder without a trailing separator expects itself. A
        // folder made only of separators would expect an empty string, since npos + 1 wraps to 0.
        const std::string expected =
            std::string(folder).substr(0, std::string(folder).find_last_not_of("\\/") + 1);
        EXPECT_EQ(plainText(call(utils, "mGetWindowsPath")), expected);
    }
}

TEST_F(MovUtilsTest, TrimWhiteCharsRemovesWhiteSpaceAtBothEnds) {
    const LingoValue utils = call(createXObject("MovUtils"), "mnew");
    const struct {
        LingoValue input;
        const char* expected;
    } cases[] = {
        {text("  a b \r\n"), "a b"}, {text("\t\v\fx\f"), "x"}, {text(" \r\n "), ""}, {text(""), ""},
        {LingoValue(), ""},          {integer(12), "12"},
    };
    // Input need not be a string: a default LingoValue must come back as empty text and the
    // integer 12 as "12". The space inside "a b" has to survive.
    for (const auto& c : cases)
        EXPECT_EQ(plainText(call(utils, "mTrimWhiteChars", {c.input})), c.expected);
}

// Fixture that replaces the host hooks with lambdas over its own members. They capture this and
// read the members when called, so a test can set trackCount_ or playing_ after SetUp and still
// steer the next call.
class DllGlueTest : public XObjectTest {
  protected:
    void SetUp() override {
        XObjectTest::SetUp();
        ExtensionHooks& hooks = extensionHooks();
        hooks.cdTrackCount = [this] { return trackCount_; };
        hooks.playCdTrack = [this](int32_t track) { events_.push_back("play " + std::to_string(track)); };
        hooks.isCdPlaying = [this] { return playing_; };
        hooks.stopCdTrack = [this] { events_.push_back("stop"); };
        hooks.markStageDirty = [this] { events_.push_back("dirty"); };
        // The 7 differs from the 1 that the other functions return and from the slot 2 of the
        // headless test, so a result of 7 shows that the answer came through this hook.
        hooks.showSaveLoadDialog = [this](bool loading) {
            events_.push_back(loading ? "dialog load" : "dialog save");
            return 7;
        };
    }
    // Builds a new object on each call, bound through mNew to the one function name that a later
    // mCall runs.
    LingoValue function(const char* name) {
        return call(createXObject("DLLGLUE"), "mNew", {text("MMSYS.DLL"), text(name), integer(1)});
    }

    int32_t trackCount_ = 0;
    bool playing_ = false;
    std::vector<std::string> events_;
};

TEST_F(DllGlueTest, FunctionsAnswerAsTheGamesLibraryDid) {
    trackCount_ = 5;
    playing_ = true;
    // For LoadSaveGame the second argument picks the direction: {0, 1} loads and {1, 0} saves.
    const struct {
        const char* function;
        std::vector<LingoValue> arguments;
        int32_t result;
        const char* event;  // nullptr: none
    } cases[] = {
        {"CDPlayTrack", {integer(4)}, 1, "play 4"},
        {"cdplaytrack", {text("2")}, 1, "play 2"},
        {"CDPlaying", {}, 1, nullptr},
        {"CDStop", {}, 1, "stop"},
        {"VkKeyScan", {integer('a')}, 'A', nullptr},
        {"InvalidateRect", {integer(0), integer(0), integer(1)}, 1, "dirty"},
        {"UpdateWindow", {}, 1, "dirty"},
        {"LoadSaveGame", {integer(0), integer(1)}, 7, "dialog load"},
        {"LoadSaveGame", {integer(1), integer(0)}, 7, "dialog save"},
        {"GetTickCount", {}, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // Without this, events from earlier rows would break the exact comparison below.
        events_.clear();
        // The method symbol goes first in the same array as the arguments and is included in the
        // count passed on.
        std::vector<LingoValue> all{sym("mCall")};
        all.insert(all.end(), c.arguments.begin(), c.arguments.end());
        const LingoValue object = function(c.function);
        EXPECT_EQ(toInteger(callXObjectMethod(object, all.data(), int(all.size()))), c.result);
        EXPECT_EQ(events_, c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{});
    }
    // GetTickCount returns 1 like the others, so only the log tells it apart. The text holds the
    // single byte EF, not a UTF-8 pair; the hex escape ends there because m is not a hex digit.
    EXPECT_NE(log_.text().find("MMSYS.GetTickCount niet ge\xEFmplementeerd"), std::string::npos);
}

// trackCount_ keeps its initial 0, so playing track 3 must return 0 without reaching the play
// hook.
TEST_F(DllGlueTest, WithoutCdTracksNothingPlays) {
    EXPECT_EQ(toInteger(call(function("CDPlayTrack"), "mCall", {integer(3)})), 0);
    playing_ = false;
    EXPECT_EQ(toInteger(call(function("CDPlaying"), "mCall")), 0);
    EXPECT_TRUE(events_.empty());
}

TEST_F(DllGlueTest, TheFunctionNameIsKeptUpTo63Characters) {
    const LingoValue object = function(std::string(80, 'F').c_str());
    EXPECT_EQ(object.xobjectInstance()->functionName, std::string(63, 'F'));
    EXPECT_EQ(toInteger(call(createXObject("DLLGLUE"), "mWindowHandle")), 1);
    EXPECT_EQ(toInteger(call(object, "mWindowHandle")), 1);
}

TEST_F(DllGlueTest, HeadlessSavesTakeTheSlotFromTheEnvironment) {
    session().headlessMode = true;
    const std::string tralum = joinPath(session().saveFolder, "TRALUM.INI");
    // The direction is the second mCall argument: 0 saves, 1 loads.
    auto loadSave = [&](int32_t loading) {
        return toInteger(call(function("LoadSaveGame"), "mCall", {integer(0), integer(loading)}));
    };
    {
        // Lives only in this block, so it is gone before the next object sets the same variable.
        ScopedEnvironment unset("TOVRANK_SLOT", std::nullopt);
        EXPECT_EQ(loadSave(0), 0);
        EXPECT_EQ(loadSave(1), 0);
        EXPECT_EQ(savedFile("TRALUM.INI"), "<missing>");
    }
    ScopedEnvironment slot("TOVRANK_SLOT", "2");
    // A load reports the slot even though the INI file does not exist, and must not create it.
    EXPECT_EQ(loadSave(1), 2);
    EXPECT_EQ(savedFile("TRALUM.INI"), "<missing>");
    EXPECT_EQ(loadSave(0), 2);
    EXPECT_EQ(readProfileString(tralum, "Saved games", "GAME2", "", 63), "Test");
    // No event means that the dialog hook was never used in headless mode.
    EXPECT_TRUE(events_.empty());
}

// The low byte is the key and the bits above it the modifiers: 'A' is 0x100 for Shift plus 0x41,
// and '\n' is 0x200 for Ctrl plus 0x0D. Characters without a key give -1. 0x10041 guards against
// truncation, as its low 16 bits alone would read as 'A'.
TEST(VirtualKeyScanTest, CharactersGiveTheUsLayoutKeys) {
    const struct {
        int32_t character;
        int32_t result;
    } cases[] = {
        {'a', 0x41}, {'z', 0x5A},  {'A', 0x141}, {'0', 0x30},   {'9', 0x39},  {'!', 0x131},  {')', 0x130},
        {' ', 0x20}, {'\r', 0x0D}, {'\b', 0x08}, {'\t', 0x09},  {27, 0x1B},   {'\n', 0x20D}, {1, 0x241},
        {'-', 0xBD}, {'_', 0x1BD}, {'/', 0xBF},  {'?', 0x1BF},  {'\'', 0xDE}, {'"', 0x1DE},  {'`', 0xC0},
        {0, -1},     {0xE9, -1},   {-5, -1},     {0x10041, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(virtualKeyScan(c.character), c.result) << c.character;
}

}  // namespace
}  // namespace tovrank::xobjecttest

// The font choices kept between runs: a choice is asked of the chooser (fontconfig) only when the
// cache cannot answer it, and an answer never outlives a change of what it came from.
#include "platform/posix/FontChoiceCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/Fonts.h"
#include "support/Environment.h"
#include "support/TempFolder.h"

namespace tovrank::platform {
namespace {

// A font folder with two font files and a configuration file, and a chooser that answers from
// them and counts how often it is asked.
class FontChoiceCacheTest : public ::testing::Test {
  protected:
    FontChoiceCacheTest() {
        regularFile_ = folder_.write("fonts/Sans.ttf", "regular face");
        boldFile_ = folder_.write("fonts/SansBold.ttf", "bold face");
        configFile_ = folder_.write("conf/fonts.conf", "<fontconfig/>");
        cachePath_ = folder_.path() + "/cache/tovrank/font-choices";
    }

    std::optional<FontChoice> choose(FontChoiceCache& cache, const FontChoiceKey& key) {
        return chooseFontThroughCache(cache, key, [&]() -> std::optional<FontChoiceMade> {
            ++asked_;
            if (key.face == "Nowhere") return std::nullopt;
            FontChoiceMade made;
            made.choice = key.bold ? FontChoice{boldFile_, 0, 200, 0} : FontChoice{regularFile_, 1, 80, 0};
            made.watchedPaths = {configFile_, folder_.path() + "/fonts", folder_.path() + "/user.conf"};
            return made;
        });
    }

    // The run after this one: a new cache object on the same file.
    FontChoiceCache nextRun(const std::string& setup = "setup A") const { return {cachePath_, setup}; }

    // Moves a path's modification time by a second, as an edit or an added font would.
    static void touch(const std::string& path) {
        std::filesystem::last_write_time(path,
                                         std::filesystem::last_write_time(path) + std::chrono::seconds(1));
    }

    TempFolder folder_;
    std::string regularFile_, boldFile_, configFile_, cachePath_;
    int asked_ = 0;
};

TEST_F(FontChoiceCacheTest, AChoiceIsAskedOnceAndAnsweredFromTheFileInLaterRuns) {
    {
        FontChoiceCache first = nextRun();
        const auto choice = choose(first, {"Arial", false, false});
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->file, regularFile_);
        EXPECT_EQ(asked_, 1);
        EXPECT_TRUE(std::filesystem::exists(cachePath_));
    }
    FontChoiceCache second = nextRun();
    const auto again = choose(second, {"Arial", false, false});
    ASSERT_TRUE(again);
    EXPECT_EQ(asked_, 1) << "a kept choice was asked again";
    EXPECT_EQ(again->file, regularFile_);
    EXPECT_EQ(again->index, 1);
    EXPECT_EQ(again->weight, 80);
    EXPECT_EQ(again->slant, 0);

    // Another style of the same face is a request of its own; both are kept.
    const auto bold = choose(second, {"Arial", true, false});
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->file, boldFile_);
    EXPECT_EQ(asked_, 2);
    FontChoiceCache third = nextRun();
    EXPECT_EQ(choose(third, {"Arial", true, false})->file, boldFile_);
    EXPECT_EQ(choose(third, {"Arial", false, false})->file, regularFile_);
    EXPECT_EQ(asked_, 2);
}

// Each change makes the next run ask again, and the new answer is kept in turn.
TEST_F(FontChoiceCacheTest, AnyChangeOfWhatTheChoiceCameFromAsksAgain) {
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* setupAfter;
    };
    const Case cases[] = {
        {"font file rewritten", [this] { folder_.write("fonts/Sans.ttf", "another face"); }, "setup A"},
        {"font file touched", [this] { touch(regularFile_); }, "setup A"},
        {"font file removed", [this] { std::filesystem::remove(regularFile_); }, "setup A"},
        {"configuration edited", [this] { touch(configFile_); }, "setup A"},
        {"font added to the folder", [this] { folder_.write("fonts/New.ttf", "new"); }, "setup A"},
        {"user configuration appeared", [this] { folder_.write("user.conf", "<x/>"); }, "setup A"},
        {"environment changed", [] {}, "setup B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(cachePath_);
        std::filesystem::remove(folder_.path() + "/user.conf");
        folder_.write("fonts/Sans.ttf", "regular face");
        asked_ = 0;
        {
            FontChoiceCache first = nextRun();
            choose(first, {"Arial", false, false});
        }
        c.change();
        FontChoiceCache second = nextRun(c.setupAfter);
        EXPECT_TRUE(choose(second, {"Arial", false, false}));
        EXPECT_EQ(asked_, 2) << "a stale choice was used";
        FontChoiceCache third = nextRun(c.setupAfter);
        EXPECT_TRUE(choose(third, {"Arial", false, false}));
        EXPECT_EQ(asked_, 2) << "the new choice was not kept";
    }
}

// A cache file that cannot be read, or not as a cache, answers nothing and is replaced.
TEST_F(FontChoiceCacheTest, AnUnreadableFileAsksTheChooser) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> spoil;
    };
    const Case cases[] = {
        {"garbage",
         [](const std::string& path) { std::ofstream(path, std::ios::binary) << "\x01\xff\n\t\t"; }},
        {"empty", [](const std::string& path) { std::ofstream(path, std::ios::binary); }},
        {"cut short",
         [](const std::string& path) {
             std::ifstream in(path, std::ios::binary);
             std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             in.close();
             std::ofstream(path, std::ios::binary | std::ios::trunc) << text.substr(0, text.size() - 30);
         }},
        {"bad number",
         [](const std::string& path) {
             std::ifstream in(path, std::ios::binary);
             std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             in.close();
             text.replace(text.find("choice\t0\t0\t1"), 12, "choice\t0\t0\tx");
             std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
         }},
        {"a folder",
         [](const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_directories(path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(cachePath_);
        asked_ = 0;
        {
            FontChoiceCache first = nextRun();
            choose(first, {"Arial", false, false});
        }
        c.spoil(cachePath_);
        FontChoiceCache second = nextRun();
        const auto choice = choose(second, {"Arial", false, false});
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->file, regularFile_);
        EXPECT_EQ(asked_, 2);
    }
}

TEST_F(FontChoiceCacheTest, NoChoiceIsNotKeptAndNoFileNameKeepsNothing) {
    FontChoiceCache first = nextRun();
    EXPECT_FALSE(choose(first, {"Nowhere", false, false}));
    EXPECT_FALSE(choose(first, {"Nowhere", false, false}));
    EXPECT_EQ(asked_, 2);

    FontChoiceCache nowhere("", "setup A");
    EXPECT_TRUE(choose(nowhere, {"Arial", false, false}));
    EXPECT_TRUE(choose(nowhere, {"Arial", false, false}));
    EXPECT_EQ(asked_, 3) << "kept in memory for the run";
}

// The system's fonts through the cache in the user's cache folder: the same font as fontconfig
// chose, and the choice in the file.
TEST(FontChoiceCacheSystemTest, OpenedFontsLeaveTheirChoiceInTheUserCacheFolder) {
    TempFolder cacheHome;
    const ScopedEnvironment cacheVariable("XDG_CACHE_HOME", cacheHome.path());
    const auto font = openFont({"Arial", 12, false, false, false});
    if (!font) GTEST_SKIP() << "no system font";
    std::ifstream in(cacheHome.path() + "/tovrank/font-choices", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\tArial\t/"), std::string::npos) << text;
}

}  // namespace
}  // namespace tovrank::platform

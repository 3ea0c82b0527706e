// The songs menu: its picture, its areas and scripted headless runs of it.
#include "shell/ProcessState.h"
#include "shell/SongsMenu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/Session.h"
#include "base/Text.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "extensions/ExtensionHooks.h"
#include "shell/GameData.h"
#include "shell/InputQueue.h"
#include "shell/StartupServices.h"
#include "support/Environment.h"
#include "support/GoldenImage.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

using ByteList = std::vector<uint8_t>;

void put32(ByteList& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// A 24-bit BMP whose pixel (x, y) (top row 0) is colour(x, y); rows stored bottom-up unless topDown.
template <typename Colour>
ByteList makeBmp(int32_t width, int32_t height, bool topDown, Colour colour) {
    const size_t rowSize = (size_t(width) * 3 + 3) / 4 * 4;
    ByteList bytes(54 + rowSize * size_t(height), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, uint32_t(bytes.size()));
    put32(bytes, 10, 54);
    put32(bytes, 14, 40);
    put32(bytes, 18, uint32_t(width));
    put32(bytes, 22, uint32_t(topDown ? -height : height));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int32_t y = 0; y < height; ++y) {
        const size_t row = size_t(topDown ? y : height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t rgb = colour(x, y);
            const size_t at = 54 + row * rowSize + size_t(x) * 3;
            bytes[at] = uint8_t(rgb);
            bytes[at + 1] = uint8_t(rgb >> 8);
            bytes[at + 2] = uint8_t(rgb >> 16);
        }
    }
    return bytes;
}

// Four flat quadrants and a frame, so that both the placement and the row order show.
uint32_t quadrants(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (x == 0 || y == 0 || x == width - 1 || y == height - 1) return 0xFFFFFF;
    if (y < height / 2) return x < width / 2 ? 0xC03020 : 0x20A040;
    return x < width / 2 ? 0x2040C0 : 0xE0C040;
}

TEST(SongsPicture, RowsBottomUpOrTopDownGiveTheSamePixels) {
    auto colour = [](int32_t x, int32_t y) { return uint32_t(x * 40 + y * 7); };
    for (bool topDown : {false, true}) {
        const ByteList bytes = makeBmp(5, 3, topDown, colour);
        const auto picture = decodeSongsPicture(bytes);
        ASSERT_TRUE(picture) << topDown;
        ASSERT_EQ(picture->width, 5);
        ASSERT_EQ(picture->height, 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                EXPECT_EQ(picture->pixels[size_t(y * 5 + x)], 0xFF000000u | colour(x, y)) << x << "," << y;
    }
}

TEST(SongsPicture, WrongHeadersAndShortFilesAreRefused) {
    const ByteList good = makeBmp(4, 4, false, [](int32_t, int32_t) { return 0x123456u; });
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
        int width;  // 1, 2 or 4 bytes written
    } damages[] = {
        {"not BM", 0, 'X', 1},
        {"8 bits per pixel", 28, 8, 2},
        {"width 0", 18, 0, 4},
        {"negative width", 18, uint32_t(-4), 4},
        {"height 0", 22, 0, 4},
        {"the lowest height", 22, 0x80000000u, 4},
        {"rows beyond the file", 22, 5, 4},
        {"pixels beyond the file", 10, 60, 4},
        {"pixel offset far beyond the file", 10, 0xFFFFFFF0u, 4},
        {"width whose rows overflow", 18, 0x7FFFFFFF, 4},
    };
    for (const auto& damage : damages) {
        ByteList bytes = good;
        for (int i = 0; i < damage.width; ++i)
            bytes[damage.at + size_t(i)] = uint8_t(damage.value >> (8 * i));
        EXPECT_FALSE(decodeSongsPicture(bytes)) << damage.what;
    }
    EXPECT_FALSE(decodeSongsPicture(ByteList(good.begin(), good.begin() + 53)));
    EXPECT_TRUE(decodeSongsPicture(good));
}

TEST(SongsPicture, ALargePictureIsCentredAndCroppedOnAllSides) {
    SongsPicture picture;
    picture.width = 700;
    picture.height = 500;
    for (int32_t y = 0; y < 500; ++y)
        for (int32_t x = 0; x < 700; ++x)
            picture.pixels.push_back(0xFF000000u | uint32_t(x << 12 | y));
    std::vector<uint32_t> screen;
    drawSongsScreen(picture, screen);
    ASSERT_EQ(screen.size(), 640u * 480u);
    // x0 = -30, y0 = -10: screen (0, 0) shows picture (30, 10).
    EXPECT_EQ(screen[0], 0xFF000000u | (30u << 12 | 10u));
    EXPECT_EQ(screen[479 * 640 + 639], 0xFF000000u | (669u << 12 | 489u));
}

TEST(SongsPicture, ASmallPictureSitsOnBlack) {
    SongsPicture picture{3, 2, std::vector<uint32_t>(6, 0xFF112233)};
    std::vector<uint32_t> screen;
    drawSongsScreen(picture, screen);
    EXPECT_EQ(screen[239 * 640 + 318], 0xFF112233u);  // x0 = 318, y0 = 239
    EXPECT_EQ(screen[240 * 640 + 320], 0xFF112233u);
    EXPECT_EQ(screen[239 * 640 + 317], 0xFF000000u);
    EXPECT_EQ(screen[241 * 640 + 318], 0xFF000000u);
}

// ---- scripted runs ----

constexpr int32_t pictureWidth = 320, pictureHeight = 200;
constexpr int32_t x0 = (640 - pictureWidth) / 2, y0 = (480 - pictureHeight) / 2;

const std::string songsIni =
    "[startup]\n"
    "bitmap=Plaatje.bmp\n"
    "hotspot1=0,0,100,100\naction1=music\nobject1=1\nsound1=a.wav\n"
    "hotspot2= 50 , 50 , 150 , 150\naction2=music\nobject2=2\nsound2=b.wav\n"
    "hotspot3=200,0,320,100\naction3=run\n"
    "hotspot4=200,100,320,200\n"
    "hotspot5=0,150,10\n"
    "hotspot6=0,150,100,200\naction6=run\n";

ScriptedClick at(int32_t x, int32_t y, int32_t step) {
    return {x0 + x, y0 + y, step};
}

struct MenuRun {
    const char* what;
    std::vector<ScriptedClick> clicks;
    int32_t frameLimit;
    bool startsGame;
    std::vector<std::string> events;  // sounds and CD calls, in order
};

const std::vector<std::string> cleanUp = {"cd stop", "stop 1"};

std::vector<std::string> then(std::vector<std::string> events) {
    events.insert(events.end(), cleanUp.begin(), cleanUp.end());
    return events;
}

const MenuRun menuRuns[] = {
    {"no clicks: the frame limit ends the menu", {}, 10, false, cleanUp},
    {"a click outside every area does nothing", {at(-5, 10, 0), at(180, 120, 1)}, 3, false, cleanUp},
    {"where two areas overlap the later one wins",
     {at(75, 75, 0), at(10, 10, 1)},
     3,
     false,
     then({"sound b.wav", "cd 3", "sound a.wav", "cd 2"})},
    {"staying in an area plays its sound once; entering it again plays it again",
     {at(10, 10, 0), at(20, 20, 1), at(30, 30, 3)},
     5,
     false,
     then({"sound a.wav", "cd 2", "cd 2", "sound a.wav", "cd 2"})},
    {"the last click of a step counts",
     {at(10, 10, 0), at(75, 75, 0)},
     2,
     false,
     then({"sound b.wav", "cd 3"})},
    {"a run area starts the game",
     {at(10, 10, 0), at(250, 50, 1), at(75, 75, 2)},
     5,
     true,
     then({"sound a.wav", "cd 2"})},
    {"an area without an action quits", {at(250, 150, 1), at(10, 10, 2)}, 5, false, cleanUp},
    {"an unreadable area ends the list", {at(50, 175, 0)}, 2, false, cleanUp},
};

class SongsMenuRuns : public ::testing::TestWithParam<MenuRun> {
  protected:
    void SetUp() override {
        resetProcessState();
        gameDataEnvironment().dutchUi = false;
        session().headlessMode = true;
        session().dataFolder = folder_.path();
        folder_.write("Liedjes.ini", songsIni);
        const ByteList bmp = makeBmp(pictureWidth, pictureHeight, false, [](int32_t x, int32_t y) {
            return quadrants(x, y, pictureWidth, pictureHeight);
        });
        folder_.write("Plaatje.bmp", std::string(bmp.begin(), bmp.end()));

        AudioService& audio = engineServices().audio;
        audio.loadWaveFile = [this](const std::string& path) {
            auto sample = std::make_unique<SoundSample>();
            sample->frameCount = int32_t(loadedNames_.size());
            loadedNames_.push_back(fileNameOfWindowsPath(path));
            return sample;
        };
        audio.playSample = [this](int32_t channel, const SoundSample& sample) {
            EXPECT_EQ(channel, 1);
            events_.push_back("sound " + loadedNames_[size_t(sample.frameCount)]);
        };
        audio.stopChannel = [this](int32_t channel) { events_.push_back("stop " + std::to_string(channel)); };
        ExtensionHooks& hooks = extensionHooks();
        hooks.cdTrackCount = [] { return 5; };
        hooks.playCdTrack = [this](int32_t track) { events_.push_back("cd " + std::to_string(track)); };
        hooks.stopCdTrack = [this] { events_.push_back("cd stop"); };
    }
    void TearDown() override { resetProcessState(); }

    static std::string fileNameOfWindowsPath(const std::string& path) {
        const size_t slash = path.find_last_of("\\/");
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    TempFolder folder_;
    std::vector<std::string> loadedNames_;
    std::vector<std::string> events_;
};

TEST_P(SongsMenuRuns, ClicksPlaySongsStartTheGameOrQuit) {
    const MenuRun& run = GetParam();
    LogCapture log;
    EXPECT_EQ(runSongsMenu(run.clicks, run.frameLimit, std::nullopt), run.startsGame) << run.what;
    EXPECT_EQ(events_, run.events) << run.what << "\n" << log.text();
    EXPECT_NE(log.text().find("[liedjes] hotspot5 is onleesbaar: 0,150,10"), std::string::npos) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Runs, SongsMenuRuns, ::testing::ValuesIn(menuRuns));

class SongsMenuScreens : public SongsMenuRuns {};

bool blessing() {
    const char* value = std::getenv("TOVRANK_BLESS");
    return value && std::string(value) == "1";
}

TEST_F(SongsMenuScreens, TheScreenshotEqualsTheGoldenImage) {
    const std::string shot = folder_.path() + "/songs.bmp";
    LogCapture log;
    EXPECT_FALSE(runSongsMenu({at(10, 10, 0)}, 2, shot));
    EXPECT_NE(log.text().find("[liedjes] track 2\n"), std::string::npos) << log.text();
    const auto bytes = testing::readImageFile(shot);
    ASSERT_TRUE(bytes);
    const auto actual = testing::decodeArgbBmp(*bytes);
    ASSERT_TRUE(actual);
    const std::string goldenPath = std::string(TOVRANK_GOLDEN_DIR) + "/songs_menu.bmp";
    if (blessing()) {
        const auto encoded = testing::encodeRle8Bmp(*actual);
        ASSERT_TRUE(encoded);
        ASSERT_TRUE(testing::writeImageFile(goldenPath, *encoded));
    }
    const auto goldenBytes = testing::readImageFile(goldenPath);
    ASSERT_TRUE(goldenBytes) << goldenPath;
    const auto golden = testing::decodeRle8Bmp(*goldenBytes);
    ASSERT_TRUE(golden);
    EXPECT_EQ(golden->pixels, actual->pixels);
}

TEST_F(SongsMenuScreens, AMissingOrBrokenPictureEndsTheMenuWithAWarning) {
    for (const char* content : {"", "BM and nothing else, far too short for a header of its own......"}) {
        if (*content) {
            folder_.write("Plaatje.bmp", content);
        } else {
            std::remove((folder_.path() + "/Plaatje.bmp").c_str());
        }
        LogCapture log;
        EXPECT_FALSE(runSongsMenu({at(250, 50, 0)}, 5, std::nullopt));
        EXPECT_NE(log.text().find("This CD has no songs menu (Liedjes.bmp is missing).\n"), std::string::npos)
            << log.text();
        EXPECT_TRUE(events_.empty());
    }
    gameDataEnvironment().dutchUi = true;
    LogCapture log;
    EXPECT_FALSE(runSongsMenu({}, 5, std::nullopt));
    EXPECT_NE(log.text().find("Het liedjesmenu staat niet op deze cd (Liedjes.bmp ontbreekt).\n"),
              std::string::npos);
}

TEST_F(SongsMenuScreens, HeadlessRunsWithoutCdTracksSayNothingAndPlayNoSong) {
    extensionHooks().cdTrackCount = [] { return 0; };
    LogCapture log;
    EXPECT_FALSE(runSongsMenu({at(10, 10, 0)}, 2, std::nullopt));
    EXPECT_EQ(log.text().find("The songs are audio tracks"), std::string::npos);
    EXPECT_EQ(events_, then({"sound a.wav", "cd 2"}));  // the CD side logs that track 2 is missing
}

// In a window run the user hears why the songs are silent; the menu still works. The message box
// has no display to appear on here, so only the log shows the text.
TEST_F(SongsMenuScreens, AWindowRunWithoutCdTracksSaysWhereTheSongsComeFrom) {
#ifdef _WIN32
    GTEST_SKIP() << "a message box of the system would wait for a user";
#endif
    ScopedEnvironment noDisplay{"DISPLAY", std::nullopt};
    ScopedEnvironment noWayland{"WAYLAND_DISPLAY", std::nullopt};
    session().headlessMode = false;
    extensionHooks().cdTrackCount = [] { return 0; };
    int32_t pumps = 0;
    startupServices().pumpMessages = [&] {
        if (pumps++ == 0) postInputEvent(InputEvent::mouseUp, x0 + 10, y0 + 10, 0, 0);
        if (pumps == 2) stage().quitState = 2;
    };
    LogCapture log;
    EXPECT_FALSE(runSongsMenu({}, 0, std::nullopt));
    EXPECT_NE(
        log.text().find("The songs are audio tracks on the CD; they play from a CD image (.CUE + .BIN): "
                        "start with --bin <TOVRANK_1.CUE>.\n"),
        std::string::npos)
        << log.text();
    EXPECT_EQ(events_, then({"sound a.wav", "cd 2"}));
}

TEST_F(SongsMenuScreens, WithoutAnIniThePictureIsLiedjesBmpWithNoAreas) {
    std::remove((folder_.path() + "/Liedjes.ini").c_str());
    std::rename((folder_.path() + "/Plaatje.bmp").c_str(), (folder_.path() + "/Liedjes.bmp").c_str());
    EXPECT_FALSE(runSongsMenu({at(250, 50, 0)}, 3, std::nullopt));
    EXPECT_EQ(events_, cleanUp);
}

// A window run: events come from the window's queue, Escape and closing the window quit.
TEST_F(SongsMenuScreens, InAWindowClicksComeFromTheQueueAndEscapeOrClosingQuits) {
    session().headlessMode = false;
    int32_t presented = 0;
    int32_t pumps = 0;
    std::vector<std::function<void()>> perPump;
    startupServices().blitStage = [&](ConstImageView picture) {
        EXPECT_EQ(picture.width, 640);
        EXPECT_EQ(picture.height, 480);
        ++presented;
    };
    startupServices().pumpMessages = [&] {
        if (size_t(pumps) < perPump.size()) perPump[size_t(pumps)]();
        ++pumps;
    };
    const struct {
        const char* what;
        std::vector<std::function<void()>> steps;
        bool startsGame;
        std::vector<std::string> events;
    } runs[] = {
        {"Escape quits",
         {[] { postInputEvent(InputEvent::mouseUp, x0 + 10, y0 + 10, 0, 0); },
          [] { postInputEvent(InputEvent::keyDown, 0, 0, 53, 27); }},
         false,
         then({"sound a.wav", "cd 2"})},
        {"closing the window quits", {[] {}, [] { stage().quitState = 2; }}, false, cleanUp},
        {"a right click is no click; a left click on run starts the game",
         {[] { postInputEvent(InputEvent::mouseUp, x0 + 250, y0 + 50, 1, 0); },
          [] { postInputEvent(InputEvent::mouseUp, x0 + 250, y0 + 50, 0, 0); }},
         true,
         cleanUp},
    };
    for (const auto& run : runs) {
        events_.clear();
        pumps = 0;
        presented = 0;
        perPump = run.steps;
        stage().quitState = 0;
        LogCapture log;
        EXPECT_EQ(runSongsMenu({}, 0, std::nullopt), run.startsGame) << run.what;
        EXPECT_EQ(events_, run.events) << run.what;
        EXPECT_EQ(presented, 2) << run.what;
        EXPECT_EQ(log.text().find("The songs are audio tracks"), std::string::npos) << run.what;
    }
}

}  // namespace
}  // namespace tovrank

/*
 * Plays the program inside the test process with scripted options and judges it by exit status,
 * captured log and written images. Most tests go through run(), which resets the process state,
 * turns "OUT/" paths into paths in a temporary folder and leaves the log text in the fixture.
 * Tests that install a service or a window callback first call runTovrank() themselves, because
 * the reset in run() would wipe it. Engine state stays alive after a run until the next reset, so
 * some tests go on to call the engine services directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/Files.h"
#include "engine/PlaybackFixture.h"
#include "extensions/XObjects.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "shell/GameData.h"
#include "shell/HeadlessInput.h"
#include "shell/InputQueue.h"
#include "shell/MainLoop.h"
#include "shell/ProcessState.h"
#include "shell/Startup.h"
#include "shell/StartupServices.h"
#include "shell/UnpackReport.h"
#include "support/Environment.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank::playbacktest {
namespace {

// A file that can't be opened reads as an empty string, so callers check the size or emptiness
// before they index into the result or compare two files.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

uint32_t bmpPixel(const std::string& bmp, int32_t x, int32_t y) {
    // Expects a 54-byte header and 640 pixels of 4 bytes per row, with row 0 stored first: pixel
    // 300,300 starts at 54 + (300 * 640 + 300) * 4 = 769254. There is no bounds check, so the file
    // size must be asserted beforehand. The uint8_t casts keep bytes above 127 from being
    // sign-extended into the higher colour bits.
    const size_t at = 54 + (size_t(y) * 640 + size_t(x)) * 4;
    return uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 |
           uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 3])) << 24;
}

// Runs the program in this process with a fresh engine and a save folder of its own.
class HeadlessRunTest : public ::testing::Test {
  protected:
    void SetUp() override { resetProcessState(); }
    void TearDown() override { resetProcessState(); }

    // Takes the list by value because the "OUT/" words are rewritten in place; a caller can then
    // pass the same constant list twice. The log member is replaced, not extended, so a text
    // needed after a second run must be copied first.
    int run(std::vector<std::string> arguments) {
        resetProcessState();
        for (std::string& argument : arguments) {
            if (argument.rfind("OUT/", 0) == 0) argument = out.path() + "/" + argument.substr(4);
        }
        // Capturing starts after the reset, so the log holds what the run itself wrote.
        LogCapture capture;
        const int status = runTovrank(arguments);
        log = capture.text();
        return status;
    }
    std::string outFile(const std::string& name) const { return out.path() + "/" + name; }

    TempFolder out;
    TempFolder save;
    // Must stay declared below the save folder, since members are initialised in declaration order
    // and this reads its path. Linux programs look at XDG_DATA_HOME and Windows programs at
    // APPDATA; setting both gives the tests one save location on either system.
    ScopedEnvironment xdg{"XDG_DATA_HOME", save.path()};
    ScopedEnvironment appData{"APPDATA", save.path()};
    std::string log;
};

TEST_F(HeadlessRunTest, AMovieSetPlaysWithScriptedInput) {
    // The last number of a drag or click is its iteration: the drag from 100,400 to 300,300 comes
    // at 12, the click on the door at 15 and the click at 10,10 at 20, when the popup is already
    // open.
    const int status = run(
        {"--shot", "40", "OUT/shot.bmp", "--nointro", "--drag", "100", "400",     "300",
         "300",    "12", "--click",      "540",       "150",    "15",  "--click", "10",
         "10",     "20", "--global",     "gScore",    "7",      "2",   "--dump",  playbackFixture("game")});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(occurrences(log, "[start] intro overgeslagen\n"), 1u);
    EXPECT_NE(log.find("[einde] film main frame 2 na 40 frames\n"), std::string::npos) << log;
    // The intro jumped to IntroEnd, the ball was dragged, the door opened a modal window that kept the
    // stage's click from the stage.
    EXPECT_NE(log.find("gLog = \"startMovie;intro1;intro6;intro7;intro8;main;ball300,300;door;popupStart;"
                       "popupEnter1;popupEnter2;"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("gScore = 7\n"), std::string::npos);
    EXPECT_NE(log.find("gCDDrive = \"CD\"\n"), std::string::npos);
    EXPECT_NE(
        log.find("[ch  1] 1:2 room           type 1 ink 0 fg 255 bg 0 rect 0,0-640,480 stretch 0 puppet 0 "
                 "script 0:0\n"),
        std::string::npos)
        << log;
    // The ball is 20 by 20, so a drop at 300,300 gives the rectangle 290,290-310,310.
    EXPECT_NE(log.find("[ch  3] 1:4 ball           type 1 ink 0 fg 255 bg 0 rect 290,290-310,310 stretch 0 "
                       "puppet 1 script 1:6\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("-- venster popup (popup)\n[ch  1] 1:2 panel"), std::string::npos);
    EXPECT_NE(log.find("frame 2 van main -> " + outFile("shot.bmp") + "\n"), std::string::npos);

    const std::string shot = fileBytes(outFile("shot.bmp"));
    // An assertion rather than an expectation, because the pixel reads below would run past the
    // end of a short or missing file.
    ASSERT_EQ(shot.size(), 54u + 640u * 480u * 4u);
    EXPECT_EQ(bmpPixel(shot, 300, 300), bmpPixel(shot, 295, 305));  // the ball, where it was dropped
    // 100,400 is where the drag began, so a ball left behind there would make the two pixels
    // equal.
    EXPECT_NE(bmpPixel(shot, 300, 300), bmpPixel(shot, 100, 400));
    EXPECT_NE(bmpPixel(shot, 200, 200), bmpPixel(shot, 10, 10));  // the window, on top of the room
}

TEST_F(HeadlessRunTest, TwoRunsWithTheSameArgumentsGiveTheSameLogAndImages) {
    const std::vector<std::string> arguments = {"--shot", "30",      "OUT/a.bmp", "--every",
                                                "10",     "--click", "540",       "150",
                                                "15",     "--dump",  "--trace",   playbackFixture("game")};
    ASSERT_EQ(run(arguments), 0);
    const std::string firstLog = log;
    // Numbered shots come at 10 and 20 here; the one at 20 is compared because it falls after the
    // click at 15. Both runs write to the same path, so the bytes must be read before the second
    // run replaces them.
    const std::string firstImage = fileBytes(outFile("a.bmp.0020.bmp"));
    ASSERT_EQ(run(arguments), 0);
    EXPECT_EQ(log, firstLog);
    EXPECT_EQ(fileBytes(outFile("a.bmp.0020.bmp")), firstImage);
    // Two missing files would both read as empty and compare equal, so the image must also be
    // shown to exist.
    EXPECT_FALSE(firstImage.empty());
}

TEST_F(HeadlessRunTest, EveryNthIterationSavesANumberedShot) {
    // With 12 iterations and a step of 5, numbered shots fall at 5 and 10, while 15 is never
    // reached. The final image keeps the plain name, and the numbered ones append the iteration
    // padded to four digits.
    ASSERT_EQ(run({"--shot", "12", "OUT/s.bmp", "--every", "5", playbackFixture("game")}), 0);
    EXPECT_TRUE(std::filesystem::exists(outFile("s.bmp.0005.bmp")));
    EXPECT_TRUE(std::filesystem::exists(outFile("s.bmp.0010.bmp")));
    EXPECT_FALSE(std::filesystem::exists(outFile("s.bmp.0015.bmp")));
    EXPECT_TRUE(std::filesystem::exists(outFile("s.bmp")));
    EXPECT_NE(
        log.find(
            "[shot] 5 start frame 1\n[shot] 10 start frame 1\n[einde] film start frame 1 na 12 frames\n"),
        std::string::npos)
        << log;
}

TEST_F(HeadlessRunTest, ShotZeroRunsOneIteration) {
    // A count of 0 still means headless mode, and one iteration is played so that there is a
    // picture to save.
    ASSERT_EQ(run({"--shot", "0", "OUT/zero.bmp", playbackFixture("game")}), 0);
    EXPECT_NE(log.find("[einde] film start frame 1 na 1 frames\nframe 1 van start -> "), std::string::npos)
        << log;
    EXPECT_EQ(fileBytes(outFile("zero.bmp")).size(), 54u + 640u * 480u * 4u);
}

TEST_F(HeadlessRunTest, AClickWhileTheStartMovieWaitsSkipsToTheIntro) {
    ASSERT_EQ(run({"--shot", "14", "OUT/i.bmp", "--click", "5", "5", "3", "--dump", playbackFixture("game")}),
              0);
    // The click is used up by the skip: the start movie's SkipIntro handler never runs. Without a saved
    // game the intro plays from its first frame.
    EXPECT_NE(
        log.find("gLog = \"startMovie;intro1;intro2;intro3;intro4;intro5;intro6;intro7;intro8;main;\"\n"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find("intro overgeslagen"), std::string::npos);
}

TEST_F(HeadlessRunTest, ASavedGameSkipsTheIntroUnlessItIsAskedFor) {
    struct Case {
        std::vector<std::string> options;
        bool skipped;
    };
    // The first case shows that a saved game alone skips the intro, the second that --intro
    // overrides it. The click at iteration 1 is needed to get past the waiting start movie to the
    // point where the intro is chosen.
    const Case cases[] = {{{}, true}, {{"--intro"}, false}, {{"--nointro"}, true}};
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--shot", "10", "OUT/x.bmp", "--click", "5", "5", "1"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(playbackFixture("game"));
        // The reset has to come before the service is replaced, or it would undo the replacement;
        // it also clears what the previous case left behind.
        resetProcessState();
        startupServices().hasSavedGame = [] { return true; };
        LogCapture capture;
        // run() resets the services; set them again inside the capture.
        for (std::string& argument : arguments)
            if (argument.rfind("OUT/", 0) == 0) argument = outFile(argument.substr(4));
        ASSERT_EQ(runTovrank(arguments), 0);
        EXPECT_EQ(occurrences(capture.text(), "[start] intro overgeslagen\n"), c.skipped ? 1u : 0u)
            << capture.text();
    }
}

TEST_F(HeadlessRunTest, ScriptedKeysReachTheStageMovie) {
    // Both keys have key code 0 and iteration 1 and differ just in character code, 97 for "a" and
    // 98 for "b". The expected log therefore shows that the character gets through and that keys
    // of one iteration keep their command line order.
    ASSERT_EQ(run({"--shot", "3", "OUT/k.bmp", "--movie", "typing", "--key", "0", "97", "1", "--key", "0",
                   "98", "1", "--dump", generatedFixturePath("playback")}),
              0);
    EXPECT_NE(log.find("gLog = \"upa;upb;\"\n"), std::string::npos) << log;
}

TEST_F(HeadlessRunTest, AMissingStartMovieIdlesUntilTheShot) {
    TempFolder empty;
    // A folder that exists but holds no movie is not a start-up error: the run logs the missing
    // film, idles through its 5 iterations and ends with status 0. A folder that doesn't exist
    // gives status 1, as the next test shows.
    ASSERT_EQ(run({"--shot", "5", "OUT/m.bmp", "--dump", empty.path()}), 0);
    EXPECT_NE(log.find("[lingo] film niet gevonden: start\n"), std::string::npos);
    EXPECT_NE(log.find("[einde] film ? frame 1 na 5 frames\n"), std::string::npos) << log;
    EXPECT_NE(log.find("frame 1 van ? -> "), std::string::npos);
}

TEST_F(HeadlessRunTest, MissingGameDataEndsWithStatusOne) {
    EXPECT_EQ(run({"--shot", "5", "OUT/n.bmp", out.path() + "/no such folder"}), 1);
    // In the user's interface language: Dutch or English.
    EXPECT_NE(log.find(gameNotFoundMessage()), std::string::npos) << log;
}

#ifdef TOVRANK_GAME_DISC_IMAGE
// Lines at the tenths reached (a large file may pass several at once), from 0% to 100%.
TEST_F(HeadlessRunTest, AnImageUnpacksWithPercentageLines) {
    // The folder doesn't exist, so the data has to come from the image. The status is left
    // unchecked, as this test is about the progress lines.
    run({"--shot", "0", "OUT/u.bmp", "--bin", TOVRANK_GAME_DISC_IMAGE, out.path() + "/no such folder"});
    std::vector<int> percentages;
    const std::string prefix = "[disc] uitpakken ";
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) {
        // Other messages can share this prefix, such as the one for a cancelled unpack, and
        // std::stoi would throw on their text. After a digit it reads up to the percent sign.
        const char first = log[at + prefix.size()];
        if (first >= '0' && first <= '9') percentages.push_back(std::stoi(log.substr(at + prefix.size())));
    }
    // Also guards front() and back(), which must not be called on an empty list.
    ASSERT_GE(percentages.size(), 2u) << log;
    EXPECT_EQ(percentages.front(), 0);
    EXPECT_EQ(percentages.back(), 100);
    for (size_t i = 0; i < percentages.size(); ++i) {
        EXPECT_EQ(percentages[i] % 10, 0) << log;
        if (i > 0) {
            // Tenths may be skipped but not repeated: 0, 30, 100 passes and 0, 10, 10 fails.
            EXPECT_GT(percentages[i], percentages[i - 1]) << log;
        }
    }
    EXPECT_NE(log.find("[disc] uitpakken 100%\n"), std::string::npos);
}

// Closing the progress window stops the unpack: nothing is used, nothing else is searched or asked,
// and the run ends with status 1.
TEST_F(HeadlessRunTest, ClosingTheUnpackWindowEndsTheRunWithStatusOne) {
    resetProcessState();
    int reports = 0;
    // Answers true twice and false on the third report, which asks for the unpack to stop. A final
    // count of exactly 3 shows that no report follows the refusal.
    unpackReportState().window = [&reports](const UnpackStatus&) { return ++reports < 3; };
    std::vector<std::string> arguments = {"--bin", TOVRANK_GAME_DISC_IMAGE, out.path() + "/no such folder"};
    LogCapture capture;
    EXPECT_EQ(runTovrank(arguments), 1);
    EXPECT_EQ(reports, 3);
    EXPECT_NE(capture.text().find("[disc] uitpakken afgebroken\n"), std::string::npos) << capture.text();
    EXPECT_EQ(capture.text().find(gameNotFoundMessage()), std::string::npos);
    // Neither the finished folder nor the partial one may remain, or a later start could find
    // half-unpacked data.
    EXPECT_FALSE(std::filesystem::exists(save.path() + "/TovrankRE/data"));
    EXPECT_FALSE(std::filesystem::exists(save.path() + "/TovrankRE/data.partial"));
}
#endif

TEST_F(HeadlessRunTest, TheRunEndsWithTheMovie) {
    // The shot count is an upper limit: this movie ends by itself after 5 of the 100 iterations,
    // and the run still succeeds.
    ASSERT_EQ(run({"--shot", "100", "OUT/e.bmp", "--movie", "events", generatedFixturePath("playback")}), 0);
    EXPECT_NE(log.find("[einde] film events frame 6 na 5 frames\n"), std::string::npos) << log;
}

TEST_F(HeadlessRunTest, ALanguageOptionOnTheDutchEditionIsOnlyNoted) {
    ASSERT_EQ(run({"--shot", "1", "OUT/l.bmp", "--lang", "SF", playbackFixture("game")}), 0);
    EXPECT_NE(log.find("[taal] --lang SF: deze cd is alleen Nederlands\n"), std::string::npos);
}

TEST_F(HeadlessRunTest, ASongsMenuRunInHeadlessModeEndsTheProgram) {
    ASSERT_EQ(run({"--shot", "5", "OUT/songs.bmp", "--songs", playbackFixture("game")}), 0);
    // Runs that play a movie log an "[einde]" line; its absence shows that the songs menu ended
    // the program without movie play following.
    EXPECT_EQ(log.find("[einde]"), std::string::npos);
}

// A 2 x 2 24-bit picture, rows bottom-up.
std::string tinyBmp() {
    // A BMP row is padded to a multiple of 4 bytes: 2 pixels of 3 bytes make 6, stored as 8, so
    // the file is 54 + 16 = 70 bytes.
    std::string bmp(54 + 2 * 8, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // Header fields are little-endian and these values fit in one byte, so setting the lowest byte
    // is enough: pixel data offset, header size, width, height, planes and bits per pixel.
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[18] = 2;
    bmp[22] = 2;
    bmp[26] = 1;
    bmp[28] = 24;
    return bmp;
}

// The songs menu of a disc whose image lies beside its folder, as the default image path expects:
// the track table is loaded in a headless run too, a song plays, and the DLL calls answer from it.
TEST_F(HeadlessRunTest, AHeadlessSongsRunPlaysFromTheImageBesideTheDataFolder) {
    const std::filesystem::path disc = std::filesystem::path(out.path()) / "disc";
    std::filesystem::create_directories(disc);
    std::filesystem::copy(playbackFixture("game"), disc / "game", std::filesystem::copy_options::recursive);
    // The hotspot covers the whole 2 by 2 picture. Object 1 is expected to play track 2, since
    // track 1 holds the data.
    std::ofstream(disc / "game" / "Liedjes.ini") << "[startup]\nhotspot1=0,0,2,2\naction1=music\nobject1=1\n";
    std::ofstream(disc / "game" / "Liedjes.bmp", std::ios::binary) << tinyBmp();
    // A CD has 75 sectors a second, so 300 sectors last 4 seconds. The cue sheet below starts
    // track 2 at 00:02:00, sector 150, which leaves it 150 sectors or 2 seconds.
    std::ofstream(disc / "TOVRANK_1.BIN", std::ios::binary) << std::string(2352 * 300, '\1');
    std::ofstream(disc / "TOVRANK_1.CUE")
        << "FILE \"TOVRANK_1.BIN\" BINARY\n  TRACK 01 MODE1/2352\n"
           "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n";
    ASSERT_EQ(run({"--shot", "3", "OUT/songs.bmp", "--songs", "--click", "320", "240", "1",
                   (disc / "game").string()}),
              0);
    EXPECT_NE(log.find("[cd] 2 tracks uit "), std::string::npos) << log;
    EXPECT_NE(log.find("[liedjes] track 2\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("niet beschikbaar"), std::string::npos) << log;

    // Two seconds of track 2: "CDPlaying" turns 0 after that long on the engine clock.
    const LingoValue glue = engineServices().extensions.createXObject("DLLGLUE");
    // Builds a new glue object for each call, first with mNew and then with mCall put in front of
    // the function's own arguments. "CDPlayTrack" and "CDPlaying" thus go through different
    // objects, so the playing state can't live in either of them.
    auto call = [&](const char* function, std::vector<LingoValue> arguments) {
        LingoValue name = LingoValue::string(function);
        std::vector<LingoValue> all{LingoValue::symbol(intern("mNew")), LingoValue::string("MMSYS.DLL"), name,
                                    LingoValue::integer(1)};
        const LingoValue object = callXObjectMethod(glue, all.data(), int(all.size()));
        arguments.insert(arguments.begin(), LingoValue::symbol(intern("mCall")));
        return toInteger(callXObjectMethod(object, arguments.data(), int(arguments.size())));
    };
    EXPECT_EQ(call("CDPlayTrack", {LingoValue::integer(2)}), 1);
    EXPECT_EQ(call("CDPlaying", {}), 1);
    // The engine clock is moved by hand, so nothing waits: at 1990 ms the track still plays, and
    // 10 ms more reaches its full 2000 ms.
    advanceEngineClock(1990);
    EXPECT_EQ(call("CDPlaying", {}), 1);
    advanceEngineClock(10);
    EXPECT_EQ(call("CDPlaying", {}), 0);
    LogCapture capture;
    // The disc has two tracks. Asking for a third still returns 1, and the failure shows up in the
    // log alone.
    EXPECT_EQ(call("CDPlayTrack", {LingoValue::integer(3)}), 1);
    EXPECT_EQ(capture.text(), "[lingo] CD-track 3 niet beschikbaar\n");
}

// After start-up the XObjects answer, and the printing commands take only printing documents: on
// anything else they do nothing, and a document with nothing appended has no bitmap to print.
TEST_F(HeadlessRunTest, XObjectsAnswerAndPrintingCommandsTakeOnlyDocuments) {
    ASSERT_EQ(run({"--shot", "1", "OUT/s.bmp", playbackFixture("game")}), 0);
    LogCapture capture;
    EngineServices& services = engineServices();
    services.printing.printCommand("setDocumentName", nullptr, 0);
    services.printing.printCommand("print", nullptr, 0);
    services.extensions.openXLib(LingoValue::string("FILEIO.DLL"));
    const LingoValue* fileIO = findGlobal(intern("FileIO"));
    ASSERT_NE(fileIO, nullptr);
    EXPECT_EQ(fileIO->kind(), ValueKind::XObject);
    EXPECT_EQ(services.extensions.createXObject("FileIO").kind(), ValueKind::XObject);
    // Covers all the calls so far: the printing commands without a document and the opening of the
    // library must both stay silent.
    EXPECT_EQ(capture.text(), "");
    const LingoValue document = services.extensions.createXObject("POMLITE");
    services.printing.printCommand("print", &document, 1);
    EXPECT_EQ(capture.text(), "[lingo] print: geen bitmap om af te drukken\n");
}

// --avi decodes one frame of an ffmpeg-made Cinepak file (160 x 120, 20 frames at 10 per second,
// 22050 Hz sound) into a BMP, prints the video's facts and ends the program.
TEST_F(HeadlessRunTest, TheAviToolSavesOneFrameAndPrintsTheFacts) {
    const std::string avi = generatedFixturePath("video/colour.avi");
    if (!std::filesystem::exists(avi)) GTEST_SKIP() << "no ffmpeg-made video (ffmpeg missing)";
    ::testing::internal::CaptureStdout();
    // The facts go to standard output, not to the log, hence the extra capture. It is collected
    // before the status is asserted, because a failed assertion leaves the test at once and the
    // capture would stay open.
    const int status = run({"--avi", avi, "5", "OUT/f5.bmp"});
    // 20 frames at 10 per second last 2 seconds, which is 120 ticks at 60 per second and 2 * 22050
    // = 44100 samples.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "160x120, 20 frames, 120 ticks, audio 44100 samples\n");
    ASSERT_EQ(status, 0);
    const std::string bmp = fileBytes(out.path() + "/f5.bmp");
    ASSERT_EQ(bmp.size(), 54u + 160u * 120u * 4u);
    // ffmpeg's own decoding of frame 5, RGB bytes.
    const std::string frames = fileBytes(generatedFixturePath("video/colour.rgb"));
    // Pixel 80,60 of frame 5 in raw 3-byte RGB: 5 * 57600 + 9680 * 3 = 317040.
    const size_t pixel = size_t(5) * 160 * 120 * 3 + (size_t(60) * 160 + 80) * 3;
    ASSERT_GT(frames.size(), pixel + 2);
    const uint32_t expected = 0xFF000000u | uint32_t(uint8_t(frames[pixel])) << 16 |
                              uint32_t(uint8_t(frames[pixel + 1])) << 8 | uint8_t(frames[pixel + 2]);
    // bmpPixel() can't be used here, as it assumes rows of 640 pixels and this image has 160. The
    // bytes are stored blue first, so reading them lowest first gives the same layout as the
    // expected value, with alpha on top.
    const size_t at = 54 + (size_t(60) * 160 + 80) * 4;
    const uint32_t shown = uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 |
                           uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 3])) << 24;
    EXPECT_EQ(shown, expected);
}

TEST_F(HeadlessRunTest, TheAviToolFailsOnAMissingFileWithoutWriting) {
    EXPECT_EQ(run({"--avi", out.path() + "/none.avi", "1", "OUT/none.bmp"}), 1);
    EXPECT_FALSE(std::filesystem::exists(out.path() + "/none.bmp"));
}

}  // namespace
}  // namespace tovrank::playbacktest

/*
 * Checks how the program finds its game data, tells editions and languages apart, keeps its INI
 * files and gets its first movie. The fixture builds a temporary folder tree for the test and
 * fills gameDataEnvironment() with lambdas in place of the CD drives, image unpacker, movie
 * extractors and system language. Those lambdas read and write the fixture's fields, so a test
 * sets a field, calls the code, then compares the returned folder, the recorded calls, the
 * captured log or the INI bytes. Tests of chooseLanguage and ensureFirstMovie must set
 * session().dataFolder first, because they pass no folder.
 */
#include "shell/GameData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/Files.h"
#include "base/Session.h"
#include "shell/IniFile.h"
#include "shell/ProcessState.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

// Binary mode keeps the \r\n pairs that the INI tests compare byte for byte. A file that cannot be
// opened gives an empty string, not an error.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder tree of its own per test: the program's folder, a save folder, CD drives that the test
// names, and a fake image unpacker that records what it was given.
class GameDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetProcessState();
        session().saveFolder = save();
        std::filesystem::create_directories(save());
        GameDataEnvironment& environment = gameDataEnvironment();
        environment.programFolder = path("program");
        environment.imageFolders = {path("program")};
        // The lambda reads the field when it is called, so a test can fill or clear cdDrives after
        // SetUp. It captures this, so it must not be called once the fixture is gone.
        environment.cdDriveRoots = [this] { return cdDrives; };
        environment.openProgramPack = [] { return false; };
        environment.unpackImage = [this](const std::string& image, const std::string& dest, std::string*) {
            // Recorded before the content is looked at, so a refused image shows up in the list
            // too.
            unpacked.push_back(image);
            if (!fileBytes(image).starts_with("GAME IMAGE")) return false;
            // root.write takes a path below the test folder, so the full destination is turned
            // back into a relative one. The movie written there makes the destination count as a
            // game folder.
            root.write(std::filesystem::relative(dest, root.path()).string() + "/Tralum.dxr", "movie");
            return true;
        };
        environment.extractStartMovie = [this](const std::string& folder, const std::string& dest) {
            // Only the request is recorded; no movie file appears even when extractionWorks is
            // true. A test that needs the extracted file to exist has to write it itself.
            extracted.push_back(folder + " -> " + dest);
            return extractionWorks;
        };
        // Both extractors share one fake, so an entry in extracted is told apart by its
        // destination name, not by which hook was called.
        environment.extractMainMovie = environment.extractStartMovie;
        environment.uiLanguageName = [this] { return uiLanguage; };
    }
    void TearDown() override { resetProcessState(); }

    // A path below the test folder, with the system's separators as the code under test joins them.
    std::string path(std::string relative) const {
#ifdef _WIN32
        for (char& c : relative)
            if (c == '/') c = '\\';
#endif
        // The result is compared as plain text with the paths the code returns, so one different
        // separator would fail a test although both name the same folder.
        return joinPath(root.path(), relative);
    }
    std::string save() const {
        return path("save");
    }
    // Makes a folder that passes holdsGame with a single movie file, and returns its full path for
    // comparing with dataFolder.
    std::string game(const std::string& relative) {
        root.write(relative + "/Tralum.dxr", "movie");
        return path(relative);
    }
    // Runs the whole search as a start with these two command line values would. An empty
    // imagePath stands for no named image, and an empty optional comes back when no place holds
    // the game.
    std::optional<LocatedGameData> locate(const std::string& sourceFolder,
                                          const std::string& imagePath = "") {
        LaunchOptions options;
        options.sourceFolder = sourceFolder;
        options.imagePath = imagePath;
        return locateGameData(options, save());
    }

    TempFolder root;
    std::vector<std::string> cdDrives;
    std::vector<std::string> unpacked;
    std::vector<std::string> extracted;
    bool extractionWorks = false;
    std::string uiLanguage = "en";
};

// Either the main movie alone or both projector files together are enough; half of the pair is
// not. File names match whatever their case, and a folder called Tralum.dxr does not count as the
// movie.
TEST_F(GameDataTest, AFolderHoldsTheGameByItsMovieOrByTheProjectorPair) {
    const struct {
        std::vector<std::string> files;
        bool holds;
    } cases[] = {
        {{"Tralum.dxr"}, true},
        {{"TRALUM.DXR"}, true},
        {{"TRALUM0.DXR", "TRALUM.EXE"}, true},
        {{"TRALUM0.DXR"}, false},
        {{"TRALUM.EXE"}, false},
        {{"Tralum.dxr/inside"}, false},  // a folder of that name
        {{}, false},
    };
    int number = 0;
    for (const auto& c : cases) {
        const std::string folder = path("case" + std::to_string(++number));
        // Needed for the case with no files, which would otherwise test a folder that does not
        // exist instead of an empty one.
        std::filesystem::create_directories(folder);
        for (const std::string& file : c.files)
            root.write("case" + std::to_string(number) + "/" + file, "x");
        EXPECT_EQ(holdsGame(folder), c.holds) << "case " << number;
    }
}

// The cases fix an order of precedence: the NL cast file beats the DK one, the DK one beats the
// projector pair, and a folder that matches none of these falls back to Dutch.
TEST_F(GameDataTest, EditionsAreToldApartByTheirFiles) {
    const struct {
        std::vector<std::string> files;
        Edition edition;
    } cases[] = {
        {{"Tralum.dxr", "TralumNL.cxt"}, Edition::Dutch},
        {{"Tralum.dxr", "TRALUMDK.CXT"}, Edition::Nordic},
        {{"TRALUMDK.CXT", "TralumNL.cxt"}, Edition::Dutch},
        {{"TRALUM0.DXR", "TRALUM.EXE"}, Edition::Projector},
        {{"TRALUM0.DXR", "TRALUM.EXE", "TralumDK.cxt"}, Edition::Nordic},
        {{"TRALUM0.DXR"}, Edition::Dutch},
    };
    int number = 0;
    for (const auto& c : cases) {
        const std::string folder = "edition" + std::to_string(++number);
        for (const std::string& file : c.files)
            root.write(folder + "/" + file, "x");
        EXPECT_EQ(detectEdition(path(folder)), c.edition) << folder;
    }
}

// A name matches when its first part is a known code in either case and is followed by the end, a
// hyphen, an underscore or a dot. So DA_dk.UTF-8 gives DK, while "da DK" with a space, SFX and the
// full word Svenska give nothing.
TEST_F(GameDataTest, LanguageNamesMapToTheFourCodes) {
    const struct {
        const char* name;
        std::optional<std::string> code;
    } cases[] = {
        {"DK", "DK"},      {"da", "DK"},  {"da-DK", "DK"}, {"DA_dk.UTF-8", "DK"},
        {"N", "N"},        {"no", "N"},   {"nb", "N"},     {"nn_NO", "N"},
        {"nb.UTF-8", "N"}, {"S", "S"},    {"s", "S"},      {"sv-FI", "S"},
        {"SF", "SF"},      {"fi", "SF"},  {"fi_FI", "SF"}, {"Svenska", {}},
        {"Dansk", {}},     {"Norsk", {}}, {"nl", {}},      {"d", {}},
        {"", {}},          {"SFX", {}},   {"da DK", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapLanguageCode(c.name), c.code) << c.name;
}

// Takes both the four codes and system language names. Text that maps to no code, the empty string
// included, gets the Danish title.
TEST_F(GameDataTest, NordicTitlesFollowTheTextLanguage) {
    const struct {
        const char* text;
        const char* title;
    } cases[] = {
        {"S", "Tralum och Fribba"}, {"sv", "Tralum och Fribba"}, {"N", "Tralum & Fribbe"},
        {"nb", "Tralum & Fribbe"},  {"DK", "Tralum og Fribbe"},  {"SF", "Tulo ja Renni"},
        {"fi", "Tulo ja Renni"},    {"xx", "Tralum og Fribbe"},  {"", "Tralum og Fribbe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nordicWindowTitle(c.text), c.title) << c.text;
}

// All six places hold the game at first. Each step removes the current winner, so the next result
// shows which place follows it: named folder, program/extract, extract beside the program,
// program/data, save/data, CD drive.
TEST_F(GameDataTest, TheSearchTakesTheFirstPlaceThatHoldsTheGame) {
    // Each step, with everything after it also holding the game: the earliest wins.
    cdDrives = {game("cdrom")};
    game("save/data");
    game("program/data");
    game("extract");  // "..\extract" beside the program
    game("program/extract");
    const std::string named = game("named");

    EXPECT_EQ(locate(named)->dataFolder, named);
    EXPECT_EQ(locate(path("nothing here"))->dataFolder, path("program/extract"));
    std::filesystem::remove_all(path("program/extract"));
    // This place is reached through a step up from the program folder, and the result has that
    // step resolved, so the expected path is put in canonical form before comparing.
    EXPECT_EQ(locate(path("nothing here"))->dataFolder, std::filesystem::weakly_canonical(path("extract")));
    std::filesystem::remove_all(path("extract"));
    EXPECT_EQ(locate(path("nothing here"))->dataFolder, path("program/data"));
    std::filesystem::remove_all(path("program/data"));
    EXPECT_EQ(locate(path("nothing here"))->dataFolder, path("save/data"));
    std::filesystem::remove_all(path("save/data"));
    EXPECT_EQ(locate(path("nothing here"))->dataFolder, path("cdrom"));
    cdDrives.clear();
    EXPECT_FALSE(locate(path("nothing here")));
    // The program folder holds no image here, so even the last, failed search had nothing to
    // unpack.
    EXPECT_TRUE(unpacked.empty());
}

// The program folder has no Tralum.dxr in this test; an opened pack alone makes it the game
// folder.
TEST_F(GameDataTest, AProgramPackMakesTheProgramFolderTheGameFolder) {
    gameDataEnvironment().openProgramPack = [] { return true; };
    EXPECT_EQ(locate(path("nothing here"))->dataFolder, path("program"));
}

TEST_F(GameDataTest, AnImageIsUnpackedIntoTheSaveFolderAndRemembered) {
    const std::string image = root.write("cd/TOVRANK.cue", "GAME IMAGE");
    // The named source folder does not exist, so the search goes on until it reaches the named
    // image.
    const auto located = locate(path("nothing here"), image);
    ASSERT_TRUE(located);
    EXPECT_EQ(located->dataFolder, path("save/data"));
    EXPECT_EQ(located->imagePath, image);
    EXPECT_EQ(unpacked, std::vector<std::string>{image});

    // The next start finds the unpacked data and unpacks nothing.
    unpacked.clear();
    // The same image is named again, yet the data already in save/data is used first. Without that
    // order each start would unpack the disc anew.
    EXPECT_EQ(locate(path("nothing here"), image)->dataFolder, path("save/data"));
    EXPECT_TRUE(unpacked.empty());
}

// What an unpack stopped part-way leaves beside the data folder is never taken for the game.
TEST_F(GameDataTest, ALeftoverOfAnInterruptedUnpackIsNotTheGame) {
    root.write("save/data.partial/Tralum.dxr", "half");
    EXPECT_FALSE(locate(path("nothing here")));
    EXPECT_TRUE(unpacked.empty());
}

// b.iso wins although a.ccd sorts before it by name, so the kind of image decides before the name
// does. The text file is passed over whatever its content.
TEST_F(GameDataTest, ImagesLyingAroundArePickedCueFirstThenIsoThenCcd) {
    // This drive folder is not created, which shows that a drive without a disc does not stop the
    // search from reaching the images.
    cdDrives = {path("empty drive")};
    root.write("program/b.iso", "GAME IMAGE");
    root.write("program/a.ccd", "GAME IMAGE");
    root.write("program/notes.txt", "GAME IMAGE");
    auto located = locate(path("nothing here"));
    ASSERT_TRUE(located);
    EXPECT_EQ(located->imagePath, path("program/b.iso"));

    // Removes the data unpacked above; left in save/data, it would be found first and no image
    // would be tried.
    std::filesystem::remove_all(save());
    unpacked.clear();
    // The cue file is picked ahead of b.iso and then refused by the unpacker. The list below holds
    // just this one entry: after a failure the search gives up and does not try the next image.
    root.write("program/c.cue", "not the game");
    EXPECT_FALSE(locate(path("nothing here")));
    EXPECT_EQ(unpacked, std::vector<std::string>{path("program/c.cue")});
}

// A folder named on the command line that is not the game but holds the first movie (the demo, test
// movies) plays as it is, even when the game could be found elsewhere; an existing named folder
// without it still plays, so that the missing movie is reported.
TEST_F(GameDataTest, ANamedMovieFolderThatIsNotTheGameStillPlays) {
    cdDrives = {game("cdrom")};
    root.write("demo/START.DXR", "movie");
    EXPECT_EQ(locate(path("demo"))->dataFolder, path("demo"));
    // Naming the movie file itself does not count as naming a folder, so the search goes on to the
    // CD drive.
    EXPECT_EQ(locate(path("demo/START.DXR"))->dataFolder, path("cdrom"));
    std::filesystem::create_directories(path("empty"));
    // A named folder with neither the game nor the first movie is a last resort: the disc wins
    // while it is there, and the folder is returned once the drives are cleared.
    EXPECT_EQ(locate(path("empty"))->dataFolder, path("cdrom"));
    cdDrives.clear();
    EXPECT_EQ(locate(path("empty"))->dataFolder, path("empty"));
    EXPECT_FALSE(locate(path("missing")));
}

TEST_F(GameDataTest, AChosenPathIsAnImageAGameFolderOrAFolderWithAnImage) {
    const std::string gameFolder = game("chosen game");
    EXPECT_EQ(checkChosenPath(gameFolder, save())->dataFolder, gameFolder);

    const std::string image = root.write("images/disc.iso", "GAME IMAGE");
    EXPECT_EQ(checkChosenPath(image, save())->imagePath, image);

    // Each image case starts with no save folder, so data unpacked by the case before cannot stand
    // in for this one. The unpack has to work from that state too.
    std::filesystem::remove_all(save());
    const std::string inFolder = root.write("with image/TOVRANK_1.BIN", "GAME IMAGE");
    EXPECT_EQ(checkChosenPath(path("with image"), save())->imagePath, inFolder);

    std::filesystem::remove_all(save());
    root.write("nothing/readme.txt", "x");
    EXPECT_FALSE(checkChosenPath(path("nothing"), save()));
    // The extension is accepted, but the fake unpacker refuses the content, and that refusal must
    // come back as no result.
    EXPECT_FALSE(checkChosenPath(root.write("bad.img", "not the game"), save()));
}

// With nobody to answer, a dialog would block the run for good, so headless mode must give the
// same empty result as a cancelled dialog.
TEST_F(GameDataTest, AHeadlessRunCancelsTheDialogAtOnce) {
    session().headlessMode = true;
    EXPECT_FALSE(askForGameData(save()));
}

TEST_F(GameDataTest, TheNotFoundMessageFollowsTheInterfaceLanguage) {
    // Asked for while the language is still "en". This also settles the cached answer, which is
    // why changing uiLanguage on the next line has no effect until dutchUi is reset.
    EXPECT_TRUE(gameNotFoundMessage().starts_with("The game files of Tovrank & Plimbo (Tralum & Fribbe)"));
    uiLanguage = "nl";
    EXPECT_FALSE(isDutchUi());  // cached for the run
    gameDataEnvironment().dutchUi.reset();
    EXPECT_TRUE(isDutchUi());
    EXPECT_EQ(
        gameNotFoundMessage(),
        "De spelbestanden van Tovrank & Plimbo zijn niet gevonden.\n\nStop de cd in het cd-station, of "
        "start met:\n  tovrank <map met Tralum.dxr>\n  tovrank --bin <pad naar TOVRANK_1.BIN, .CUE, .ISO "
        "of .IMG>");
}

// The first call creates both files with default content. The second finds them present and
// changes one thing, the Path in TRALUM.INI; the sound level, the saved game and the whole of
// ORVENDO.INI stay.
TEST_F(GameDataTest, TheGameIniFilesAreWrittenOnceOrUpdated) {
    writeGameIniFiles(save());
    EXPECT_EQ(fileBytes(save() + "/TRALUM.INI"),
              "[TRALUM]\r\nPath=" + save() + "\\\r\n[Sound]\r\nStartLevel=4\r\n");
    EXPECT_EQ(fileBytes(save() + "/ORVENDO.INI"), "[TRALUM]\r\nPath=" + save() + "\\\r\n");

    // StartLevel is 2 here and not the default 4, so a file written afresh instead of updated
    // would be noticed.
    const std::string tralum =
        "[TRALUM]\r\nPath=C:\\old\\\r\n[Sound]\r\nStartLevel=2\r\n[Saved games]\r\nGAME1=Kim\r\n";
    root.write("save/TRALUM.INI", tralum);
    root.write("save/ORVENDO.INI", "[TRALUM]\r\nPath=C:\\kept\\\r\n");
    writeGameIniFiles(save());
    EXPECT_EQ(
        fileBytes(save() + "/TRALUM.INI"),
        "[TRALUM]\r\nPath=" + save() + "\\\r\n[Sound]\r\nStartLevel=2\r\n[Saved games]\r\nGAME1=Kim\r\n");
    EXPECT_EQ(fileBytes(save() + "/ORVENDO.INI"), "[TRALUM]\r\nPath=C:\\kept\\\r\n");
}

// A known option wins, then a stored Speak value, then the system language, with DK when that is
// unknown too. For example, Svenska maps to no code and is logged; with nothing stored, the
// system's "fi" is tried next and gives SF.
TEST_F(GameDataTest, TheNordicLanguageComesFromTheOptionTheIniFileOrTheSystem) {
    const struct {
        const char* name;
        const char* storedIni;  // TRALUM.INI before, or null
        std::optional<std::string> option;
        const char* uiName;
        const char* log;
        const char* language;  // Speak and Text afterwards
        const char* title;
    } cases[] = {
        {"--lang nb", nullptr, "nb", "da", "", "N", "Tralum & Fribbe"},
        {"--lang over the stored language", "[Language]\r\nSpeak=S\r\nText=S\r\n", "SF", "da", "", "SF",
         "Tulo ja Renni"},
        {"unknown --lang, system language", nullptr, "Svenska", "fi",
         "[taal] onbekend: Svenska (DK, N, S of SF)\n[taal] systeemtaal fi -> SF\n", "SF", "Tulo ja Renni"},
        {"unknown --lang, stored language", "[Language]\r\nSpeak=S\r\nText=S\r\n", "x", "fi",
         "[taal] onbekend: x (DK, N, S of SF)\n", "S", "Tralum och Fribba"},
        {"unknown system language", nullptr, std::nullopt, "pt", "[taal] systeemtaal pt -> DK\n", "DK",
         "Tralum og Fribbe"},
        {"no system language", nullptr, std::nullopt, "", "[taal] systeemtaal ? -> DK\n", "DK",
         "Tralum og Fribbe"},
        {"empty Speak asks the system", "[Language]\r\nSpeak=\r\nText=S\r\n", std::nullopt, "nb",
         "[taal] systeemtaal nb -> N\n", "N", "Tralum & Fribbe"},
    };
    root.write("nordic/Tralum.dxr", "x");
    // This cast file is what makes the folder the Nordic edition; without it the language choice
    // would not apply.
    root.write("nordic/TRALUMDK.CXT", "x");
    session().dataFolder = path("nordic");
    for (const auto& c : cases) {
        // chooseLanguage writes its choice into this file, so one left from the case before would
        // act as a stored language in the next.
        std::filesystem::remove(save() + "/TRALUM.INI");
        if (c.storedIni) root.write("save/TRALUM.INI", c.storedIni);
        uiLanguage = c.uiName;
        LaunchOptions options;
        options.language = c.option;
        StartupNames names;
        LogCapture capture;
        chooseLanguage(options, names);
        EXPECT_EQ(capture.text(), c.log) << c.name;
        EXPECT_EQ(readIniText(save() + "/TRALUM.INI", "Language", "Speak"), c.language) << c.name;
        // Text is written along with Speak. In the last case the stored Text=S is replaced by N,
        // because an empty Speak makes the whole choice run again.
        EXPECT_EQ(readIniText(save() + "/TRALUM.INI", "Language", "Text"), c.language) << c.name;
        EXPECT_EQ(names.windowTitle, c.title) << c.name;
        EXPECT_EQ(names.startMovieName, "start_nordic") << c.name;
    }
}

// Speak and Text differ on purpose: the Swedish title can only have come from Text. A filled Speak
// also means the system is not asked, so nothing is logged.
TEST_F(GameDataTest, TheStoredTextLanguageSetsTheTitleWithoutAnyMessage) {
    root.write("nordic/Tralum.dxr", "x");
    root.write("nordic/TRALUMDK.CXT", "x");
    session().dataFolder = path("nordic");
    root.write("save/TRALUM.INI", "[Language]\r\nSpeak=N\r\nText=S\r\n");
    StartupNames names;
    LogCapture capture;
    chooseLanguage(LaunchOptions{}, names);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(names.windowTitle, "Tralum och Fribba");
}

// Both cases ask for SF. The Dutch disc answers with a message, the projector edition ignores it
// silently, and neither one writes a language into TRALUM.INI.
TEST_F(GameDataTest, TheOtherEditionsSpeakOneLanguage) {
    const struct {
        std::vector<std::string> files;
        const char* log;
        const char* title;
    } cases[] = {
        {{"Tralum.dxr"}, "[taal] --lang SF: deze cd is alleen Nederlands\n", "Tovrank & Plimbo in Zwindorp"},
        {{"TRALUM0.DXR", "TRALUM.EXE"}, "", "Tralum og Fribbe"},
    };
    int number = 0;
    for (const auto& c : cases) {
        const std::string folder = "edition" + std::to_string(++number);
        for (const std::string& file : c.files)
            root.write(folder + "/" + file, "x");
        session().dataFolder = path(folder);
        LaunchOptions options;
        options.language = "SF";
        StartupNames names;
        LogCapture capture;
        chooseLanguage(options, names);
        EXPECT_EQ(capture.text(), c.log) << folder;
        EXPECT_EQ(names.windowTitle, c.title) << folder;
        EXPECT_EQ(names.startMovieName, "start") << folder;
        EXPECT_FALSE(std::filesystem::exists(save() + "/TRALUM.INI")) << folder;
    }
}

TEST_F(GameDataTest, TheProjectorEditionPlaysItsMainMovieFromTheSaveFolder) {
    root.write("projector/TRALUM0.DXR", "x");
    root.write("projector/TRALUM.EXE", "x");
    session().dataFolder = path("projector");
    StartupNames names;
    std::string firstMovie = "start";
    LogCapture capture;
    ensureFirstMovie(names, firstMovie);
    // extractionWorks is still false, so the log has the attempt and the failure after it.
    EXPECT_EQ(capture.text(), "[disc] hoofdfilm uit TRALUM.EXE halen ...\n[disc] geen film in TRALUM.EXE\n");
    EXPECT_EQ(extracted, std::vector<std::string>{path("projector") + " -> " + path("save/tralum_d4.dxr")});
    // The alias and the changed first movie are set even though the extraction failed.
    EXPECT_EQ(names.mainMovieAlias, "tralum_d4");
    EXPECT_EQ(firstMovie, "tralum");

    // Taken out once; another first movie stays.
    root.write("save/tralum_d4.dxr", "movie");
    // The first call turned "start" into "tralum". A first movie that was chosen otherwise must
    // pass through unchanged.
    firstMovie = "INTRO";
    LogCapture again;
    ensureFirstMovie(names, firstMovie);
    EXPECT_EQ(again.text(), "");
    EXPECT_EQ(firstMovie, "INTRO");
}

TEST_F(GameDataTest, AMissingStartMovieIsTakenOutOfTheStartProgram) {
    root.write("dutch/Tralum.dxr", "x");
    session().dataFolder = path("dutch");
    StartupNames names;
    std::string firstMovie = "start";
    {
        LogCapture capture;
        ensureFirstMovie(names, firstMovie);
        EXPECT_EQ(capture.text(),
                  "[disc] start.dxr uit START32.EXE of SETUP.EXE halen ...\n[disc] start.dxr niet "
                  "gevonden in " +
                      path("dutch") + "\n");
        EXPECT_EQ(extracted, std::vector<std::string>{path("dutch") + " -> " + path("save/start.dxr")});
    }
    // A successful extraction logs the attempt without the second line. The destination follows
    // startMovieName, so the Nordic copy gets a file name of its own.
    extractionWorks = true;
    names.startMovieName = "start_nordic";
    {
        LogCapture capture;
        ensureFirstMovie(names, firstMovie);
        EXPECT_EQ(capture.text(), "[disc] start.dxr uit START32.EXE of SETUP.EXE halen ...\n");
        // The list still holds the failed request from the block above, so only its last entry is
        // compared.
        EXPECT_EQ(extracted.back(), path("dutch") + " -> " + path("save/start_nordic.dxr"));
    }
    for (const char* present : {"dutch/START.DXR", "save/start_nordic.dxr"}) {
        // Clears the disc's copy from the first turn, so that the second turn depends on the save
        // folder's copy alone. In the first turn there is nothing to remove, which is not an
        // error.
        std::filesystem::remove(path("dutch/START.DXR"));
        root.write(present, "movie");
        extracted.clear();
        LogCapture capture;
        ensureFirstMovie(names, firstMovie);
        EXPECT_EQ(capture.text(), "") << present;
        EXPECT_TRUE(extracted.empty()) << present;
        EXPECT_EQ(firstMovie, "start");
    }
}

// Slots count from 1 to 16, so GAME0 and GAME17 are ignored, and a slot with an empty value is
// free. Section and key names match in any case.
TEST_F(GameDataTest, ASavedGameIsAnyNonEmptySlotOfTheSixteen) {
    const struct {
        const char* ini;
        bool saved;
    } cases[] = {
        {nullptr, false},
        {"[Saved games]\r\nGAME1=\r\nGAME2=\r\n", false},
        {"[Saved games]\r\nGAME3=Kim\r\n", true},
        {"[saved GAMES]\r\ngame16=Kim\r\n", true},
        {"[Saved games]\r\nGAME17=Kim\r\nGAME0=Kim\r\n", false},
        {"[Saved]\r\nGAME1=Kim\r\n", false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(save() + "/TRALUM.INI");
        if (c.ini) root.write("save/TRALUM.INI", c.ini);
        EXPECT_EQ(hasSavedGame(), c.saved) << (c.ini ? c.ini : "no file");
    }
}

#ifdef TOVRANK_GAME_DISC_IMAGE
// A real ISO 9660 image of a disc tree that holds the game's main movie, unpacked by the disc code.
TEST_F(GameDataTest, ARealImageNamedWithBinIsUnpackedAndHoldsTheGame) {
    // Swaps the fake for the program's default unpacker; the other hooks of the fixture stay in
    // place.
    gameDataEnvironment().unpackImage = defaultGameDataEnvironment().unpackImage;
    LogCapture quiet;
    const auto located = locate(path("nothing here"), TOVRANK_GAME_DISC_IMAGE);
    ASSERT_TRUE(located);
    EXPECT_EQ(located->dataFolder, path("save/data"));
    // Compares the files and not the text, since the same image may be spelled with a different
    // path.
    EXPECT_TRUE(std::filesystem::equivalent(located->imagePath, TOVRANK_GAME_DISC_IMAGE))
        << located->imagePath;
    EXPECT_TRUE(std::filesystem::exists(path("save/data/MOVIES/INTRO.DXR")));
}

// An unpack that was interrupted after the main movie was written is done again, from nothing.
TEST_F(GameDataTest, AnInterruptedUnpackIsRedoneFromTheImage) {
    gameDataEnvironment().unpackImage = defaultGameDataEnvironment().unpackImage;
    // The leftover has the main movie, so a test for that file alone would take it for complete.
    // STALE.TXT is not on the disc and would survive if the old folder were reused.
    root.write("save/data.partial/Tralum.dxr", "half");
    root.write("save/data.partial/STALE.TXT", "old");
    LogCapture quiet;
    const auto located = locate(path("nothing here"), TOVRANK_GAME_DISC_IMAGE);
    ASSERT_TRUE(located);
    EXPECT_EQ(located->dataFolder, path("save/data"));
    EXPECT_TRUE(std::filesystem::exists(path("save/data/MOVIES/INTRO.DXR")));
    EXPECT_FALSE(std::filesystem::exists(path("save/data/STALE.TXT")));
    EXPECT_FALSE(std::filesystem::exists(path("save/data.partial")));
}
#endif

}  // namespace
}  // namespace tovrank

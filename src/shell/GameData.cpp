/*
 * Finds the folder with the game's files, tells which edition it holds, and prepares the settings
 * and first movie for it. locateGameData tries known places in a fixed order, and askForGameData
 * lets the user choose; both can unpack a disc image into the save folder. chooseLanguage and
 * ensureFirstMovie work on session().dataFolder, so it must be set by then, and chooseLanguage
 * goes first because it picks the start movie's name. Drives, the program's pack, unpacking and
 * the system language are reached through gameDataEnvironment(), whose entries can be replaced.
 */
#include "shell/GameData.h"

#include <array>

#include "base/Files.h"
#include "base/Log.h"
#include "base/Session.h"
#include "base/Text.h"
#include "disc/DiscImage.h"
#include "disc/Pack.h"
#include "disc/Projector.h"
#include "platform/Platform.h"
#include "shell/IniFile.h"
#include "shell/Messages.h"
#include "shell/SystemPaths.h"
#include "shell/UnpackReport.h"

namespace tovrank {

namespace {

constexpr size_t maxCdDrives = 64;
constexpr int maxSavedGames = 16;
constexpr const char* projectorMovieAlias = "tralum_d4";

struct LanguagePrefix {
    std::string_view prefix;
    std::string_view code;
};
// Compared without regard to case, and a prefix counts only as a whole word, so "N" does not take
// names meant for "nb" or "nn" and the order of the rows does not matter.
constexpr std::array<LanguagePrefix, 10> languagePrefixes = {{
    {"DK", "DK"},
    {"da", "DK"},
    {"N", "N"},
    {"no", "N"},
    {"nb", "N"},
    {"nn", "N"},
    {"S", "S"},
    {"sv", "S"},
    {"SF", "SF"},
    {"fi", "SF"},
}};

struct LanguageTitle {
    std::string_view code;
    std::string_view title;
};
constexpr std::array<LanguageTitle, 3> nordicTitles = {{
    {"S", "Tralum och Fribba"},
    {"N", "Tralum & Fribbe"},
    {"DK", "Tralum og Fribbe"},
}};

constexpr UserText notFoundQuestion = {
    "De spelbestanden van Tovrank & Plimbo zijn niet gevonden.\n\nStop de cd in het cd-station, of kies "
    "hierna een image van de cd (.cue, .bin, .iso of .img), of Tralum.dxr op de cd of in een map met de "
    "bestanden van de cd.\n\nEen image wordt eenmalig uitgepakt naar %APPDATA%\\TovrankRE\\data.",
    "The game files of Tovrank & Plimbo (Tralum & Fribbe) were not found.\n\nPut the CD in the drive, or "
    "choose an image of the CD next (.cue, .bin, .iso or .img), or Tralum.dxr on the CD or in a folder "
    "with the files of the CD.\n\nAn image is unpacked once to %APPDATA%\\TovrankRE\\data."};
constexpr UserText chooserTitle = {"Tovrank & Plimbo: cd-image of Tralum.dxr kiezen",
                                   "Tovrank & Plimbo: choose a CD image or Tralum.dxr"};
constexpr UserText imageFilterName = {"Cd-image of Tralum.dxr (*.cue;*.bin;*.iso;*.img;*.ccd;Tralum.dxr)",
                                      "CD image or Tralum.dxr (*.cue;*.bin;*.iso;*.img;*.ccd;Tralum.dxr)"};
constexpr UserText allFilesName = {"Alle bestanden", "All files"};
constexpr UserText wrongChoice = {"Daarin zijn de spelbestanden van Tovrank & Plimbo niet gevonden.",
                                  "The game files of Tovrank & Plimbo (Tralum & Fribbe) are not in there."};
constexpr UserText finalNotFound = {
    "De spelbestanden van Tovrank & Plimbo zijn niet gevonden.\n\nStop de cd in het cd-station, of start "
    "met:\n  tovrank <map met Tralum.dxr>\n  tovrank --bin <pad naar TOVRANK_1.BIN, .CUE, .ISO of .IMG>",
    "The game files of Tovrank & Plimbo (Tralum & Fribbe) were not found.\n\nPut the CD in the drive, or "
    "start with:\n  tovrank <folder with Tralum.dxr>\n  tovrank --bin <path to the CD image: .CUE, .BIN, "
    ".ISO or .IMG>"};

// A folder that happens to have the file's name does not count.
bool onDisk(const std::string& path) {
    auto hostPath = resolveHostPath(path);
    return hostPath && !isFolder(*hostPath);
}

bool inFolder(const std::string& folder, const char* name) {
    return dataFileExists(joinPath(folder, name));
}

// Built from the session at each call, so session().saveFolder must be set before anything here
// reads or writes the settings.
std::string tralumIni() {
    return joinPath(session().saveFolder, "TRALUM.INI");
}

// Unpacks an image into "data" of the save folder; the result when the folder then holds the game.
std::optional<LocatedGameData> unpackedGame(const std::string& image, const std::string& saveFolder) {
    // After the user cancelled one unpack, no other image is unpacked in this run.
    if (unpackReportState().cancelled) return std::nullopt;
    const std::string destFolder = joinPath(saveFolder, "data");
    std::string usedImage;
    // The folder is checked after unpacking too, so an image of some other disc is refused even
    // when it unpacks without trouble.
    if (!gameDataEnvironment().unpackImage(image, destFolder, &usedImage) || !holdsGame(destFolder))
        return std::nullopt;
    // The unpacker may report another file than the one it was given; that one is recorded, and
    // the given path only when it reports none.
    return LocatedGameData{fullPath(destFolder), fullPath(usedImage.empty() ? image : usedImage)};
}

// The order of the endings decides, not the order of the files: with {".cue", ".iso"} a folder
// holding both yields the .cue.
std::optional<std::string> firstImageIn(const std::string& folder,
                                        std::initializer_list<const char*> endings) {
    for (const char* ending : endings) {
        if (auto image = findFirstMatching(folder, ending)) return image;
    }
    return std::nullopt;
}

std::optional<LocatedGameData> gameInFolder(const std::string& folder) {
    const std::string absolute = fullPath(folder);
    if (!holdsGame(absolute)) return std::nullopt;
    // The second field names the disc image the files came from; it is empty when none was
    // unpacked.
    return LocatedGameData{absolute, ""};
}

std::optional<LocatedGameData> gameBesideProgram() {
    GameDataEnvironment& environment = gameDataEnvironment();
    const std::string& program = environment.programFolder;
    // A pack that opens settles the matter: the program's folder is taken without looking for
    // loose game files in it.
    if (environment.openProgramPack()) return LocatedGameData{fullPath(program), ""};
    for (const std::string& folder :
         {joinPath(program, "extract"), joinPath(joinPath(program, ".."), "extract"),
          joinPath(program, "data")}) {
        if (auto located = gameInFolder(folder)) return located;
    }
    return std::nullopt;
}

std::optional<LocatedGameData> gameOnCdDrive() {
    std::vector<std::string> roots = gameDataEnvironment().cdDriveRoots();
    // Keeps the limit even when a replaced cdDriveRoots returns more.
    if (roots.size() > maxCdDrives) roots.resize(maxCdDrives);
    for (const std::string& root : roots) {
        if (holdsGame(root)) return LocatedGameData{root, ""};
    }
    return std::nullopt;
}

// Tries one image per folder. If it does not yield the game the next folder follows, but after a
// cancelled unpack unpackedGame refuses the remaining ones at once. Loose .bin and .img files are
// not picked up here, only when the user points at them.
std::optional<LocatedGameData> gameInImageLyingAround(const std::string& saveFolder) {
    for (const std::string& folder : gameDataEnvironment().imageFolders) {
        auto image = firstImageIn(fullPath(folder), {".cue", ".iso", ".ccd"});
        if (!image) continue;
        if (auto located = unpackedGame(*image, saveFolder)) return located;
    }
    return std::nullopt;
}

// Folders that are not the game but that a user names on purpose: a movie folder made with the
// authoring tool (the demo, test movies) holding the first movie. Such a folder is taken at once, so
// that the game on a drive or unpacked earlier does not replace it.
bool holdsMovie(const std::string& folder, const std::string& movieName) {
    for (const char* extension : {".dxr", ".dir"}) {
        if (dataFileExists(joinPath(folder, movieName + extension))) return true;
    }
    return false;
}

// Compares with the default options, so naming the default folder explicitly looks the same as
// naming none.
bool namedOnCommandLine(const LaunchOptions& options) {
    return options.sourceFolder != LaunchOptions{}.sourceFolder;
}

}  // namespace

GameDataEnvironment defaultGameDataEnvironment() {
    GameDataEnvironment environment;
    environment.programFolder = programFolder();
    environment.imageFolders = {environment.programFolder, ".", ".."};
    environment.cdDriveRoots = [] { return listCdDrives(maxCdDrives); };
    // The lambda holds its own copy of the folder, because it outlives the local variable it is
    // made from.
    environment.openProgramPack = [folder = environment.programFolder] { return loadProgramPack(folder); };
    environment.unpackImage = [](const std::string& image, const std::string& destFolder, std::string* used) {
        return extractDiscImage(image, destFolder, used, unpackProgressForThisRun());
    };
    environment.extractStartMovie = extractStartMovie;
    environment.extractMainMovie = extractMainMovie;
    environment.uiLanguageName = [] { return platform::uiLanguageName(); };
    return environment;
}

// Made on first use and shared by reference, so a replaced entry takes effect for every later
// call. The remembered answer of isDutchUi lives in it too.
GameDataEnvironment& gameDataEnvironment() {
    static GameDataEnvironment environment = defaultGameDataEnvironment();
    return environment;
}

// Accepts two layouts: Tralum.dxr by itself, or TRALUM0.DXR together with TRALUM.EXE. One of the
// latter pair alone is not enough.
bool holdsGame(const std::string& folder) {
    if (onDisk(joinPath(folder, "Tralum.dxr"))) return true;
    return inFolder(folder, "TRALUM0.DXR") && inFolder(folder, "TRALUM.EXE");
}

// The tests run from specific to general. A folder with both TRALUMDK.CXT and TralumNL.cxt is not
// Nordic, and whatever fits neither test counts as Dutch, even an empty folder.
Edition detectEdition(const std::string& dataFolder) {
    if (inFolder(dataFolder, "TRALUMDK.CXT") && !inFolder(dataFolder, "TralumNL.cxt")) return Edition::Nordic;
    if (inFolder(dataFolder, "TRALUM0.DXR") && inFolder(dataFolder, "TRALUM.EXE")) return Edition::Projector;
    return Edition::Dutch;
}

// After the prefix the name must end or go on with '-', '.' or '_'. For "nb-NO" the row "N" fails
// because "b-NO" follows, then "nb" leaves "-NO" and gives N; "Nordic" fits no row and gives
// nothing.
std::optional<std::string> mapLanguageCode(std::string_view name) {
    for (const LanguagePrefix& row : languagePrefixes) {
        if (name.size() < row.prefix.size() ||
            !equalsIgnoreCase(name.substr(0, row.prefix.size()), row.prefix))
            continue;
        const std::string_view rest = name.substr(row.prefix.size());
        if (rest.empty() || rest.front() == '-' || rest.front() == '.' || rest.front() == '_')
            return std::string(row.code);
    }
    return std::nullopt;
}

// An unknown code gets the Danish title. SF has no row in nordicTitles, so "fi-FI" maps to SF,
// passes through the loop and gets the last title.
std::string nordicWindowTitle(std::string_view textCode) {
    const std::optional<std::string> code = mapLanguageCode(textCode);
    if (!code) return "Tralum og Fribbe";
    for (const LanguageTitle& row : nordicTitles) {
        if (*code == row.code) return std::string(row.title);
    }
    return "Tulo ja Renni";
}

// The order is the rule here: the source folder, the program's surroundings, data unpacked
// earlier, the image given in the options, the CD drives, and last any image lying around. The
// first place that holds the game wins, and a step that fails just passes on to the next.
std::optional<LocatedGameData> locateGameData(const LaunchOptions& options, const std::string& saveFolder) {
    const std::string source = fullPath(options.sourceFolder);
    if (holdsGame(source)) return LocatedGameData{source, ""};
    // A path that is missing or is a file does not count as named, so it cannot become the answer
    // of last resort below.
    const bool named = namedOnCommandLine(options) && isFolder(source);
    if (named && holdsMovie(source, options.movieName)) return LocatedGameData{source, ""};

    if (auto located = gameBesideProgram()) return located;
    // Stands before the image steps, so an image unpacked in an earlier run is not unpacked again.
    if (auto located = gameInFolder(joinPath(saveFolder, "data"))) return located;
    if (!options.imagePath.empty()) {
        if (auto located = unpackedGame(options.imagePath, saveFolder)) return located;
    }
    if (auto located = gameOnCdDrive()) return located;
    if (auto located = gameInImageLyingAround(saveFolder)) return located;
    // A named folder without the game or its first movie still plays: the movie finder then says
    // which movie is missing.
    if (named) return LocatedGameData{source, ""};
    return std::nullopt;
}

// A file is taken for a disc image. In a folder loose game files go before an image, and .cue goes
// before .bin, so a folder with both is opened through its .cue.
std::optional<LocatedGameData> checkChosenPath(const std::string& path, const std::string& saveFolder) {
    if (!isFolder(path)) return unpackedGame(path, saveFolder);
    if (auto located = gameInFolder(path)) return located;
    if (auto image = firstImageIn(path, {".cue", ".iso", ".ccd", ".bin", ".img"}))
        return unpackedGame(*image, saveFolder);
    return std::nullopt;
}

std::optional<LocatedGameData> askForGameData(const std::string& saveFolder) {
    // Without a user to answer, the loop below would wait forever.
    if (session().headlessMode) return std::nullopt;
    const std::vector<platform::FileFilter> filters = {
        {chosen(imageFilterName), "*.cue;*.bin;*.iso;*.img;*.ccd;Tralum.dxr"},
        {chosen(allFilesName), "*.*"},
    };
    // Ends with a usable choice or when the user cancels either window; a wrong choice is reported
    // and the question comes back.
    while (true) {
        if (!platform::askOkCancel(messageCaption, chosen(notFoundQuestion))) return std::nullopt;
        std::optional<std::string> file = platform::chooseExistingFile(chosen(chooserTitle), filters);
        if (!file) return std::nullopt;
        // Picking Tralum.dxr stands for the folder it lies in; any other file is passed on as an
        // image.
        const std::string path = equalsIgnoreCase(fileNameOf(*file), "Tralum.dxr") ? folderOf(*file) : *file;
        if (auto located = checkChosenPath(path, saveFolder)) return located;
        showMessage(chosen(wrongChoice), true);
    }
}

std::string gameNotFoundMessage() {
    return chosen(finalNotFound);
}

void writeGameIniFiles(const std::string& saveFolder) {
    // The stored path ends in a backslash: a save folder C:\Saves is written as C:\Saves\.
    const std::string pathValue = saveFolder + "\\";
    const std::string orvendo = joinPath(saveFolder, "ORVENDO.INI");
    if (!onDisk(orvendo)) writeIniString(orvendo, "TRALUM", "Path", pathValue);

    const std::string tralum = joinPath(saveFolder, "TRALUM.INI");
    // An existing file holds the saved games list and the language, so only its path is renewed,
    // which keeps it right after the folder has moved. The sound level is written for a new file
    // only.
    if (onDisk(tralum)) {
        writeIniString(tralum, "TRALUM", "Path", pathValue);
        return;
    }
    const std::string text =
        formatText("[TRALUM]\r\nPath=%s\\\r\n[Sound]\r\nStartLevel=4\r\n", saveFolder.c_str());
    writeWholeFile(hostPathForWriting(tralum), text.data(), text.size());
}

// For editions other than the Nordic one only the names are set and the settings file stays
// untouched. For the Nordic one a known language from the options wins, then one stored earlier,
// then the system's, and last DK.
void chooseLanguage(const LaunchOptions& options, StartupNames& names) {
    const Edition edition = detectEdition(session().dataFolder);
    if (edition != Edition::Nordic) {
        names.startMovieName = "start";
        if (edition == Edition::Projector) names.windowTitle = "Tralum og Fribbe";
        if (edition == Edition::Dutch && options.language)
            logPrintf("[taal] --lang %s: deze cd is alleen Nederlands\n", options.language->c_str());
        return;
    }
    const std::string ini = tralumIni();
    auto writeLanguage = [&ini](const std::string& code) {
        writeIniString(ini, "Language", "Speak", code);
        writeIniString(ini, "Language", "Text", code);
    };
    // Stays false for a language that is not recognised, so the stored or system language is used
    // instead.
    bool settled = false;
    if (options.language) {
        if (auto code = mapLanguageCode(*options.language)) {
            writeLanguage(*code);
            settled = true;
        } else {
            logPrintf("[taal] onbekend: %s (DK, N, S of SF)\n", options.language->c_str());
        }
    }
    if (!settled && readIniText(ini, "Language", "Speak").empty()) {
        const std::string uiName = gameDataEnvironment().uiLanguageName();
        const std::string code = mapLanguageCode(uiName).value_or("DK");
        logPrintf("[taal] systeemtaal %s -> %s\n", uiName.empty() ? "?" : uiName.c_str(), code.c_str());
        writeLanguage(code);
    }
    // Read back after the writes above, so the title follows the stored text language, even where
    // that differs from the spoken one.
    names.windowTitle = nordicWindowTitle(readIniText(ini, "Language", "Text", "DK"));
    names.startMovieName = "start_nordic";
}

// Makes sure the first movie exists as a file, taking it out of a program on the disc when needed.
// A copy already in the save folder is kept, so this happens once. Failure is only logged; the
// caller is not told.
void ensureFirstMovie(StartupNames& names, std::string& firstMovie) {
    const std::string& dataFolder = session().dataFolder;
    const std::string& saveFolder = session().saveFolder;
    GameDataEnvironment& environment = gameDataEnvironment();
    if (detectEdition(dataFolder) == Edition::Projector) {
        names.mainMovieAlias = projectorMovieAlias;
        const std::string movieFile = joinPath(saveFolder, std::string(projectorMovieAlias) + ".dxr");
        if (!onDisk(movieFile)) {
            logPrintf("[disc] hoofdfilm uit TRALUM.EXE halen ...\n");
            if (!environment.extractMainMovie(dataFolder, movieFile))
                logPrintf("[disc] geen film in TRALUM.EXE\n");
        }
        // Only the name "start" is replaced; another movie asked for is left as it is.
        if (firstMovie == "start") firstMovie = "tralum";
        return;
    }
    // Saved under the edition's own name, so start.dxr and start_nordic.dxr can lie side by side
    // in one save folder.
    const std::string savedStart = joinPath(saveFolder, names.startMovieName + ".dxr");
    if (inFolder(dataFolder, "start.dxr") || onDisk(savedStart)) return;
    logPrintf("[disc] start.dxr uit START32.EXE of SETUP.EXE halen ...\n");
    if (!environment.extractStartMovie(dataFolder, savedStart))
        logPrintf("[disc] start.dxr niet gevonden in %s\n", dataFolder.c_str());
}

// Looks for one filled entry from GAME1 to GAME16 in the settings file; whether the save itself
// can be loaded is not tested.
bool hasSavedGame() {
    const std::string ini = tralumIni();
    for (int slot = 1; slot <= maxSavedGames; ++slot) {
        if (!readIniText(ini, "Saved games", formatText("GAME%d", slot)).empty()) return true;
    }
    return false;
}

const char* chosen(const UserText& text) {
    return isDutchUi() ? text.dutch : text.english;
}

bool isDutchUi() {
    GameDataEnvironment& environment = gameDataEnvironment();
    // Asked once and then remembered; a value set beforehand skips the question. "nl-BE" counts as
    // Dutch, and an empty name gives English.
    if (!environment.dutchUi) {
        const std::string name = environment.uiLanguageName();
        environment.dutchUi = name.size() >= 2 && equalsIgnoreCase(name.substr(0, 2), "nl");
    }
    return *environment.dutchUi;
}

void installGameDataServices(StartupServices& services) {
    services.locateGameData = locateGameData;
    services.askForGameData = askForGameData;
    services.writeGameIniFiles = writeGameIniFiles;
    services.chooseLanguage = chooseLanguage;
    services.ensureFirstMovie = ensureFirstMovie;
    services.hasSavedGame = hasSavedGame;
}

}  // namespace tovrank

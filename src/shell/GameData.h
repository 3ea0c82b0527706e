// Where the game's CD files are, which edition they are, the language of the Nordic edition, the
// game's own INI files (TRALUM.INI, ORVENDO.INI in the save folder) and the first movie. Unpacking
// images and taking movies out of the game's programs belong to the disc code; this only decides
// when.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/LaunchOptions.h"
#include "shell/StartupServices.h"

namespace tovrank {

enum class Edition {
    Dutch,
    Nordic,     // four languages, start movie "start_nordic"
    Projector,  // the main movie lives inside TRALUM.EXE
};

// The system around the search; tests replace parts of it.
struct GameDataEnvironment {
    std::string programFolder;
    // Folders searched for CD images lying around, in order.
    std::vector<std::string> imageFolders;
    std::function<std::vector<std::string>()> cdDriveRoots;
    // Opens the pack carried on the program file (registering its files); false when there is none.
    std::function<bool()> openProgramPack;
    // Unpacks a CD image's data track; `usedImage` receives the raw image file read, when known.
    std::function<bool(const std::string& image, const std::string& destFolder, std::string* usedImage)>
        unpackImage;
    // Take the start movie (START32.EXE or SETUP.EXE) or the main movie (TRALUM.EXE) of the game
    // folder out of its program into `destFile`.
    std::function<bool(const std::string& folder, const std::string& destFile)> extractStartMovie;
    std::function<bool(const std::string& folder, const std::string& destFile)> extractMainMovie;
    std::function<std::string()> uiLanguageName;
    std::optional<bool> dutchUi;  // cached answer of isDutchUi
};

GameDataEnvironment defaultGameDataEnvironment();
GameDataEnvironment& gameDataEnvironment();

// "Tralum.dxr" on disk, or both "TRALUM0.DXR" and "TRALUM.EXE" (on disk or in the pack).
bool holdsGame(const std::string& folder);
Edition detectEdition(const std::string& dataFolder);
// "DK", "N", "S" or "SF" for a code or ISO name such as "da-DK", "nb" or "sv_SE"; nothing otherwise.
std::optional<std::string> mapLanguageCode(std::string_view name);
// The window title of the Nordic edition for the [Language] Text value.
std::string nordicWindowTitle(std::string_view textCode);

std::optional<LocatedGameData> locateGameData(const LaunchOptions& options, const std::string& saveFolder);
// A path the user chose: an image to unpack, a folder with the game, or a folder with an image.
std::optional<LocatedGameData> checkChosenPath(const std::string& path, const std::string& saveFolder);
// The not-found dialog, asked again after a wrong choice; nothing when the user cancels (at once in
// headless runs).
std::optional<LocatedGameData> askForGameData(const std::string& saveFolder);
// The message shown when the game data is not found and the user gave up.
std::string gameNotFoundMessage();

void writeGameIniFiles(const std::string& saveFolder);
void chooseLanguage(const LaunchOptions& options, StartupNames& names);
void ensureFirstMovie(StartupNames& names, std::string& firstMovie);
// True when TRALUM.INI lists a saved game.
bool hasSavedGame();

// The user's interface language is Dutch (texts for the user are Dutch, else English).
bool isDutchUi();

// A user-facing text in Dutch and in English, and the one for the user's language.
struct UserText {
    const char* dutch;
    const char* english;
};
const char* chosen(const UserText& text);

void installGameDataServices(StartupServices& services);

}  // namespace tovrank

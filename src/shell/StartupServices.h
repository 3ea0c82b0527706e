// The steps of start-up and of the main loop that belong to subsystems outside the shell: finding
// the game data and its INI files, editions and language, texture packs, movies inside the game's
// programs, CD audio, audio output, the window and the songs menu. Each is one operation in this
// table; the game data, INI files, editions, language and first movie are those of GameData.h, the
// songs menu that of SongsMenu.h, the texture packs those of TexturePacks.h, the rest are minimal
// forms that let the game play without those subsystems:
//   - no audio output (AudioServices.h installs it);
//   - no window backend: a run without --shot plays without a window (see Startup.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/Image.h"
#include "shell/LaunchOptions.h"

namespace tovrank {

struct LocatedGameData {
    std::string dataFolder;
    std::string imagePath;  // the CD image that was unpacked or used, if any
};

// Names that start-up settles for the rest of the run.
struct StartupNames {
    std::string windowTitle = "Tovrank & Plimbo in Zwindorp";
    std::string startMovieName = "start";
    std::string mainMovieAlias;  // empty unless the main movie comes out of the projector program
};

struct StartupServices {
    // ---- game data, INI files, editions ----
    std::function<std::optional<LocatedGameData>(const LaunchOptions& options, const std::string& saveFolder)>
        locateGameData;
    // The not-found dialog: asked again until it gives game data or nothing (the user cancelled).
    std::function<std::optional<LocatedGameData>(const std::string& saveFolder)> askForGameData;
    std::function<void(const std::string& saveFolder)> writeGameIniFiles;
    // Settles the edition's language, window title and start movie name.
    std::function<void(const LaunchOptions& options, StartupNames& names)> chooseLanguage;
    // Makes sure the first movie exists; may set the main movie's alias and change the movie to play.
    std::function<void(StartupNames& names, std::string& firstMovie)> ensureFirstMovie;
    std::function<bool()> hasSavedGame;

    // ---- texture packs, CD audio, audio output ----
    std::function<void(bool dumpTextures, int32_t hdScale)> setUpTexturePacks;
    std::function<void(const std::string& cdImagePath)> setCdImagePath;
    std::function<void(bool headless)> openAudioOutput;

    // ---- the window ----
    bool windowBackend = false;
    std::function<bool(int32_t scale, bool fullscreen, const std::string& title)> createMainWindow;
    std::function<void()> pumpMessages;
    std::function<void(ConstImageView picture)> blitStage;

    // ---- songs menu: 0 ends the program, anything else goes on to the game ----
    std::function<int(const LaunchOptions& options)> runSongsMenu;
};

// The services with their minimal forms.
StartupServices defaultStartupServices();
StartupServices& startupServices();

}  // namespace tovrank

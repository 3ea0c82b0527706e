// The songs screen some editions of the disc carry: a picture (Liedjes.bmp) with areas listed in
// Liedjes.ini that play the CD-audio songs, start the game or quit. It runs before the game when the
// songs option is given, blocking, with its own loop; headless runs take scripted clicks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ByteReader.h"
#include "base/Geometry.h"
#include "moviefiles/SoundSample.h"
#include "shell/LaunchOptions.h"

namespace tovrank {

enum class SongAction { Music, Run, Quit };

struct SongHotspot {
    Rect area;  // picture pixels
    SongAction action = SongAction::Quit;
    int32_t object = 0;                   // the song is CD track object + 1
    std::string sound;                    // WAV played when the pointer enters the area; empty: none
    std::unique_ptr<SoundSample> sample;  // loaded on the first entry
};

constexpr size_t maxSongHotspots = 32;

struct SongsPicture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB, top row first
};

// A 24-bit BMP, rows bottom-up (positive height) or top-down (negative height); nothing when the
// header or the size is wrong.
std::optional<SongsPicture> decodeSongsPicture(Bytes file);

// The "startup" section of the INI file at `iniPath`: the picture's name and the areas 1, 2, ... up
// to the first that is missing or unreadable (at most 32).
std::string songsPictureName(const std::string& iniPath);
std::vector<SongHotspot> readSongHotspots(const std::string& iniPath);

// The picture centred on a black 640 x 480 screen and clipped to it.
void drawSongsScreen(const SongsPicture& picture, std::vector<uint32_t>& screen);

// Runs the menu on the stage buffer. True: start the game; false: quit. A headless run ends (false)
// after `frameLimit` steps; `screenshotPath`, when given, receives the screen at the end.
bool runSongsMenu(const std::vector<ScriptedClick>& clicks, int32_t frameLimit,
                  const std::optional<std::string>& screenshotPath);

}  // namespace tovrank

/*
 * Shows a picture with clickable areas before the game and reports whether the player chose to
 * start it. runSongsMenu reads the picture and its areas from the data folder, draws the screen
 * once into the stage buffer, then loops: a step takes input from the window or from scripted
 * clicks, maps it into picture pixels, plays a sound on entering an area and acts on a click.
 * Areas count from the picture's corner, so drawing and hit testing must centre alike. Leaving the
 * loop goes through finishMenu, which silences what the menu started.
 */
#include "shell/SongsMenu.h"

#include <algorithm>
#include <array>
#include <climits>

#include "base/Files.h"
#include "base/Log.h"
#include "base/Session.h"
#include "base/Text.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/StageImage.h"
#include "extensions/ExtensionHooks.h"
#include "platform/Platform.h"
#include "shell/GameData.h"
#include "shell/IniFile.h"
#include "shell/InputQueue.h"
#include "shell/Messages.h"
#include "shell/StartupServices.h"

namespace tovrank {

namespace {

constexpr const char* songsSection = "startup";
constexpr size_t maxPictureName = 127;
constexpr size_t maxSoundName = 63;
// A 14-byte file header plus a 40-byte info header. Refusing shorter files keeps the header reads
// in decodeSongsPicture, the furthest ending at byte 29, inside the data.
constexpr size_t bmpHeaderSize = 54;
constexpr int32_t escapeKeyCode = 53;
constexpr int32_t songsSoundChannel = 1;
constexpr int stepMilliseconds = 15;
constexpr uint32_t opaqueBlack = 0xFF000000;

constexpr UserText missingPictureText = {"Het liedjesmenu staat niet op deze cd (Liedjes.bmp ontbreekt).",
                                         "This CD has no songs menu (Liedjes.bmp is missing)."};
constexpr UserText noTracksText = {
    "De liedjes zijn audiotracks op de cd; ze spelen uit een cd-image (.CUE + .BIN): start met --bin "
    "<TOVRANK_1.CUE>.",
    "The songs are audio tracks on the CD; they play from a CD image (.CUE + .BIN): start with --bin "
    "<TOVRANK_1.CUE>."};

// A leading decimal integer after optional blanks, as scanf's %d reads it.
std::optional<int32_t> readNumber(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    int64_t value = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        // Saturates at 2^31 on each digit, so a long run of digits cannot overflow the 64-bit
        // value. The limit is not 2^31 - 1, so that -2147483648 still comes out exactly; the clamp
        // below turns 99999999999 into 2147483647.
        value = std::min<int64_t>(value * 10 + (text.front() - '0'), int64_t(1) << 31);
        text.remove_prefix(1);
    }
    return int32_t(std::clamp<int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

// "left , top , right , bottom".
std::optional<std::array<int32_t, 4>> parseArea(std::string_view text) {
    // Blanks may stand before a comma or a number: "10, 20 ,110,80" gives 10, 20, 110, 80. A
    // missing comma or number rejects the whole area; text after the fourth number is not looked
    // at.
    std::array<int32_t, 4> numbers{};
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
                text.remove_prefix(1);
            if (text.empty() || text.front() != ',') return std::nullopt;
            text.remove_prefix(1);
        }
        const auto number = readNumber(text);
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    return numbers;
}

SongAction parseAction(const std::string& text) {
    // Compared exactly, case included; an empty or unknown text falls through to Quit.
    if (text == "music") return SongAction::Music;
    if (text == "run") return SongAction::Run;
    return SongAction::Quit;
}

std::string dataFilePath(const std::string& name) {
    return formatText("%s\\%s", session().dataFolder.c_str(), name.c_str());
}

std::string songsIniPath() {
    return materializeDataFile(dataFilePath("Liedjes.ini"));
}

// The last area in list order that holds the screen point, or -1.
int32_t areaAt(const std::vector<SongHotspot>& hotspots, int32_t x, int32_t y) {
    int32_t found = -1;
    for (size_t i = 0; i < hotspots.size(); ++i) {
        if (hotspots[i].area.contains(x, y)) found = int32_t(i);
    }
    return found;
}

void playHoverSound(SongHotspot& area) {
    AudioService& audio = engineServices().audio;
    // A load that gives nothing leaves the pointer null, so the area stays silent and the file is
    // tried again at the next entry.
    if (!area.sample) area.sample = audio.loadWaveFile(dataFilePath(area.sound));
    if (area.sample) audio.playSample(songsSoundChannel, *area.sample);
}

struct StepInput {
    std::optional<std::pair<int32_t, int32_t>> click;
    bool quit = false;
};

StepInput takeWindowInput() {
    StepInput input;
    startupServices().pumpMessages();
    if (stage().quitState == 2) input.quit = true;
    // Empties the queue in one step. A later button release overwrites an earlier one, so at most
    // one click per step is acted on, the last.
    while (std::optional<InputEvent> event = takeInputEvent()) {
        if (event->kind == InputEvent::mouseUp && event->code == 0)
            input.click = std::pair(event->x, event->y);
        if (event->kind == InputEvent::keyDown && event->code == escapeKeyCode) input.quit = true;
    }
    return input;
}

StepInput takeScriptedInput(const std::vector<ScriptedClick>& clicks, int32_t step) {
    StepInput input;
    for (const ScriptedClick& click : clicks)
        if (click.iteration == step) input.click = std::pair(click.x, click.y);
    return input;
}

void finishMenu(std::vector<SongHotspot>& hotspots, const std::optional<std::string>& screenshotPath) {
    if (screenshotPath) saveStageBmp(*screenshotPath);
    extensionHooks().stopCdTrack();
    // Stopped before clear() destroys the samples, so that the channel is not left playing one
    // that is gone.
    engineServices().audio.stopChannel(songsSoundChannel);
    hotspots.clear();
}

}  // namespace

std::optional<SongsPicture> decodeSongsPicture(Bytes file) {
    const ByteReader bmp(file, Endian::Little);
    if (file.size() < bmpHeaderSize || bmp.u8At(0) != 'B' || bmp.u8At(1) != 'M') return std::nullopt;
    const int32_t width = bmp.i32At(18);
    const int32_t height = bmp.i32At(22);
    // INT32_MIN is refused because its magnitude, 2^31, does not fit the int32_t height of the
    // result.
    if (bmp.u16At(28) != 24 || width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 has 15 bytes of pixels and takes
    // 16 in the file.
    const uint64_t rowSize = (uint64_t(width) * 3 + 3) / 4 * 4;
    const uint64_t pixelOffset = bmp.u32At(10);
    // The offset is tested first so that the subtraction cannot wrap. The product fits 64 bits
    // even for the largest width and height, so dimensions too large for the file are caught here,
    // before the pixel buffer is allocated.
    if (pixelOffset > file.size() || rows * rowSize > file.size() - pixelOffset) return std::nullopt;
    SongsPicture picture;
    picture.width = width;
    picture.height = int32_t(rows);
    picture.pixels.resize(size_t(rows) * size_t(width));
    for (uint64_t row = 0; row < rows; ++row) {
        // With 3 rows and a positive height, output row 0 comes from stored row 2; with a negative
        // height it comes from stored row 0.
        const uint64_t stored = height > 0 ? rows - 1 - row : row;
        const size_t at = size_t(pixelOffset + stored * rowSize);
        for (int32_t x = 0; x < width; ++x) {
            const size_t pixel = at + size_t(x) * 3;
            picture.pixels[size_t(row) * size_t(width) + size_t(x)] =
                0xFF000000u | uint32_t(bmp.u8At(pixel + 2)) << 16 | uint32_t(bmp.u8At(pixel + 1)) << 8 |
                bmp.u8At(pixel);
        }
    }
    return picture;
}

std::string songsPictureName(const std::string& iniPath) {
    std::string name = readIniText(iniPath, songsSection, "bitmap", "Liedjes.bmp");
    if (name.size() > maxPictureName) name.resize(maxPictureName);
    return name;
}

std::vector<SongHotspot> readSongHotspots(const std::string& iniPath) {
    std::vector<SongHotspot> hotspots;
    for (int32_t number = 1; number <= int32_t(maxSongHotspots); ++number) {
        const std::string value = readIniText(iniPath, songsSection, formatText("hotspot%d", number));
        const auto area = parseArea(value);
        // An empty value is the normal end of the list and stays silent; one that does not parse
        // is logged. Either way the later numbers are not read, so a gap in the numbering hides
        // the areas after it.
        if (!area) {
            if (!value.empty()) logPrintf("[liedjes] hotspot%d is onleesbaar: %s\n", number, value.c_str());
            break;
        }
        SongHotspot& hotspot = hotspots.emplace_back();
        hotspot.area = Rect{(*area)[0], (*area)[1], (*area)[2], (*area)[3]};
        hotspot.action = parseAction(readIniText(iniPath, songsSection, formatText("action%d", number)));
        hotspot.object = readIniInt(iniPath, songsSection, formatText("object%d", number), 0);
        hotspot.sound = readIniText(iniPath, songsSection, formatText("sound%d", number));
        if (hotspot.sound.size() > maxSoundName) hotspot.sound.resize(maxSoundName);
    }
    return hotspots;
}

void drawSongsScreen(const SongsPicture& picture, std::vector<uint32_t>& screen) {
    screen.assign(size_t(stageWidth) * stageHeight, opaqueBlack);
    // A picture 800 wide gets x0 = -80: screen columns 0 to 639 are filled from picture column 80
    // on. One 600 wide gets x0 = 20 and fills columns 20 to 619.
    const int32_t x0 = (stageWidth - picture.width) / 2;
    const int32_t y0 = (stageHeight - picture.height) / 2;
    const int32_t left = std::max(0, x0), right = std::min(stageWidth, x0 + picture.width);
    const int32_t top = std::max(0, y0), bottom = std::min(stageHeight, y0 + picture.height);
    for (int32_t y = top; y < bottom; ++y) {
        const uint32_t* from =
            picture.pixels.data() + size_t(y - y0) * size_t(picture.width) + size_t(left - x0);
        std::copy(from, from + (right - left), screen.begin() + std::ptrdiff_t(y) * stageWidth + left);
    }
}

bool runSongsMenu(const std::vector<ScriptedClick>& clicks, int32_t frameLimit,
                  const std::optional<std::string>& screenshotPath) {
    const bool headless = session().headlessMode;
    const std::string iniPath = songsIniPath();
    const std::string pictureName = songsPictureName(iniPath);
    const std::optional<std::vector<uint8_t>> file = readDataFile(dataFilePath(pictureName));
    const std::optional<SongsPicture> picture = file ? decodeSongsPicture(*file) : std::nullopt;
    if (!picture) {
        if (file) logPrintf("[liedjes] %s is geen 24-bits BMP van de juiste grootte\n", pictureName.c_str());
        showMessage(chosen(missingPictureText), true);
        return false;
    }
    std::vector<SongHotspot> hotspots = readSongHotspots(iniPath);
    if (!headless && extensionHooks().cdTrackCount() == 0) showMessage(chosen(noTracksText), false);

    std::vector<uint32_t>& screen = stage().stageBuffer;
    drawSongsScreen(*picture, screen);
    // The same centring as in drawSongsScreen; if they differed, clicks would land beside the
    // areas shown.
    const int32_t x0 = (stageWidth - picture->width) / 2;
    const int32_t y0 = (stageHeight - picture->height) / 2;

    int32_t previousArea = -1;
    bool startGame = false;
    for (int32_t step = 0;; ++step) {
        if (headless && step >= frameLimit) break;
        const StepInput input = headless ? takeScriptedInput(clicks, step) : takeWindowInput();
        if (!headless) {
            startupServices().blitStage(ConstImageView(screen.data(), stageWidth, stageHeight));
            platform::sleepMilliseconds(stepMilliseconds);
        }
        const auto [x, y] = input.click.value_or(std::pair(stage().mouseH, stage().mouseV));
        const int32_t area = areaAt(hotspots, x - x0, y - y0);
        // Sounds only on a change of area. Moving off all areas sets previousArea to -1, so coming
        // back to the same area plays its sound again.
        if (area != previousArea && area >= 0 && !hotspots[size_t(area)].sound.empty())
            playHoverSound(hotspots[size_t(area)]);
        if (input.click && area >= 0) {
            const SongHotspot& chosenArea = hotspots[size_t(area)];
            if (chosenArea.action == SongAction::Run) {
                startGame = true;
                break;
            }
            if (chosenArea.action == SongAction::Quit) break;
            const auto song = int32_t(int64_t(chosenArea.object) + 1);  // wraps like the 32-bit sum
            logPrintf("[liedjes] track %d\n", song);
            extensionHooks().playCdTrack(song);
        }
        // Tested after the click: in a step that holds both, a click on a Run area still starts
        // the game, and a song just started is stopped by finishMenu.
        if (input.quit) break;
        previousArea = area;
    }
    finishMenu(hotspots, screenshotPath);
    return startGame;
}

}  // namespace tovrank

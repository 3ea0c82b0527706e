// The runtime model of playback: one engine-wide record (StageState) holding the stage, and one
// MovieContext per playing movie (the stage and each movie window) with its current frame, pending
// navigation and 48 sprite channels. The score says what a channel shows in each frame; a channel
// holds what is shown now, after Lingo has changed it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "lingo/Value.h"
#include "moviefiles/Movie.h"
#include "moviefiles/Palette.h"

namespace tovrank {

inline constexpr int stageWidth = 640;
inline constexpr int stageHeight = 480;
inline constexpr int spriteChannelCount = 48;

struct SpriteChannel {
    int32_t puppet = 0;   // Lingo controls the channel; the score no longer writes the visual fields
    int32_t castLib = 0;  // 0 is read as 1
    int32_t member = 0;   // 0: empty channel
    int32_t ink = 0;
    int32_t foreColor = 0;
    int32_t backColor = 0;
    int32_t locH = 0;
    int32_t locV = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stretch = 0;
    int32_t visible = 1;
    int32_t trails = 0;
    int32_t blend = 0;  // percentage for the blend ink; 0 means 100
    int32_t moveable = 0;
    LingoValue cursor;  // cursor over this sprite; void = none
    int32_t scriptCastLib = 0;
    int32_t scriptMember = 0;
    int32_t spriteType = 0;
    int32_t hidden = 0;  // set when Lingo writes sprite type 0
    int32_t movieRate = 0;
    int32_t rateStartTime = 0;
    int32_t movieTime = 0;
    int32_t lastMemberKey = 0;
    int32_t framesSinceMemberChange = 0;
};

struct MovieContext {
    Movie* movie = nullptr;  // a movie a context shows stays in the movie cache
    int32_t frame = 1;
    int32_t goTarget = 0;
    bool goPending = false;
    std::string pendingMovie;  // empty: none
    int32_t pendingFrame = 0;
    std::string pendingLabel;
    // Index 0 is never used; channels 1 to 48 are the sprite channels.
    std::array<SpriteChannel, spriteChannelCount + 1> channels{};
    int32_t tempo = 15;
    LingoValue mouseDownScript, mouseUpScript, keyDownScript, keyUpScript;
    bool dirty = false;
    bool paused = false;

    bool validChannel(int channel) const { return channel >= 1 && channel <= spriteChannelCount; }
};

struct MovieWindow {
    std::string name;                                  // compared without regard to case
    std::string fileName;                              // the movie to open; empty: use the name
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // empty (left >= right): centre the movie's stage
    bool visible = true;
    bool open = false;
    bool modal = false;
    int32_t windowType = 0;
    std::unique_ptr<MovieContext> context;  // made on the first open, kept afterwards
};

struct TransitionRequest {
    bool pending = false;
    int32_t code = 0;
    int32_t duration = 0;  // milliseconds
    int32_t chunkSize = 0;
    bool changeArea = false;
};

struct PaletteFade {
    bool active = false;
    uint32_t startTime = 0;
    int32_t duration = 0;  // milliseconds
    PaletteTable source{};
    PaletteTable target{};
};

// The menus that installMenu made from a field's text. Headless runs and builds without a menu bar
// keep them only for Lingo; choosing an item runs its script.
struct MenuItem {
    std::string name;
    std::string script;
    bool enabled = true;
    bool checkMark = false;
};

struct Menu {
    std::string name;
    std::vector<MenuItem> items;
};

struct StageState {
    MovieContext stageContext;
    MovieContext* currentContext = nullptr;
    std::vector<MovieContext*> contextStack;  // at most 8 saved contexts (tell)

    uint32_t clockBase = 0;
    uint32_t timerStart = 0;

    // Pointer, click and keyboard state.
    int32_t mouseH = 0, mouseV = 0;
    bool mouseDown = false;
    int32_t clickOn = 0;
    uint32_t lastClickTime = 0;
    int32_t lastClickH = 0, lastClickV = 0;
    bool doubleClick = false;
    int32_t keyCode = 0;
    uint8_t lastKey = 0;
    // Modifier keys held now (Control is the command key on Windows, Alt the option key).
    bool shiftDown = false, controlDown = false, optionDown = false;

    int32_t soundLevel = 7;
    int32_t exitLock = 0;  // the exitLock: readable and writable, no other effect here
    int32_t updateMovieEnabled = 0;
    LingoValue actorList;  // an empty linear list on first read

    // Palettes.
    PaletteTable currentPalette{};
    std::array<uint32_t, 256> argbPalette{};
    PaletteFade paletteFade;
    std::array<std::array<uint16_t, 3>, 256> fadeFactors{};
    bool fadeRunning = false;
    int32_t puppetPaletteCastLib = 0;
    int32_t framePaletteId = 0;
    uint32_t stageColor = 0;

    int32_t quitState = 0;  // 0 playing, 1 start movie missing, 2 the run ends
    bool dontPassRequested = false;
    TransitionRequest transition;

    // What the score started on sound channels 1 and 2 (index 0 and 1); the stage's only.
    struct ScoreSound {
        int32_t lastMember = 0;       // member number the score started last, 0 none
        bool startedByScore = false;  // an empty score channel stops it
    };
    std::array<ScoreSound, 2> scoreSounds{};

    // Drag and edit focus.
    int32_t dragChannel = 0;
    MovieContext* dragContext = nullptr;
    int32_t dragOffsetH = 0, dragOffsetV = 0;
    MovieContext* editContext = nullptr;
    int32_t editChannel = 0;
    // The selection in the focused field: the characters after position selStart up to selEnd.
    int32_t selStart = 0, selEnd = 0;

    std::vector<Menu> menus;

    // Newest first.
    std::vector<std::unique_ptr<MovieWindow>> windows;
    // Windows taken off the list by `forget`. Lingo values may still name them, so they are kept.
    std::vector<std::unique_ptr<MovieWindow>> forgottenWindows;

    // Render state.
    int32_t renderScale = 1;
    int32_t renderStride = stageWidth;  // pixels per row of the buffer being composed: 640 x renderScale
    std::vector<uint32_t> stageBuffer;  // 640 x 480, allocated on first composition
    std::vector<uint32_t> hiResBuffer;

    std::string gameFolder;

    // The sprite whose video's sound plays on the video slot: its context, that context's movie then,
    // the channel and the member it showed. No context: none plays.
    struct VideoSoundOwner {
        const MovieContext* context = nullptr;
        const Movie* movie = nullptr;
        int32_t channel = 0;
        int32_t castLib = 0, member = 0;
    };
    VideoSoundOwner videoSoundOwner;

    // Movies kept loaded by name; beyond this many only those still in use stay (tests make it small).
    size_t movieCacheBound = 64;
};

// The one engine state of the process.
StageState& stage();
inline MovieContext& currentContext() {
    return *stage().currentContext;
}
inline bool isStageContext(const MovieContext& context) {
    return &context == &stage().stageContext;
}

// Coordinates from scripts and from the command line can be any 32-bit value; sums and differences
// of them wrap around instead of overflowing.
inline int32_t wrappingAdd(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}
inline int32_t wrappingSub(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}

// tell: saves the current context (at most 8 deep; deeper pushes are not saved) and makes the
// context of a window value current, or the stage's for any other value.
void pushContext(const LingoValue& target);
// Restores the last saved context; nothing when none is saved.
void popContext();

// Makes a context current for a scope and restores the previous one at its end.
class ScopedCurrentContext {
  public:
    explicit ScopedCurrentContext(MovieContext& context) : previous_(stage().currentContext) {
        stage().currentContext = &context;
    }
    ~ScopedCurrentContext() { stage().currentContext = previous_; }
    ScopedCurrentContext(const ScopedCurrentContext&) = delete;
    ScopedCurrentContext& operator=(const ScopedCurrentContext&) = delete;

  private:
    MovieContext* previous_;
};

}  // namespace tovrank

// The program's side of SdlModule.h: the module is opened by the first call that needs a window,
// sound, a controller, a message box or the keyboard map. Calls that only ask about what the module
// would have made (a window, a sound device) answer "nothing" without opening it. Without the
// module these functions act as on a system with no display, sound or controllers.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/sdl/SdlModule.h"

#ifndef TOVRANK_SDL_MODULE_PATH
#define TOVRANK_SDL_MODULE_PATH ""
#endif

namespace tovrank::platform {

namespace {

constexpr const char* moduleFileName = "tovrank-sdl.so";

// A null table alone could mean "not tried yet" or "failed"; tried tells them apart, so a failed
// opening is neither repeated nor reported again.
struct LoadedModule {
    bool tried = false;
    const SdlModule* table = nullptr;
};

LoadedModule& loaded() {
    static LoadedModule state;
    return state;
}

// Beside the program first; then where the build wrote it, for programs run from elsewhere in the
// build tree (the test suites).
void* openModuleFile(std::string& whyMissing) {
    const std::string program = programFilePath();
    const size_t slash = program.rfind('/');
    // The slash is kept: "/opt/game/play" gives "/opt/game/tovrank-sdl.so". Without a slash the
    // folder is unknown and the path stays empty, to be skipped below; a bare file name would make
    // dlopen search the system's library folders.
    const std::string besideProgram =
        slash == std::string::npos ? std::string() : program.substr(0, slash + 1) + moduleFileName;
    for (const std::string& path : {besideProgram, std::string(TOVRANK_SDL_MODULE_PATH)}) {
        if (path.empty()) continue;
        // RTLD_NODELETE: SDL's threads and exit handlers run code of the module until the very end.
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) return module;
        // Read straight after the failed dlopen, since another dl call could replace the message.
        // Each failed path adds its reason, separated by "; ".
        const char* reason = dlerror();
        whyMissing += std::string(whyMissing.empty() ? "" : "; ") + (reason ? reason : path.c_str());
    }
    return nullptr;
}

// Looks up the entry function and returns the table it hands out. That table is a static inside
// the module, so the pointer stays good only because the module is never unloaded.
const SdlModule* openModule() {
    std::string whyMissing;
    void* module = openModuleFile(whyMissing);
    if (module) {
        auto entry = reinterpret_cast<SdlModuleEntry>(dlsym(module, sdlModuleEntryName));
        if (entry) return entry();
        // Replaces what was gathered so far: a module did open, so an earlier path's failure is no
        // longer the reason.
        whyMissing = std::string(moduleFileName) + " has no " + sdlModuleEntryName;
    }
    std::fprintf(stderr, "[platform] geen venster, geluid of controllers: %s\n", whyMissing.c_str());
    return nullptr;
}

}  // namespace

const SdlModule* sdlModule() {
    LoadedModule& state = loaded();
    if (!state.tried) {
        // Set before the opening, so a call arriving from within it gets null instead of starting
        // a second one.
        state.tried = true;
        state.table = openModule();
    }
    return state.table;
}

// Never opens anything, and stays false after a failed opening. Once it is true, sdlModule() just
// returns the stored table, which the functions below use without a null check.
bool sdlModuleOpened() {
    return loaded().table != nullptr;
}

// ---- window ------------------------------------------------------------------------------------

void enableHighDpiAwareness() {
    if (const SdlModule* sdl = sdlModule()) sdl->enableHighDpiAwareness();
}

// Without the module the result is false and the area is left as the caller had it.
bool queryDisplayArea(DisplayArea& area) {
    const SdlModule* sdl = sdlModule();
    return sdl && sdl->queryDisplayArea(area);
}

// Tells nothing about whether the module can be opened; that only shows when createWindow returns
// false.
bool windowBackendBuilt() {
    return true;
}

bool createWindow(const WindowSettings& settings) {
    const SdlModule* sdl = sdlModule();
    return sdl && sdl->createWindow(settings);
}

bool windowExists() {
    return sdlModuleOpened() && sdlModule()->windowExists();
}

void destroyWindow() {
    // Without this check, a shutdown that never had a window would load SDL2 just to destroy
    // nothing.
    if (sdlModuleOpened()) sdlModule()->destroyWindow();
}

uintptr_t messageBoxOwner() {
    return sdlModuleOpened() ? sdlModule()->messageBoxOwner() : 0;
}

void clientSize(int32_t& width, int32_t& height) {
    // Set first, so that the caller gets 0 x 0 and not its old values when the module is not open.
    width = height = 0;
    if (sdlModuleOpened()) sdlModule()->clientSize(width, height);
}

void showStageImage(ConstImageView picture, const Rect& target) {
    if (const SdlModule* sdl = sdlModule()) sdl->showStageImage(picture, target);
}

void repaintStageImage(const Rect& target) {
    if (const SdlModule* sdl = sdlModule()) sdl->repaintStageImage(target);
}

bool pollWindowEvent(WindowEvent& event) {
    const SdlModule* sdl = sdlModule();
    // Without the module this reads as "no event waiting", so a loop that polls until false ends
    // at once.
    return sdl && sdl->pollWindowEvent(event);
}

void setFullscreen(bool fullscreen) {
    if (const SdlModule* sdl = sdlModule()) sdl->setFullscreen(fullscreen);
}

bool isFullscreen() {
    return sdlModuleOpened() && sdlModule()->isFullscreen();
}

void captureMouse(bool capture) {
    if (const SdlModule* sdl = sdlModule()) sdl->captureMouse(capture);
}

void warpPointer(int32_t x, int32_t y) {
    if (const SdlModule* sdl = sdlModule()) sdl->warpPointer(x, y);
}

void showSystemCursor(SystemCursor cursor) {
    if (const SdlModule* sdl = sdlModule()) sdl->showSystemCursor(cursor);
}

CursorHandle createCustomCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                                int32_t hotY) {
    const SdlModule* sdl = sdlModule();
    // 0 stands for no cursor when there is no module to make one.
    return sdl ? sdl->createCustomCursor(pixels, width, height, hotX, hotY) : 0;
}

void showCustomCursor(CursorHandle cursor) {
    if (const SdlModule* sdl = sdlModule()) sdl->showCustomCursor(cursor);
}

void destroyCustomCursor(CursorHandle cursor) {
    if (const SdlModule* sdl = sdlModule()) sdl->destroyCustomCursor(cursor);
}

// ---- sound -------------------------------------------------------------------------------------

int32_t openAudioDevice(int16_t* const* buffers) {
    const SdlModule* sdl = sdlModule();
    // The same -1 the back-end returns when its device cannot be opened, so callers need only one
    // check.
    return sdl ? sdl->openAudioDevice(buffers) : -1;
}

bool isAudioBufferDone(int32_t buffer) {
    const SdlModule* sdl = sdlModule();
    // Without the module no buffer is ever done. The back-end answers the same before its device
    // is first opened, as its flags start out false.
    return sdl && sdl->isAudioBufferDone(buffer);
}

void writeAudioBuffer(int32_t buffer) {
    if (const SdlModule* sdl = sdlModule()) sdl->writeAudioBuffer(buffer);
}

void closeAudioDevice() {
    if (sdlModuleOpened()) sdlModule()->closeAudioDevice();
}

int64_t audioFramesPlayed() {
    // 0 is also the lowest value the back-end returns, since it clamps its count there.
    return sdlModuleOpened() ? sdlModule()->audioFramesPlayed() : 0;
}

// ---- controllers and keyboard ------------------------------------------------------------------

HidSystem* systemHidDevices() {
    const SdlModule* sdl = sdlModule();
    return sdl ? sdl->systemHidDevices() : nullptr;
}

XboxPadSystem* systemXboxPads() {
    const SdlModule* sdl = sdlModule();
    // Null has two causes: the module did not open, or SDL's controller subsystem did not start.
    return sdl ? sdl->systemXboxPads() : nullptr;
}

uint32_t deviceChangeCount() {
    const SdlModule* sdl = sdlModule();
    // A constant 0 reads as "nothing changed". With the module, this call is also what makes the
    // hidraw look happen, so changes there are found only while it is called.
    return sdl ? sdl->deviceChangeCount() : 0;
}

bool mainWindowInForeground() {
    // A window that was never made cannot have the focus, so there is no need to open the module
    // for the answer.
    return sdlModuleOpened() && sdlModule()->mainWindowInForeground();
}

std::optional<int32_t> layoutKeyScan(uint8_t character) {
    const SdlModule* sdl = sdlModule();
    return sdl ? sdl->layoutKeyScan(character) : std::nullopt;
}

// ---- message boxes -----------------------------------------------------------------------------

bool showMessageBox(const std::string& caption, const std::string& text, MessageIcon icon) {
    const SdlModule* sdl = sdlModule();
    // False means the box was not shown; the text is not written anywhere else here.
    return sdl && sdl->showMessageBox(caption, text, icon);
}

bool askOkCancel(const std::string& caption, const std::string& text) {
    const SdlModule* sdl = sdlModule();
    // A question that cannot be shown counts as Cancel, so the caller never takes a missing module
    // for consent.
    return sdl && sdl->askOkCancel(caption, text);
}

}  // namespace tovrank::platform

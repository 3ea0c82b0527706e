// The window, sound and controller back-ends live in a module opened on first use: questions about
// what the module would have made answer "nothing" without opening it, and the first real use opens
// it.
#include "platform/sdl/SdlModule.h"

#include <gtest/gtest.h>

namespace tovrank::platform {
namespace {

TEST(SdlModuleTest, QuestionsBeforeAnyWindowOrSoundLeaveTheModuleClosed) {
    // Whether the module is open is a state of the whole process and nothing here closes it again,
    // so these checks mean something only while no earlier test has used it.
    if (sdlModuleOpened()) GTEST_SKIP() << "an earlier test in this process opened the module";
    EXPECT_TRUE(windowBackendBuilt());
    EXPECT_FALSE(windowExists());
    EXPECT_EQ(messageBoxOwner(), 0u);
    EXPECT_FALSE(isFullscreen());
    // Starting at -1 makes the zeros below prove that `clientSize` writes both values, rather than
    // leaving them alone when there is no window.
    int32_t width = -1, height = -1;
    clientSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(audioFramesPlayed(), 0);
    EXPECT_FALSE(mainWindowInForeground());
    // Taking down what was never made has to work too, and the last check covers these two calls:
    // neither may open the module just to find nothing to close.
    destroyWindow();
    closeAudioDevice();
    EXPECT_FALSE(sdlModuleOpened());
}

TEST(SdlModuleTest, TheFirstUseOpensTheModuleWithEveryFunction) {
    // The module hands out one table of function pointers. A null table ends the test here,
    // because its entries are read right below.
    const SdlModule* sdl = sdlModule();
    ASSERT_NE(sdl, nullptr);
    EXPECT_TRUE(sdlModuleOpened());
    // The casts to one pointer type let a single loop check functions of different signatures. The
    // list is kept by hand: a function added to `SdlModule` is checked only once it is added here
    // as well. A failure names the position counted from 0, so "function 2" is `createWindow`.
    const void* const functions[] = {
        reinterpret_cast<const void*>(sdl->enableHighDpiAwareness),
        reinterpret_cast<const void*>(sdl->queryDisplayArea),
        reinterpret_cast<const void*>(sdl->createWindow),
        reinterpret_cast<const void*>(sdl->windowExists),
        reinterpret_cast<const void*>(sdl->destroyWindow),
        reinterpret_cast<const void*>(sdl->messageBoxOwner),
        reinterpret_cast<const void*>(sdl->clientSize),
        reinterpret_cast<const void*>(sdl->showStageImage),
        reinterpret_cast<const void*>(sdl->repaintStageImage),
        reinterpret_cast<const void*>(sdl->pollWindowEvent),
        reinterpret_cast<const void*>(sdl->setFullscreen),
        reinterpret_cast<const void*>(sdl->isFullscreen),
        reinterpret_cast<const void*>(sdl->captureMouse),
        reinterpret_cast<const void*>(sdl->warpPointer),
        reinterpret_cast<const void*>(sdl->showSystemCursor),
        reinterpret_cast<const void*>(sdl->createCustomCursor),
        reinterpret_cast<const void*>(sdl->showCustomCursor),
        reinterpret_cast<const void*>(sdl->destroyCustomCursor),
        reinterpret_cast<const void*>(sdl->openAudioDevice),
        reinterpret_cast<const void*>(sdl->isAudioBufferDone),
        reinterpret_cast<const void*>(sdl->writeAudioBuffer),
        reinterpret_cast<const void*>(sdl->closeAudioDevice),
        reinterpret_cast<const void*>(sdl->audioFramesPlayed),
        reinterpret_cast<const void*>(sdl->systemHidDevices),
        reinterpret_cast<const void*>(sdl->systemXboxPads),
        reinterpret_cast<const void*>(sdl->deviceChangeCount),
        reinterpret_cast<const void*>(sdl->mainWindowInForeground),
        reinterpret_cast<const void*>(sdl->layoutKeyScan),
        reinterpret_cast<const void*>(sdl->showMessageBox),
        reinterpret_cast<const void*>(sdl->askOkCancel),
    };
    for (size_t i = 0; i < std::size(functions); ++i)
        EXPECT_NE(functions[i], nullptr) << "function " << i;
    // The module's own functions, not the program's forwarders.
    EXPECT_NE(reinterpret_cast<const void*>(sdl->createWindow), reinterpret_cast<const void*>(&createWindow));
    // Opening the module must not make a window by itself; only `createWindow` does that.
    EXPECT_FALSE(windowExists());
}

}  // namespace
}  // namespace tovrank::platform

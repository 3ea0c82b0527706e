// The SDL window backend with a real window (on a display; the real-window test runs it under Xvfb):
// once the window exists, message boxes are owned by it.
#include <SDL.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"
#include "platform/Window.h"

namespace tovrank {
namespace {

constexpr const char* windowTitle = "Tovrank window test";

class WindowSdlTest : public testing::Test {
  protected:
    void SetUp() override {
        platform::WindowSettings settings;
        settings.title = windowTitle;
        if (!platform::windowExists() && !platform::createWindow(settings))
            GTEST_SKIP() << "the system offers no window";
    }
};

TEST_F(WindowSdlTest, MessageBoxesAreOwnedByTheWindow) {
    auto* owner = reinterpret_cast<SDL_Window*>(platform::messageBoxOwner());
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(owner)), windowTitle);
}

}  // namespace
}  // namespace tovrank

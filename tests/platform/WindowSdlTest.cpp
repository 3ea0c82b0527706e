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

// Wheel turns arrive as whole notches, away from the user positive, also when the system flips them.
TEST_F(WindowSdlTest, WheelEventsCarryNotches) {
    platform::WindowEvent event;
    while (platform::pollWindowEvent(event)) {
    }
    struct Case {
        int32_t y;
        uint32_t direction;
        int32_t notches;
    };
    const Case cases[] = {
        {2, SDL_MOUSEWHEEL_NORMAL, 2}, {-1, SDL_MOUSEWHEEL_NORMAL, -1}, {1, SDL_MOUSEWHEEL_FLIPPED, -1}};
    for (const Case& c : cases) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(platform::messageBoxOwner()));
        wheel.wheel.y = c.y;
        wheel.wheel.direction = c.direction;
        ASSERT_EQ(SDL_PushEvent(&wheel), 1);
        bool seen = false;
        while (platform::pollWindowEvent(event)) {
            if (event.kind != platform::WindowEventKind::MouseWheel) continue;
            EXPECT_EQ(event.wheel, c.notches) << c.y;
            seen = true;
        }
        EXPECT_TRUE(seen) << c.y;
    }
}

}  // namespace
}  // namespace tovrank

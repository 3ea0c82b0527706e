// The player window on Windows is not there yet: creating it fails, so start-up reports that no
// window could be made, and every other operation does nothing.
#include "platform/Window.h"

namespace tovrank::platform {

void enableHighDpiAwareness() {}
bool queryDisplayArea(DisplayArea&) {
    return false;
}
bool windowBackendBuilt() { return false; }

bool createWindow(const WindowSettings&) {
    return false;
}
bool windowExists() {
    return false;
}
void clientSize(int32_t& width, int32_t& height) {
    width = height = 0;
}
void showStageImage(const uint32_t*, int32_t, int32_t, const ClientRect&) {}
void repaintStageImage(const ClientRect&) {}
bool pollWindowEvent(WindowEvent&) {
    return false;
}
void setFullscreen(bool) {}
bool isFullscreen() {
    return false;
}
void captureMouse(bool) {}
void warpPointer(int32_t, int32_t) {}
void showSystemCursor(SystemCursor) {}
CursorHandle createCustomCursor(const uint32_t*, int32_t, int32_t, int32_t, int32_t) {
    return 0;
}
void showCustomCursor(CursorHandle) {}
void destroyCustomCursor(CursorHandle) {}

}  // namespace tovrank::platform

// Xbox-type controllers through SDL's game-controller API, in XInput's form; the count of device
// changes (SDL's joystick arrivals and removals, and hidraw nodes coming and going, which nothing
// announces); and whether the window has the input focus.
#include <SDL.h>

#include <algorithm>
#include <array>

#include "platform/GamePads.h"
#include "platform/Platform.h"

namespace tovrank::platform {

namespace {

// Checked in attachNewControllers for the whole vendor, so a Sony product that the list below does
// not name is still passed over.
constexpr uint16_t sonyVendor = 0x054C;
// Sony controllers are read as raw HID devices; SDL must leave them alone or they would count twice.
constexpr const char* sonyControllers =
    "0x054c/0x05c4,0x054c/0x09cc,0x054c/0x0ba0,0x054c/0x0ce6,0x054c/0x0df2";
constexpr uint32_t hidrawLookIntervalMs = 1000;

struct ButtonMask {
    SDL_GameControllerButton button;
    uint16_t mask;
};

// XInput's button mask bits.
constexpr ButtonMask xinputButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
    {SDL_CONTROLLER_BUTTON_START, 0x0010},
    {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
    {SDL_CONTROLLER_BUTTON_GUIDE, 0x0400},
    {SDL_CONTROLLER_BUTTON_A, 0x1000},
    {SDL_CONTROLLER_BUTTON_B, 0x2000},
    {SDL_CONTROLLER_BUTTON_X, 0x4000},
    {SDL_CONTROLLER_BUTTON_Y, 0x8000},
};

// Changes from both sources add to the same count. The first hidraw look only sets the names to
// compare with; lookedBefore keeps it from counting as a change.
struct DeviceChanges {
    uint32_t count = 0;
    std::string hidrawNodes;
    bool lookedBefore = false;
    uint32_t lastLookMs = 0;
};

DeviceChanges& deviceChanges() {
    static DeviceChanges changes;
    return changes;
}

// Runs as SDL adds an event to its queue, so the count does not depend on who takes the event out.
// SDL ignores the result of an event watch.
int countDeviceEvent(void*, SDL_Event* event) {
    if (event->type == SDL_JOYDEVICEADDED || event->type == SDL_JOYDEVICEREMOVED) ++deviceChanges().count;
    return 1;
}

// The names of the hidraw nodes, one string, looked at no more than once a second.
void lookAtHidrawNodes(DeviceChanges& changes) {
    const uint32_t now = tickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100 is
    // 512 ms, so there is no new look yet.
    if (changes.lookedBefore && now - changes.lastLookMs < hidrawLookIntervalMs) return;
    std::vector<std::string> names;
    for (std::string& name : listFolder("/dev"))
        if (name.rfind("hidraw", 0) == 0) names.push_back(std::move(name));
    // A folder listing has no fixed order; unsorted, the same nodes in another order would look
    // like a change.
    std::sort(names.begin(), names.end());
    std::string nodes;
    for (const std::string& name : names)
        nodes += name + ' ';
    // However many nodes differ, one look adds one. A node that goes and returns under the same
    // name between two looks is not noticed.
    if (changes.lookedBefore && nodes != changes.hidrawNodes) ++changes.count;
    changes.hidrawNodes = std::move(nodes);
    changes.lookedBefore = true;
    changes.lastLookMs = now;
}

// The static runs this once and keeps the outcome, so a failed start is not tried again.
bool ensureControllerSubsystem() {
    static const bool ready = [] {
        // The hints must be set before the subsystem starts, because SDL picks its drivers and
        // devices then.
        SDL_SetHint(SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES, sonyControllers);
#ifdef SDL_HINT_JOYSTICK_HIDAPI_PS4
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_PS4, "0");
#endif
#ifdef SDL_HINT_JOYSTICK_HIDAPI_PS5
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_PS5, "0");
#endif
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
        // Added after the start, so events queued while SDL starts up are not counted.
        SDL_AddEventWatch(countDeviceEvent, nullptr);
        return true;
    }();
    return ready;
}

// An open controller keeps its slot until it is detached, so removing one pad does not renumber
// the others.
class SdlXboxPads : public XboxPadSystem {
  public:
    bool read(int32_t slot, XboxPadRaw& state) override {
        SDL_GameController* controller = controllerIn(slot);
        if (!controller) return false;
        // The buttons are or-ed in below, so the state must start from zero. With A and Start held
        // they become 0x1000 | 0x0010 = 0x1010. When there is no controller the caller's state is
        // left as it was.
        state = XboxPadRaw{};
        for (const ButtonMask& button : xinputButtons)
            if (SDL_GameControllerGetButton(controller, button.button)) state.buttons |= button.mask;
        // SDL gives a trigger as an axis from 0 to 32767, while XInput's form has one byte for it.
        state.leftTrigger =
            triggerByte(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        state.rightTrigger =
            triggerByte(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        state.leftX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
        // SDL's vertical axes grow downward and XInput's upward, so only the Y values are
        // converted.
        state.leftY = upwardAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
        state.rightX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
        state.rightY = upwardAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
        return true;
    }

    bool setVibration(int32_t slot, uint16_t left, uint16_t right) override {
        SDL_GameController* controller = controllerIn(slot);
        // SDL stops a rumble after the given time, so a running one asks for the largest value;
        // both motors at zero stop it.
        return controller &&
               SDL_GameControllerRumble(controller, left, right, left || right ? 0xFFFFFFFFu : 0) == 0;
    }

  private:
    // The controller in a slot, dropping one that went away and taking in newly attached ones.
    SDL_GameController* controllerIn(int32_t slot) {
        if (slot < 0 || slot >= int32_t(controllers_.size())) return nullptr;
        // A reference into the array, not a copy: when attachNewControllers fills this slot, the
        // return below sees the new controller.
        SDL_GameController*& controller = controllers_[size_t(slot)];
        if (controller && !SDL_GameControllerGetAttached(controller)) {
            SDL_GameControllerClose(controller);
            controller = nullptr;
        }
        // New pads go to the first empty slot, which need not be this one. With all slots empty
        // and one pad attached, asking for slot 1 opens it in slot 0 and returns null.
        if (!controller) attachNewControllers();
        return controller;
    }

    // Compares instance ids, which stay with a device while it is attached; device indices shift
    // as others come and go.
    bool isOpen(SDL_JoystickID id) const {
        for (SDL_GameController* controller : controllers_)
            if (controller && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == id)
                return true;
        return false;
    }

    void attachNewControllers() {
        const int count = SDL_NumJoysticks();
        for (int index = 0; index < count; ++index) {
            if (!SDL_IsGameController(index) || SDL_JoystickGetDeviceVendor(index) == sonyVendor) continue;
            if (isOpen(SDL_JoystickGetDeviceInstanceID(index))) continue;
            auto free = std::find(controllers_.begin(), controllers_.end(), nullptr);
            // With all four slots taken, further pads wait until one is dropped. If opening fails,
            // the slot stays null and the next search tries again.
            if (free == controllers_.end()) return;
            *free = SDL_GameControllerOpen(index);
        }
    }

    std::array<SDL_GameController*, 4> controllers_{};
};

}  // namespace

XboxPadSystem* systemXboxPads() {
    if (!ensureControllerSubsystem()) return nullptr;
    static SdlXboxPads pads;
    return &pads;
}

// The subsystem is started here too, so that its events are counted. Its result is not needed: the
// hidraw look works without it.
uint32_t deviceChangeCount() {
    ensureControllerSubsystem();
    DeviceChanges& changes = deviceChanges();
    lookAtHidrawNodes(changes);
    return changes.count;
}

bool mainWindowInForeground() {
    SDL_Window* focused = SDL_GetKeyboardFocus();
    // The null check comes first so that a missing focus cannot equal an owner of 0, which stands
    // for no window.
    return focused && reinterpret_cast<uintptr_t>(focused) == messageBoxOwner();
}

}  // namespace tovrank::platform

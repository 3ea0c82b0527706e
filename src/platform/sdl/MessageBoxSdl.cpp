// Message boxes through SDL2 (works without an open window), owned by the player window when it is
// open.
#include <SDL.h>

#include "platform/Platform.h"

namespace tovrank::platform {

namespace {

// The owner travels through Platform.h as an integer; 0 becomes a null pointer, which SDL takes as
// a box without a parent.
SDL_Window* ownerWindow() {
    return reinterpret_cast<SDL_Window*>(messageBoxOwner());
}

}  // namespace

bool showMessageBox(const std::string& caption, const std::string& text, MessageIcon icon) {
    // Any icon other than Warning is shown as information.
    Uint32 flags = icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), ownerWindow()) == 0;
}

bool askOkCancel(const std::string& caption, const std::string& text) {
    enum : int { OkButton = 1, CancelButton = 2 };
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, OkButton, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, CancelButton, "Cancel"},
    };
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = ownerWindow();
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    // Zero is neither button's id, and SDL reports -1 when the box is closed without a button. So
    // only OK gives true; Cancel, closing and a failed box all give false.
    int chosen = 0;
    return SDL_ShowMessageBox(&box, &chosen) == 0 && chosen == OkButton;
}

}  // namespace tovrank::platform

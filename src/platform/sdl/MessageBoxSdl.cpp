// Message boxes through SDL2 (works without an open window).
#include <SDL.h>

#include "platform/Platform.h"

namespace tovrank::platform {

bool showMessageBox(const std::string& caption, const std::string& text, MessageIcon icon) {
    Uint32 flags = icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace tovrank::platform

// The player window through SDL2: an SDL_Renderer with one streaming texture for the stage picture,
// desktop full screen, and key and mouse events turned into the neutral window events.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/Platform.h"
#include "platform/Window.h"

namespace tovrank::platform {

namespace {

// Room the window frame takes around the client; SDL only knows it once a window exists.
constexpr int32_t assumedFrameWidth = 16, assumedFrameHeight = 64;

// One instance of this, reached through sdl(), is the state shared by the functions below. The
// window and the renderer exist together or not at all once createWindow has returned, so a check
// of either one covers both. The texture comes later, with the first picture, and may be null
// while the window is open.
struct SdlWindow {
    bool videoReady = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // Size and filter the current texture was made with; showStageImage compares them with the
    // next picture to decide whether the texture can be kept.
    int32_t textureWidth = 0, textureHeight = 0;
    bool textureSmooth = false;
    SDL_Cursor* arrow = nullptr;
    SDL_Cursor* wait = nullptr;
    // Full screen made by covering the display with a borderless window, and the place to go back to.
    bool coveringDisplay = false;
    // In screen coordinates, and only filled by rememberWindowedPlace, so it means something only
    // after that has run.
    SDL_Rect windowedPlace{};
};

// A function-local static is built on first use, so callers need not care about the initialization
// order of other files.
SdlWindow& sdl() {
    static SdlWindow state;
    return state;
}

// Starts SDL video on first need and remembers success only, so a failed start is tried again by
// the next call. SDL counts subsystem starts; the flag keeps that count at one.
bool ensureVideo() {
    SdlWindow& state = sdl();
    if (!state.videoReady) state.videoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return state.videoReady;
}

// ---- keys ----------------------------------------------------------------------------------------

KeyId keyIdOf(SDL_Keycode key) {
    // SDL key codes for letters are the lower-case characters whatever Shift does, so SDLK_b gives
    // 'A' + 1 = 'B'.
    if (key >= SDLK_a && key <= SDLK_z) return letterKey(char('A' + (key - SDLK_a)));
    if (key >= SDLK_0 && key <= SDLK_9) return digitKey(int(key - SDLK_0));
    // SDL numbers the keypad keys 1 to 9 in a row and puts 0 after 9, so 0 cannot join this range
    // and has its own case below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return keypadDigitKey(int(key - SDLK_KP_1) + 1);
    if (key >= SDLK_F1 && key <= SDLK_F12) return functionKey(int(key - SDLK_F1) + 1);
    switch (key) {
        case SDLK_KP_0:
            return keypadDigitKey(0);
        case SDLK_BACKSPACE:
            return KeyId::Backspace;
        case SDLK_TAB:
            return KeyId::Tab;
        case SDLK_RETURN:
        // The keypad's Enter and the main one become the same key, as do left and right Shift,
        // Control and Alt; only the system keys keep their sides.
        case SDLK_KP_ENTER:
            return KeyId::Enter;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return KeyId::Shift;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return KeyId::Control;
        case SDLK_LALT:
        case SDLK_RALT:
            return KeyId::Alt;
        case SDLK_CAPSLOCK:
            return KeyId::CapsLock;
        case SDLK_ESCAPE:
            return KeyId::Escape;
        case SDLK_SPACE:
            return KeyId::Space;
        case SDLK_PAGEUP:
            return KeyId::PageUp;
        case SDLK_PAGEDOWN:
            return KeyId::PageDown;
        case SDLK_END:
            return KeyId::End;
        case SDLK_HOME:
            return KeyId::Home;
        case SDLK_LEFT:
            return KeyId::Left;
        case SDLK_UP:
            return KeyId::Up;
        case SDLK_RIGHT:
            return KeyId::Right;
        case SDLK_DOWN:
            return KeyId::Down;
        case SDLK_DELETE:
            return KeyId::Delete;
        case SDLK_LGUI:
            return KeyId::LeftSystem;
        case SDLK_RGUI:
            return KeyId::RightSystem;
        case SDLK_APPLICATION:
            return KeyId::Menu;
        case SDLK_KP_PLUS:
            return KeyId::KeypadPlus;
        case SDLK_KP_MINUS:
            return KeyId::KeypadMinus;
        case SDLK_NUMLOCKCLEAR:
            return KeyId::NumLock;
        case SDLK_SCROLLLOCK:
            return KeyId::ScrollLock;
        case SDLK_EQUALS:
            return KeyId::Equals;
        case SDLK_MINUS:
            return KeyId::Minus;
        default:
            return KeyId::Unknown;
    }
}

// Characters that keys type without a text event.
int32_t controlCharacterOf(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 13;
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_TAB:
            return 9;
        case SDLK_ESCAPE:
            return 27;
        default:
            break;
    }
    // Control with a letter gives the ASCII control codes 1 to 26: Ctrl+C is 2 + 1 = 3. The named
    // keys above are matched first, whatever modifiers are held.
    if ((key.mod & KMOD_CTRL) && key.sym >= SDLK_a && key.sym <= SDLK_z) return int32_t(key.sym - SDLK_a) + 1;
    return 0;
}

// Windows-1252 bytes 0x80 … 0x9F and the characters they stand for.
constexpr uint16_t windows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The single-byte character of the first character of a UTF-8 text, or 0.
int32_t singleByteCharacter(const char* text) {
    // Unsigned bytes are needed here: with a signed char, bytes from 0x80 up would be negative and
    // pass the first test.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    uint32_t codePoint = 0;
    if (bytes[0] < 0x80) {
        codePoint = bytes[0];
    } else if ((bytes[0] & 0xE0) == 0xC0 && (bytes[1] & 0xC0) == 0x80) {
        // Two bytes carry 5 + 6 bits: C3 A9 gives 0xC0 | 0x29 = 0xE9. The continuation byte is
        // tested first, so a text that ends early fails at its terminating zero and nothing behind
        // it is read.
        codePoint = (uint32_t(bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F);
    } else if ((bytes[0] & 0xF0) == 0xE0 && (bytes[1] & 0xC0) == 0x80 && (bytes[2] & 0xC0) == 0x80) {
        // Three bytes carry 4 + 6 + 6 bits: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC, which
        // the table search below turns into 0x80.
        codePoint = (uint32_t(bytes[0] & 0x0F) << 12) | (uint32_t(bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F);
    } else {
        // Four-byte sequences end here too; their characters lie beyond 0xFFFF and have no
        // single-byte form.
        return 0;
    }
    // In these two ranges Windows-1252 and Unicode agree, so the code point already is the byte.
    // Only 0x80 to 0x9F needs the table.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return int32_t(codePoint);
    for (int32_t index = 0; index < 32; ++index)
        if (windows1252High[index] != 0 && windows1252High[index] == codePoint) return 0x80 + index;
    return 0;
}

// Keeps the character together with where it came from, because altHeld treats right Alt
// differently when the press produced text.
struct TypedCharacter {
    int32_t character = 0;
    bool fromText = false;  // the key produced text (not only a control character)
};

// The character a key press types: the text event SDL queued right behind it, else a control character.
TypedCharacter typedCharacter(const SDL_Keysym& key) {
    SDL_Event text;
    // Takes the text event out of the queue, so it is not met again by pollWindowEvent. Only the
    // queue is looked at; SDL_PeepEvents does not gather new input itself. An event whose text has
    // no single-byte form still counts as text, with character 0.
    if (SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1)
        return TypedCharacter{singleByteCharacter(text.text.text), true};
    return TypedCharacter{controlCharacterOf(key), false};
}

// Left Alt makes a system key. Right Alt does so only when it types nothing: on many European
// layouts it is AltGr, which types characters such as '@'.
bool altHeld(const SDL_Keysym& key, bool typedText) {
    // Left Alt counts even when the press also typed a character.
    if (key.mod & KMOD_LALT) return true;
    if (!(key.mod & KMOD_RALT)) return false;
    // Of the presses without text, only the two Enter keys count with right Alt: right Alt+Enter
    // is a system key, right Alt+F4 is not.
    return !typedText && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER);
}

// ---- mouse ---------------------------------------------------------------------------------------

// Mouse positions come in window points; the client is measured in drawable pixels.
void pointsToPixels(int32_t& x, int32_t& y) {
    // Both sizes are asked for on each call, since the ratio can change when the window moves to
    // another display.
    SdlWindow& state = sdl();
    int pointWidth = 0, pointHeight = 0, pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSize(state.window, &pointWidth, &pointHeight);
    SDL_GetRendererOutputSize(state.renderer, &pixelWidth, &pixelHeight);
    // With a window 800 points and 1600 pixels wide, x = 100 becomes 100 * 1600 / 800 = 200. The
    // product is formed in 64 bits so that it cannot overflow, and a width of 0 leaves x alone
    // instead of dividing by it.
    if (pointWidth > 0 && pixelWidth != pointWidth) x = int32_t(int64_t(x) * pixelWidth / pointWidth);
    if (pointHeight > 0 && pixelHeight != pointHeight) y = int32_t(int64_t(y) * pixelHeight / pointHeight);
}

// The middle button and any extra ones are not told apart.
MouseButton buttonOf(Uint8 button) {
    if (button == SDL_BUTTON_LEFT) return MouseButton::Left;
    if (button == SDL_BUTTON_RIGHT) return MouseButton::Right;
    return MouseButton::Other;
}

// Returns false for events that have no neutral counterpart. The output is reset first, so fields
// a kind does not use hold their defaults, and a rejected event leaves a blank one behind.
bool translate(const SDL_Event& in, WindowEvent& out) {
    out = WindowEvent{};
    switch (in.type) {
        case SDL_QUIT:
            out.kind = WindowEventKind::CloseRequested;
            return true;
        case SDL_WINDOWEVENT:
            switch (in.window.event) {
                // SDL follows the close of its last window with SDL_QUIT, so one click on the
                // close button can give two close requests.
                case SDL_WINDOWEVENT_CLOSE:
                    out.kind = WindowEventKind::CloseRequested;
                    return true;
                // Sent for size changes by the user and by the program alike. The new size is not
                // passed along; clientSize gives it in pixels.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.kind = WindowEventKind::Resized;
                    return true;
                case SDL_WINDOWEVENT_EXPOSED:
                    out.kind = WindowEventKind::Exposed;
                    return true;
                default:
                    return false;
            }
        case SDL_MOUSEMOTION:
            out.kind = WindowEventKind::MouseMove;
            out.x = in.motion.x, out.y = in.motion.y;
            pointsToPixels(out.x, out.y);
            return true;
        case SDL_MOUSEWHEEL:
            // A purely sideways scroll has no vertical amount and is dropped.
            if (in.wheel.y == 0) return false;
            out.kind = WindowEventKind::MouseWheel;
            // With flipped ("natural") scrolling SDL reports the opposite sign; negating it makes
            // a positive value mean away from the user in both modes.
            out.wheel = in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -in.wheel.y : in.wheel.y;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.kind = in.type == SDL_MOUSEBUTTONDOWN ? WindowEventKind::MouseDown : WindowEventKind::MouseUp;
            out.x = in.button.x, out.y = in.button.y;
            out.button = buttonOf(in.button.button);
            pointsToPixels(out.x, out.y);
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = in.type == SDL_KEYDOWN ? WindowEventKind::KeyDown : WindowEventKind::KeyUp;
            out.key = keyIdOf(in.key.keysym.sym);
            if (in.type == SDL_KEYDOWN) {
                // Must happen while this key press is being translated: the text event belonging
                // to it is next in line, and a later poll would take it away as an event of its
                // own.
                const TypedCharacter typed = typedCharacter(in.key.keysym);
                out.character = typed.character;
                out.altHeld = altHeld(in.key.keysym, typed.fromText);
            } else {
                // Releasing a key types nothing, so the queue is left alone here; a text event
                // waiting in it belongs to a key press.
                out.altHeld = altHeld(in.key.keysym, false);
            }
            return true;
        // A text event that no key press has claimed is dropped here too, so characters reach the
        // caller only as part of a key press.
        default:
            return false;
    }
}

// Copies 32-bit ARGB pixels, rows packed without gaps, into a new surface the caller must free.
// Returns null when SDL cannot make it.
SDL_Surface* surfaceOf(const uint32_t* pixels, int32_t width, int32_t height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    // Row by row, because the surface's pitch in bytes may be larger than width * 4.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch),
                    pixels + size_t(y) * size_t(width), size_t(width) * 4);
    return surface;
}

// Shows the texture as it is, scaled to the target rectangle. Both showStageImage and
// repaintStageImage end here.
void drawTexture(const Rect& target) {
    SdlWindow& state = sdl();
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    // SDL does not promise the old contents of the back buffer after a present, so each frame
    // starts black. This also paints the bars around a target smaller than the window.
    SDL_RenderClear(state.renderer);
    if (state.texture) {
        const SDL_Rect destination{target.left, target.top, target.width(), target.height()};
        SDL_RenderCopy(state.renderer, state.texture, nullptr, &destination);
    }
    SDL_RenderPresent(state.renderer);
}

// Whether the window's size on the X server is the size SDL draws for. SDL takes a full-screen
// request as granted; without a window manager, or with one that refuses, the window stays as it was.
// Other video systems report their real size to SDL: taken as agreeing.
bool windowHasTheSizeSdlAssumes() {
    SdlWindow& state = sdl();
    SDL_SysWMinfo info;
    // SDL fills the structure only if it holds the version the program was built with, so this has
    // to come before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(state.window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return true;
    int width = 0, height = 0;
    SDL_GetWindowSize(state.window, &width, &height);
    return attributes.width == width && attributes.height == height;
}

// Has to run while the window is still windowed; afterwards SDL would report the full-screen place
// and size.
void rememberWindowedPlace() {
    SdlWindow& state = sdl();
    SDL_GetWindowPosition(state.window, &state.windowedPlace.x, &state.windowedPlace.y);
    SDL_GetWindowSize(state.window, &state.windowedPlace.w, &state.windowedPlace.h);
}

// Borderless over the whole display, from the windowed place remembered before.
void coverDisplay() {
    SdlWindow& state = sdl();
    SDL_Rect display{};
    // If the display is unknown, the window stays as it is and the flag stays false, so
    // isFullscreen keeps telling the truth.
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(state.window), &display) != 0) return;
    state.coveringDisplay = true;
    SDL_SetWindowBordered(state.window, SDL_FALSE);
    SDL_SetWindowPosition(state.window, display.x, display.y);
    SDL_SetWindowSize(state.window, display.w, display.h);
    SDL_RaiseWindow(state.window);
}

// Undoes coverDisplay with the place rememberWindowedPlace stored. SDL_SetWindowFullscreen would
// not help here, as SDL does not count the covering window as full screen.
void uncoverDisplay() {
    SdlWindow& state = sdl();
    state.coveringDisplay = false;
    SDL_SetWindowBordered(state.window, SDL_TRUE);
    SDL_SetWindowSize(state.window, state.windowedPlace.w, state.windowedPlace.h);
    SDL_SetWindowPosition(state.window, state.windowedPlace.x, state.windowedPlace.y);
}

}  // namespace

// SDL reads this hint when video starts, so this must be called before anything that reaches
// ensureVideo. With SDL headers that lack the hint it does nothing.
void enableHighDpiAwareness() {
#ifdef SDL_HINT_WINDOWS_DPI_AWARENESS
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
}

bool queryDisplayArea(DisplayArea& area) {
    if (!ensureVideo()) return false;
    SDL_Rect bounds;
    // The usable bounds of the first display leave out task bars and docks. On failure the
    // caller's area is not touched.
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return false;
    area = DisplayArea{{bounds.w, bounds.h}, {assumedFrameWidth, assumedFrameHeight}};
    return true;
}

bool windowBackendBuilt() {
    return true;
}

bool createWindow(const WindowSettings& settings) {
    SdlWindow& state = sdl();
    // An open window is kept as it is, and the new settings are ignored.
    if (state.window) return true;
    if (!ensureVideo()) return false;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    state.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    settings.clientWidth, settings.clientHeight, flags);
    if (!state.window) return false;
    // No vertical sync: presenting must not hold up the main loop's millisecond pacing.
    state.renderer = SDL_CreateRenderer(state.window, -1, SDL_RENDERER_ACCELERATED);
    // The software renderer is the fallback for machines or sessions without usable acceleration.
    if (!state.renderer) state.renderer = SDL_CreateRenderer(state.window, -1, SDL_RENDERER_SOFTWARE);
    if (!state.renderer) {
        // Without a renderer the window is of no use; clearing the pointer makes windowExists
        // false and lets a later call start afresh.
        SDL_DestroyWindow(state.window);
        state.window = nullptr;
        return false;
    }
    SDL_SetWindowMinimumSize(state.window, settings.minimumClientWidth, settings.minimumClientHeight);
    if (!settings.icon.pixels.empty()) {
        if (SDL_Surface* icon =
                surfaceOf(settings.icon.pixels.data(), settings.icon.width, settings.icon.height)) {
            SDL_SetWindowIcon(state.window, icon);
            // SDL keeps its own copy of the icon, so the surface can go at once.
            SDL_FreeSurface(icon);
        }
    }
    state.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    state.wait = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    // SDL sends text events only while text input is on, and typedCharacter gets its printable
    // characters from them.
    SDL_StartTextInput();
    // There is no texture yet, so this only paints the new window black; the empty rectangle is
    // not used.
    drawTexture(Rect{});
    return true;
}

bool windowExists() {
    return sdl().window != nullptr;
}

void destroyWindow() {
    SdlWindow& state = sdl();
    if (!state.window) return;
    SDL_StopTextInput();
    if (state.texture) SDL_DestroyTexture(state.texture);
    // The texture belongs to the renderer and the renderer to the window, so they are destroyed in
    // that order.
    SDL_DestroyRenderer(state.renderer);
    SDL_DestroyWindow(state.window);
    if (state.arrow) SDL_FreeCursor(state.arrow);
    if (state.wait) SDL_FreeCursor(state.wait);
    state = SdlWindow{};
    // The reset above clears this flag too, but the video subsystem is still running; without this
    // line the next ensureVideo would start it a second time.
    state.videoReady = true;
    // Events of the closed window (its close request above all) do not reach the next one.
    SDL_PumpEvents();
    // The pump has moved the events the system still held into SDL's queue, so this clears those
    // as well. It drops events of every type, not only window events.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// The value is an SDL_Window pointer, not a native window handle, and 0 without a window.
uintptr_t messageBoxOwner() {
    return reinterpret_cast<uintptr_t>(sdl().window);
}

void clientSize(int32_t& width, int32_t& height) {
    // Without a window the result is 0 by 0. Otherwise it is in drawable pixels, the unit mouse
    // events are converted to, not in window points.
    width = height = 0;
    SdlWindow& state = sdl();
    if (!state.renderer) return;
    int pixelWidth = 0, pixelHeight = 0;
    SDL_GetRendererOutputSize(state.renderer, &pixelWidth, &pixelHeight);
    width = pixelWidth, height = pixelHeight;
}

void showStageImage(ConstImageView picture, const Rect& target) {
    SdlWindow& state = sdl();
    const int32_t width = picture.width, height = picture.height;
    if (!state.renderer || picture.empty()) return;
    // The filter is fixed when a texture is made, so a change of filter makes a new texture.
    const bool smooth = target.width() < width;
    // Only the target's width decides the filter: a picture 800 wide is smoothed at 640 and keeps
    // hard pixels at 800 or 1600. Crossing that border rebuilds the texture even though the
    // picture's size is the same.
    if (!state.texture || state.textureWidth != width || state.textureHeight != height ||
        state.textureSmooth != smooth) {
        if (state.texture) SDL_DestroyTexture(state.texture);
        // SDL takes the hint over when the texture is created, so it must be set before the next
        // call.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, smooth ? "linear" : "nearest");
        state.texture = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
        state.textureWidth = state.texture ? width : 0;
        state.textureHeight = state.texture ? height : 0;
        state.textureSmooth = smooth;
        // Nothing is drawn this time; the null texture makes the next call try again.
        if (!state.texture) return;
        // The picture replaces what is below it, whatever its alpha bytes hold.
        SDL_SetTextureBlendMode(state.texture, SDL_BLENDMODE_NONE);
    }
    // The stride counts pixels and SDL wants bytes, four for each pixel.
    SDL_UpdateTexture(state.texture, nullptr, picture.pixels, picture.stride * 4);
    drawTexture(target);
}

// Draws the last uploaded picture again without needing its pixels, and keeps the filter chosen
// then, even if the target now has another size.
void repaintStageImage(const Rect& target) {
    if (sdl().renderer) drawTexture(target);
}

bool pollWindowEvent(WindowEvent& event) {
    if (!sdl().window) return false;
    SDL_Event sdlEvent;
    // Skips over events without a neutral counterpart, so false means the queue has run empty and
    // not that one event was of no interest.
    while (SDL_PollEvent(&sdlEvent))
        if (translate(sdlEvent, event)) return true;
    return false;
}

void setFullscreen(bool fullscreen) {
    SdlWindow& state = sdl();
    // The early return also protects the remembered place: asking for full screen twice would
    // otherwise store the display's size as the windowed one.
    if (!state.window || fullscreen == isFullscreen()) return;
    if (!fullscreen) {
        // Leave by the way full screen was entered: either our own borderless window or SDL's
        // mode.
        if (state.coveringDisplay)
            uncoverDisplay();
        else
            SDL_SetWindowFullscreen(state.window, 0);
        return;
    }
    rememberWindowedPlace();
    SDL_SetWindowFullscreen(state.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (windowHasTheSizeSdlAssumes()) return;
    // No window manager made the window full screen (there is none, or it refused), yet SDL now draws
    // for the display's size into the smaller window. Back to the size the window really has, then
    // cover the display with a borderless window: without a manager that is granted at once, a
    // manager may grant what it likes, and the stage follows whatever size results.
    SDL_SetWindowFullscreen(state.window, 0);
    // Uses the place remembered above, before the first attempt, for the way back.
    coverDisplay();
}

// True for both ways of filling the display. SDL's desktop flag is made of the plain full-screen
// bit and one more, so the whole mask is compared and not just tested for being nonzero.
bool isFullscreen() {
    const SdlWindow& state = sdl();
    return state.window &&
           (state.coveringDisplay || (SDL_GetWindowFlags(state.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                                         SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// While captured, mouse events keep coming when the pointer leaves the window, so a drag can be
// followed to its end.
void captureMouse(bool capture) {
    if (sdl().window) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void warpPointer(int32_t x, int32_t y) {
    SdlWindow& state = sdl();
    if (!state.window) return;
    // Back from drawable pixels to window points.
    int pointWidth = 0, pointHeight = 0, pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSize(state.window, &pointWidth, &pointHeight);
    SDL_GetRendererOutputSize(state.renderer, &pixelWidth, &pixelHeight);
    // The reverse of pointsToPixels: with 1600 pixels on 800 points, x = 200 becomes 100.
    if (pixelWidth > 0) x = int32_t(int64_t(x) * pointWidth / pixelWidth);
    if (pixelHeight > 0) y = int32_t(int64_t(y) * pointHeight / pixelHeight);
    SDL_WarpMouseInWindow(state.window, x, y);
}

void showSystemCursor(SystemCursor cursor) {
    SdlWindow& state = sdl();
    if (cursor == SystemCursor::Hidden) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor* shown = cursor == SystemCursor::Wait ? state.wait : state.arrow;
    // If SDL could not make the cursor, the present shape stays but is still made visible.
    if (shown) SDL_SetCursor(shown);
    SDL_ShowCursor(SDL_ENABLE);
}

// The pixels are copied, so the caller may release them after the call. The handle is the SDL
// cursor's pointer, or 0 on failure, and stays the caller's until destroyCustomCursor;
// destroyWindow does not free it.
CursorHandle createCustomCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                                int32_t hotY) {
    if (!sdl().window || !pixels || width <= 0 || height <= 0) return 0;
    SDL_Surface* surface = surfaceOf(pixels, width, height);
    if (!surface) return 0;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    return reinterpret_cast<CursorHandle>(cursor);
}

void showCustomCursor(CursorHandle cursor) {
    if (!cursor) return;
    // Visibility is separate from shape in SDL, so the cursor must also be switched on in case it
    // was hidden before.
    SDL_SetCursor(reinterpret_cast<SDL_Cursor*>(cursor));
    SDL_ShowCursor(SDL_ENABLE);
}

void destroyCustomCursor(CursorHandle cursor) {
    if (cursor) SDL_FreeCursor(reinterpret_cast<SDL_Cursor*>(cursor));
}

}  // namespace tovrank::platform

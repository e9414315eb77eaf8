/*
 * Wraps one SDL window made for OpenGL. Create checks the size, takes a reference on SDL's video
 * subsystem and builds the window's flags and position from the placement. For DisplayMode it also
 * switches the display to an exact mode before handing the window out. Each Window owns its SDL
 * handle: the destructor destroys it and gives back the video reference Create took, and each
 * failure path in Create after SDL_InitSubSystem succeeds gives that reference back too. The other
 * methods read or change the SDL window through the stored handle.
 */
#include "platform/Window.h"

#include <SDL.h>

namespace quor::platform {
namespace {

// The handle is kept as void* in the class, so every method casts it back to the SDL type through
// this helper.
SDL_Window* Sdl(void* handle) {
    return static_cast<SDL_Window*>(handle);
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowParameters& parameters, std::string* error) {
    // Writes the message only when the caller passed somewhere to put it, then yields null for
    // Create to return.
    auto fail = [error](const std::string& message) {
        if (error != nullptr) {
            *error = message;
        }
        return nullptr;
    };
    // Refused before the video subsystem is started, so there is no reference to give back on this
    // path.
    if (parameters.width <= 0 || parameters.height <= 0) {
        return fail("Window size must be positive");
    }
    // SDL counts subsystem users, so each window holds one reference.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail(std::string("Cannot start the video system: ") + SDL_GetError());
    }

    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= parameters.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    switch (parameters.placement) {
        case WindowPlacement::Borderless:
            flags |= SDL_WINDOW_BORDERLESS;
            x = parameters.x;
            y = parameters.y;
            break;
        case WindowPlacement::Centred:
            break;
        case WindowPlacement::Framed:
            x = parameters.x;
            y = parameters.y;
            break;
        case WindowPlacement::DisplayMode:
            flags |= SDL_WINDOW_BORDERLESS;
            break;
    }

    SDL_Window* window = SDL_CreateWindow(parameters.title.c_str(), x, y, parameters.width,
                                          parameters.height, flags);
    if (window == nullptr) {
        // Copied before SDL_QuitSubSystem runs, so the message names the window-creation failure.
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("Cannot create the window: " + reason);
    }

    if (parameters.placement == WindowPlacement::DisplayMode) {
        SDL_DisplayMode mode = {};
        mode.format = SDL_PIXELFORMAT_ARGB8888;
        mode.w = parameters.width;
        mode.h = parameters.height;
        SDL_DisplayMode closest = {};
        const int display = SDL_GetWindowDisplayIndex(window);
        // Only an exact width and height at 24 or more bits per pixel is accepted: asking for 1024
        // x 768 and getting 1280 x 720 as the closest mode counts as not found. A negative display
        // index falls back to display 0.
        const bool found = SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &mode, &closest) &&
                           closest.w == mode.w && closest.h == mode.h &&
                           SDL_BITSPERPIXEL(closest.format) >= 24;
        // Any failure from the match, the mode set or the fullscreen switch destroys the window
        // and drops the video reference, so a failed Create leaves nothing behind.
        if (!found || SDL_SetWindowDisplayMode(window, &closest) != 0 ||
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) {
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return fail("The display cannot be switched to " + std::to_string(parameters.width) +
                        " x " + std::to_string(parameters.height) + " at 32 bits per pixel");
        }
    }
    return std::unique_ptr<Window>(new Window(window));
}

// The identifier is read once here and getId returns it unchanged for the window's life.
Window::Window(void* handle) : handle(handle), id(SDL_GetWindowID(Sdl(handle))) {}

Window::~Window() {
    SDL_DestroyWindow(Sdl(handle));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::getWidth() const {
    int width = 0;
    SDL_GetWindowSize(Sdl(handle), &width, nullptr);
    return width;
}

int Window::getHeight() const {
    int height = 0;
    SDL_GetWindowSize(Sdl(handle), nullptr, &height);
    return height;
}

void Window::Show() {
    SDL_ShowWindow(Sdl(handle));
}

void Window::Hide() {
    SDL_HideWindow(Sdl(handle));
}

bool Window::isVisible() const {
    // Visibility is read from SDL's own flags each time, not tracked by Show and Hide.
    return (SDL_GetWindowFlags(Sdl(handle)) & SDL_WINDOW_SHOWN) != 0;
}

void Window::setBordered(bool bordered) {
    SDL_SetWindowBordered(Sdl(handle), bordered ? SDL_TRUE : SDL_FALSE);
}

}  // namespace quor::platform

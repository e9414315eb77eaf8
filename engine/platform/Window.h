// The program's window. It can sit borderless at a position, centred, or
// take the whole display after a real display-mode change. Windows are made
// for OpenGL; the render layer finds one by its 32-bit identifier.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Api.h"

namespace quor::platform {

enum class WindowPlacement {
    // Borderless, with its top-left corner at (x, y).
    Borderless,
    // With a frame, centred on the display.
    Centred,
    // With a frame, its top-left corner at (x, y).
    Framed,
    // Switches the display to width x height at 32 bits per pixel and covers
    // it. The switch can fail; Create then reports it.
    DisplayMode,
};

struct WindowParameters {
    std::string title;
    WindowPlacement placement = WindowPlacement::Centred;
    int x = 0;
    int y = 0;
    int width = 1024;
    int height = 768;
    // Hidden windows still render (the tests use them).
    bool visible = true;
};

class QUOR_API Window {
public:
    // Null, with a message in *error when given, if the video system or the
    // window (or the display-mode change) cannot be had.
    static std::unique_ptr<Window> Create(const WindowParameters& parameters, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The identifier the engine device is given to find this window.
    std::uint32_t getId() const { return id; }
    int getWidth() const;
    int getHeight() const;
    void Show();
    void Hide();
    bool isVisible() const;
    // A frame and title bar, or none (a borderless window).
    void setBordered(bool bordered);

private:
    explicit Window(void* handle);
    void* handle;  // the SDL window
    std::uint32_t id = 0;
};

}  // namespace quor::platform

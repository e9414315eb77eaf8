// An OpenGL 3.3 core context on a window of the platform layer, found by
// the window's identifier. The render layer draws through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Api.h"

namespace quor::platform {

class QUOR_API GLContext {
public:
    // Null, with the reason in *error when given, if no window has that
    // identifier, the window was not made for OpenGL, or the context cannot
    // be created. The new context is current.
    static std::unique_ptr<GLContext> Create(std::uint32_t windowId, std::string* error);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    void MakeCurrent();
    // Shows what was drawn into the window's own framebuffer.
    void SwapBuffers();
    // The window's framebuffer size in pixels.
    void getDrawableSize(int* width, int* height) const;

private:
    GLContext(void* window, void* context);
    void* window;
    void* context;
};

}  // namespace quor::platform

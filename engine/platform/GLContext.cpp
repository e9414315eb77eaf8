/*
 * Creates and owns an OpenGL 3.3 core context on an existing SDL window looked up by its
 * identifier, refusing when video is down, the window is unknown or it lacks the OpenGL flag. Each
 * live context holds one reference on SDL's video subsystem, taken in Create and released in the
 * destructor, and MakeCurrent, SwapBuffers and getDrawableSize all act on the stored window.
 */
#include "platform/GLContext.h"

#include <SDL.h>

namespace quor::platform {

std::unique_ptr<GLContext> GLContext::Create(std::uint32_t windowId, std::string* error) {
    auto fail = [error](const std::string& message) {
        if (error != nullptr) {
            *error = message;
        }
        return nullptr;
    };
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return fail("No window exists: the video system is not running");
    }
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (window == nullptr) {
        return fail("No window has the identifier " + std::to_string(windowId));
    }
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        return fail("The window was not made for OpenGL");
    }
    // These attributes must be set before SDL_GL_CreateContext, which reads them; debug builds
    // also request a debug context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
#ifndef NDEBUG
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        return fail(std::string("Cannot create an OpenGL 3.3 core context: ") + SDL_GetError());
    }
    // Frames are shown as fast as they are drawn.
    SDL_GL_SetSwapInterval(0);
    // The context keeps the video system alive as long as it lives.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    return std::unique_ptr<GLContext>(new GLContext(window, context));
}

// Both handles are kept untyped so the header needs no SDL include; every method casts them back.
GLContext::GLContext(void* window, void* context) : window(window), context(context) {}

GLContext::~GLContext() {
    // The context is deleted before the video reference is dropped, while the window system it was
    // made on is still up.
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GLContext::MakeCurrent() {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), static_cast<SDL_GLContext>(context));
}

void GLContext::SwapBuffers() {
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window));
}

void GLContext::getDrawableSize(int* width, int* height) const {
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window), width, height);
}

}  // namespace quor::platform

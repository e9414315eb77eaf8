// SDL's performance counter needs no SDL_Init, so the timer works before the
// window exists.
#include "platform/Clock.h"

#include <SDL.h>

namespace quor::platform {

std::uint64_t ReadPerformanceCounter() {
    return SDL_GetPerformanceCounter();
}

std::uint64_t PerformanceFrequency() {
    return SDL_GetPerformanceFrequency();
}

}  // namespace quor::platform

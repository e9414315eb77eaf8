// Inside the platform layer: SDL has one event queue, and both the window
// message pump and the input devices feed on it. Whoever drains the queue
// first hands every event on, so neither loses the other's events.
#pragma once

#include <cstdint>

namespace quor::platform::detail {

// Takes every pending event off SDL's queue: window events become messages
// in the pump's queue, and every event is offered to the input devices.
void TakePendingEvents();

// Offers one event (an SDL_Event*) to the input devices, which keep the
// keyboard, mouse and controller events until the input system reads them.
void RouteInputEvent(const void* sdlEvent);

// Offers one event to text entry (TextInput.h), which keeps key events and
// typed text while it collects.
void RouteTextInput(const void* sdlEvent);

// The virtual-key code of an SDL key code (an SDL_Keycode); 0 for keys
// without one.
std::uint32_t VirtualKeyOf(std::int32_t sdlKeycode);

}  // namespace quor::platform::detail

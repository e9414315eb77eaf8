// Inside the platform layer: SDL has one event queue, and both the window
// message pump and the input devices feed on it. Whoever drains the queue
// first hands every event on, so neither loses the other's events.
#pragma once

namespace quor::platform::detail {

// Takes every pending event off SDL's queue: window events become messages
// in the pump's queue, and every event is offered to the input devices.
void TakePendingEvents();

// Offers one event (an SDL_Event*) to the input devices, which keep the
// keyboard, mouse and controller events until the input system reads them.
void RouteInputEvent(const void* sdlEvent);

}  // namespace quor::platform::detail

// What text entry collects from SDL's queue between two reads.
#include "platform/TextInput.h"

#include <SDL.h>

#include <cstring>
#include <utility>

#include "platform/EventRouting.h"

namespace quor::platform {
namespace {

// Shared collecting state: readers counts nested StartTextInput calls, and events holds what
// arrived since the last read or the last Stop.
struct Collected {
    int readers = 0;
    // Whether StartTextInput turned the platform's text input on, so that
    // the last Stop turns it off again.
    bool startedPlatformInput = false;
    std::vector<KeyEvent> events;
};

// Function-local static, built on first use and shared by every function in this file.
Collected& TheCollected() {
    static Collected collected;
    return collected;
}

}  // namespace

void StartTextInput() {
    Collected& collected = TheCollected();
    // readers++ runs on every call because it is the first operand. Only the first reader may turn
    // platform input on, and only when video is initialised and input is off; otherwise
    // startedPlatformInput stays false and Stop leaves input alone.
    if (collected.readers++ == 0 && SDL_WasInit(SDL_INIT_VIDEO) != 0 &&
        SDL_IsTextInputActive() == SDL_FALSE) {
        SDL_StartTextInput();
        collected.startedPlatformInput = true;
    }
}

void StopTextInput() {
    Collected& collected = TheCollected();
    // An unmatched Stop is ignored, so the count never goes below zero.
    if (collected.readers == 0) {
        return;
    }
    if (--collected.readers == 0) {
        if (collected.startedPlatformInput && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
            SDL_StopTextInput();
        }
        collected.startedPlatformInput = false;
        // The last Stop drops kept events, so a later Start begins with nothing left over.
        collected.events.clear();
    }
}

bool IsCollectingTextInput() {
    return TheCollected().readers > 0;
}

void ReadTextInput(std::vector<KeyEvent>* events) {
    // Pending events are taken off SDL's queue first, so ones not yet taken still land in the kept
    // list before it is handed out.
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        detail::TakePendingEvents();
    }
    Collected& collected = TheCollected();
    if (events != nullptr) {
        // The swap hands the kept events to the caller and brings the caller's old contents back
        // here; the clear below discards them. With null, the kept events are simply dropped.
        events->swap(collected.events);
    }
    collected.events.clear();
}

namespace detail {

void RouteTextInput(const void* sdlEvent) {
    Collected& collected = TheCollected();
    if (collected.readers == 0) {
        return;
    }
    const auto& event = *static_cast<const SDL_Event*>(sdlEvent);
    // At kMaxKeyEvents (256) kept events, later ones are lost until the next read empties the
    // list.
    if (collected.events.size() >= kMaxKeyEvents) {
        return;
    }
    KeyEvent kept;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            kept.virtualKey = VirtualKeyOf(event.key.keysym.sym);
            kept.down = event.type == SDL_KEYDOWN;
            kept.repeat = event.key.repeat != 0;
            // Keys without a virtual-key code are skipped, which keeps 0 meaning typed text.
            if (kept.virtualKey != 0) {
                collected.events.push_back(std::move(kept));
            }
            break;
        case SDL_TEXTINPUT:
            // strnlen is bounded by the array size, so text filling the whole array without a
            // terminator is not read past.
            kept.text.assign(event.text.text, strnlen(event.text.text, sizeof(event.text.text)));
            if (!kept.text.empty()) {
                collected.events.push_back(std::move(kept));
            }
            break;
        default:
            break;
    }
}

}  // namespace detail

}  // namespace quor::platform

// Key events and typed text for text entry. While collecting, every key
// press and release (by virtual-key code) and every piece of typed text
// that leaves SDL's queue is kept, whoever takes it off the queue, until
// the reader takes it: none is lost between two reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Api.h"

namespace quor::platform {

// A key press or release, or a piece of typed text, in the order they came.
struct KeyEvent {
    // platform/Messages.h VirtualKey codes; 0 for typed text.
    std::uint32_t virtualKey = 0;
    bool down = false;
    // A press the system repeats while the key is held.
    bool repeat = false;
    // UTF-8 text typed (whole characters); empty for keys.
    std::string text;
};

// Events kept between two reads; later ones are dropped until the read.
constexpr std::size_t kMaxKeyEvents = 256;

// Starts collecting (and the platform's text input). Calls nest: each
// Start needs a Stop; the last Stop ends collecting and drops what is kept.
QUOR_API void StartTextInput();
QUOR_API void StopTextInput();
QUOR_API bool IsCollectingTextInput();

// Takes SDL's pending events, then moves the events kept since the last
// read into *events (oldest first), replacing its contents. Null drops them.
QUOR_API void ReadTextInput(std::vector<KeyEvent>* events);

}  // namespace quor::platform

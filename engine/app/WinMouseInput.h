// The mouse part of the GUI input state that window procedures write: the
// newly reported pointer position and, per button, the transitions. The
// GUI's input update reads it once per frame, turns a release into a
// one-frame click and clears the release markers; only window procedures
// set the up flags and the markers. The GUI's input state
// (gui/GUIInputState.h) reads this record; the shell knows nothing of it.
#pragma once

#include <cstdint>

#include "Api.h"

struct WinMouseButton {
    bool down = false;
    bool up = false;
    // Set by a release; cleared by the GUI's input update.
    bool released = false;
};

struct WinMouseInput {
    // Window pixels, sign-extended from the message's 16-bit values.
    std::int32_t reportedX = 0;
    std::int32_t reportedY = 0;
    WinMouseButton left;
    WinMouseButton middle;
    WinMouseButton right;
};

// The one record for the program.
QUOR_API WinMouseInput& GetWinMouseInput();

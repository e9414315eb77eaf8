// The input system: keyboard, mouse and one game controller, read once per
// frame and dispatched to the handlers bound in the current input set.
#pragma once

#include <cstdint>

#include "Api.h"

// The mouse position in window pixels, as two 16-bit values.
struct POINTS {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

class QUOR_API CInputSystem {
public:
    static CInputSystem* GetInstance();

    // The position the window's procedure last recorded; the input system
    // does not update it itself.
    void SetMouseScreenCoord(POINTS coord) { mouseScreenCoord = coord; }
    POINTS GetMouseSceenCoord() const { return mouseScreenCoord; }

private:
    POINTS mouseScreenCoord;
};

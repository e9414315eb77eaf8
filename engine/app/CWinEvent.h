// A window notification handler: the application derives from it and
// installs handlers in the slots of its window control.
#pragma once

#include <cstdint>

#include "Api.h"

class QUOR_API CWinEvent {
public:
    virtual ~CWinEvent() = default;

    // Called with the two parameters of the message that raised the event.
    virtual std::int32_t OnEvent(std::uint32_t wordParam, std::int32_t longParam) = 0;
};

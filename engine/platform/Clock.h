// The high-resolution counter that the frame timer reads.
#pragma once

#include <cstdint>

#include "Api.h"

namespace quor::platform {

// Ticks of the system's monotonic high-resolution counter.
QUOR_API std::uint64_t ReadPerformanceCounter();

// Ticks of that counter per second.
QUOR_API std::uint64_t PerformanceFrequency();

}  // namespace quor::platform

// The frame timer: frame time, running time, frames per second and a frame
// time smoothed over the latest 20 frames. The engine device updates it once
// at the start of every frame.
#pragma once

#include <cstdint>

#include "Api.h"

namespace quor {

class QUOR_API Timer {
public:
    // Reads a monotonic tick counter; tests hand in a clock of their own.
    using CounterReader = std::uint64_t (*)();

    static constexpr int kHistorySize = 20;

    // Seconds between the two latest updates; 0 after Start.
    float deltaTime = 0.0f;
    // Seconds since Start, as of the latest update.
    float time = 0.0f;
    // `time` at the latest frames-per-second computation.
    float fpsTime = 0.0f;
    // Frames per second over the latest measuring interval (refreshed about
    // twice a second).
    float fps = 0.0f;
    // Updates since the latest frames-per-second computation.
    std::int32_t frameCount = 0;
    // Mean of the latest 20 deltaTime values; frames before the first update
    // count as 0.
    float smoothDeltaTime = 0.0f;
    // Counter ticks per second.
    std::int64_t frequency = 0;

    // Starts on the system's high-resolution counter.
    void Start();
    // Starts on the given counter, which ticks `ticksPerSecond` times a second.
    void Start(CounterReader counter, std::int64_t ticksPerSecond);

    // Advances to the counter's current value. Does nothing before Start.
    void Update();
    // Updates since the timer was made, never reset: tells one frame from the
    // next, for work done once a frame however often it is asked for.
    std::uint64_t getUpdateCount() const { return updateCount; }

private:
    CounterReader readCounter = nullptr;
    // Frame times come from exact 64-bit tick differences: seconds since boot
    // held in a float would quantise them to a quarter second after a few
    // weeks of uptime.
    std::uint64_t startTicks = 0;
    std::uint64_t lastTicks = 0;
    // Latest frame times, oldest first.
    float history[kHistorySize] = {};
    std::uint64_t updateCount = 0;
};

}  // namespace quor

/*
 * Derives frame time and running time from 64-bit tick differences on the counter chosen at Start.
 * Each Update then refreshes the frames-per-second figure about twice a second and keeps a
 * 20-frame moving average.
 */
#include "core/Timer.h"

#include "platform/Clock.h"

namespace quor {

void Timer::Start() {
    Start(&platform::ReadPerformanceCounter,
          static_cast<std::int64_t>(platform::PerformanceFrequency()));
}

void Timer::Start(CounterReader counter, std::int64_t ticksPerSecond) {
    readCounter = counter;
    frequency = ticksPerSecond;
    startTicks = lastTicks = counter();
    time = 0.0f;
    frameCount = 0;
    deltaTime = 0.0f;
}

void Timer::Update() {
    // Before Start, or with a zero or negative rate, nothing moves; this also keeps the divisions
    // below off zero.
    if (readCounter == nullptr || frequency <= 0) {
        return;
    }
    const std::uint64_t now = readCounter();
    // A counter that steps back (it should not) counts as no time passing.
    const std::uint64_t elapsed = now > lastTicks ? now - lastTicks : 0;
    if (now > lastTicks) {
        lastTicks = now;
    }
    const double ticksPerSecond = static_cast<double>(frequency);

    frameCount += 1;
    updateCount += 1;
    deltaTime = static_cast<float>(static_cast<double>(elapsed) / ticksPerSecond);
    time = static_cast<float>(static_cast<double>(lastTicks - startTicks) / ticksPerSecond);

    // E.g. 31 updates over 0.52 s gives about 59.6.
    if (time - fpsTime > 0.5f) {
        fps = static_cast<float>(frameCount) / (time - fpsTime);
        frameCount = 0;
        fpsTime = time;
    }

    float sum = 0.0f;
    for (int i = 0; i + 1 < kHistorySize; ++i) {
        history[i] = history[i + 1];
        sum += history[i];
    }
    history[kHistorySize - 1] = deltaTime;
    sum += deltaTime;
    // Until 20 updates have run, the unfilled slots count as 0: a single 0.016 s frame gives
    // 0.0008.
    smoothDeltaTime = sum / static_cast<float>(kHistorySize);
}

}  // namespace quor

/*
 * Runs the echo units a system owns. A unit is linked to at most one voice: Channel::addEcho sets
 * its channel and sizes its line, remove and release clear the voice's echo pointer, and the mixer
 * calls process with the system lock held. Parameter changes and these links are made under that
 * same lock, so the mixer never sees them half done.
 */
#include "audio/EchoUnit.h"

#include <algorithm>
#include <cmath>

#include "audio/SystemState.h"

namespace quor::audio {

namespace {

// False for NaN as well as out-of-range values, since every comparison with NaN fails.
bool InRange(float value, float low, float high) {
    return std::isfinite(value) && value >= low && value <= high;
}

}  // namespace

AudioResult EchoUnit::setParameters(const EchoParameters& values) {
    if (!InRange(values.delayMs, 10.0f, 5000.0f) || !InRange(values.decay, 0.0f, 0.95f) ||
        !InRange(values.wetMix, 0.0f, 1.0f) || !InRange(values.dryMix, 0.0f, 1.0f)) {
        return AudioResult::InvalidParam;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    // Only a new delay clears the line; changing decay or the mix levels keeps the repeats in
    // flight.
    const bool newDelay = values.delayMs != parameters.delayMs;
    parameters = values;
    if (newDelay) {
        // Uses the unit's stored rate, which is 0 until a channel attaches it, giving a one-frame
        // line until addEcho resizes it with the mix rate.
        resize(rate);
    }
    return AudioResult::Ok;
}

EchoParameters EchoUnit::getParameters() const {
    return parameters;
}

bool EchoUnit::getActive() const {
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    return channel >= 0;
}

AudioResult EchoUnit::remove() {
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (channel >= 0 && channel < static_cast<int>(impl->voices.size())) {
        impl->voices[static_cast<std::size_t>(channel)]->echo = nullptr;
    }
    detach();
    return AudioResult::Ok;
}

void EchoUnit::release() {
    AudioSystem::Impl* impl = system->getImpl();
    // Declared before the lock, so it is destroyed after the lock is released: the unit is freed
    // with the system's mutex already unlocked.
    std::unique_ptr<EchoUnit> self;
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (channel >= 0 && channel < static_cast<int>(impl->voices.size())) {
        impl->voices[static_cast<std::size_t>(channel)]->echo = nullptr;
    }
    auto found = std::find_if(impl->echoes.begin(), impl->echoes.end(),
                              [this](const auto& echo) { return echo.get() == this; });
    if (found != impl->echoes.end()) {
        self = std::move(*found);
        impl->echoes.erase(found);
    }
}

void EchoUnit::detach() {
    channel = -1;
}

void EchoUnit::resize(int sampleRate) {
    rate = sampleRate;
    // 300 ms at 48000 Hz gives 14400 frames, a line of 28800 interleaved floats; at least one
    // frame is always kept.
    delayFrames = std::max(1, static_cast<int>(std::lround(parameters.delayMs * rate / 1000.0f)));
    line.assign(static_cast<std::size_t>(delayFrames) * 2, 0.0f);
    cursor = 0;
}

void EchoUnit::process(const float* in, float* out, int frames, float wetStart, float wetEnd) {
    if (line.empty()) {
        return;
    }
    // The wet level ramps so frame i gets wetStart plus (i + 1) steps and the last frame reaches
    // wetEnd: 4 frames from 0 to 1 use 0.25, 0.5, 0.75 and 1.
    const float step = (wetEnd - wetStart) / static_cast<float>(frames);
    for (int i = 0; i < frames; ++i) {
        const float wet = wetStart + step * static_cast<float>(i + 1);
        // Each slot is read before it is written, so out receives the input from delayFrames
        // frames earlier plus its decayed repeats.
        float* slot = &line[static_cast<std::size_t>(cursor) * 2];
        const float left = slot[0];
        const float right = slot[1];
        // What comes back after one delay goes round again, lower by decay.
        slot[0] = in[i * 2] + left * parameters.decay;
        slot[1] = in[i * 2 + 1] + right * parameters.decay;
        out[i * 2] += left * wet;
        out[i * 2 + 1] += right * wet;
        cursor = cursor + 1 == delayFrames ? 0 : cursor + 1;
    }
}

}  // namespace quor::audio

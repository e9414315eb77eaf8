// A handle to one play of a sound on one of the system's channels. The
// handle goes stale when the play ends (stopped, or the sound ran out):
// every call then returns InvalidHandle and changes nothing, even after the
// channel has been given to another sound. A default handle names no
// channel. A handle must not outlive its system.
#pragma once

#include <cstdint>

#include "Api.h"
#include "audio/AudioTypes.h"
#include "math/Vector.h"

namespace quor::audio {

class AudioSystem;
class EchoUnit;

class QUOR_API Channel {
public:
    Channel() = default;

    // True when the handle was never given a channel.
    bool isNull() const { return system == nullptr; }
    int getIndex() const { return index; }

    AudioResult stop();
    // Playing or paused; a stale handle reports false with InvalidHandle.
    AudioResult isPlaying(bool* playing) const;
    AudioResult setPaused(bool paused);
    AudioResult getPaused(bool* paused) const;
    // Linear, 1.0 full scale; clamped to 0 to 1. NaN is InvalidParam.
    AudioResult setVolume(float volume);
    AudioResult getVolume(float* volume) const;
    // The position in the sound, in milliseconds or source frames. Setting
    // past the end of a sound of known length is InvalidParam.
    AudioResult setPosition(unsigned int position, TimeUnit unit);
    AudioResult getPosition(unsigned int* position, TimeUnit unit) const;
    // -1 loops forever, 0 plays the current pass to its end, n adds n
    // passes. Only sounds in MODE_LOOP_NORMAL loop.
    AudioResult setLoopCount(int count);
    // 3D channels only (NotSupported otherwise). The position is relative
    // to the listener in head-relative mode, in the world otherwise; null
    // leaves it. Velocity is ignored.
    AudioResult set3DAttributes(const math::Vector3* position, const math::Vector3* velocity);
    AudioResult get3DAttributes(math::Vector3* position) const;
    // Full level up to `minimum`, then minimum / distance (scaled by the
    // roll-off), no further fall beyond `maximum`. Needs 0 < min <= max.
    AudioResult set3DMinMaxDistance(float minimum, float maximum);
    // The occlusion the geometry gave the channel at the latest mix: 0 none,
    // 1 full. Zero for 2D channels.
    AudioResult get3DOcclusion(float* direct, float* reverb) const;
    // Attaches the echo unit (made by the same system); it leaves any
    // channel it was on. It stays until EchoUnit::remove or the play ends.
    AudioResult addEcho(EchoUnit* echo);

    // `values` linear magnitudes (a power of two, 64 to 4096) of the latest
    // 2 × values samples the channel played, side 0 (left) or 1 (right),
    // before 3D attenuation, panning and echo but after volume. A
    // full-scale sine reads about 1.0 at its bin; bin k is at
    // k × rate / (2 × values) Hz.
    AudioResult getSpectrum(float* out, int values, int side, SpectrumWindow window) const;

    bool operator==(const Channel& other) const {
        return system == other.system && index == other.index && generation == other.generation;
    }
    bool operator!=(const Channel& other) const { return !(*this == other); }

private:
    friend class AudioSystem;
    Channel(AudioSystem* system, int index, std::uint32_t generation)
        : system(system), index(index), generation(generation) {}

    AudioSystem* system = nullptr;
    int index = -1;
    std::uint32_t generation = 0;
};

}  // namespace quor::audio

// An echo effect a channel can carry: a feedback delay whose repeats fall
// by `decay` each time, mixed in at `wetMix`. See docs/audio.md for the
// chosen defaults. Owned by the system that created it.
#pragma once

#include <vector>

#include "Api.h"
#include "audio/AudioTypes.h"

namespace quor::audio {

class AudioSystem;

struct QUOR_API EchoParameters {
    // Time between repeats, 10 to 5000 ms.
    float delayMs = 300.0f;
    // Level of each repeat against the one before, 0 to 0.95.
    float decay = 0.5f;
    // Level of the repeats, and of the channel's own signal while the echo
    // is attached; 0 to 1.
    float wetMix = 0.5f;
    float dryMix = 1.0f;
};

class QUOR_API EchoUnit {
public:
    EchoUnit(const EchoUnit&) = delete;
    EchoUnit& operator=(const EchoUnit&) = delete;

    // Values out of range are refused with InvalidParam. A new delay
    // clears the repeats in flight.
    AudioResult setParameters(const EchoParameters& parameters);
    EchoParameters getParameters() const;
    // Whether the unit is attached to a playing channel.
    bool getActive() const;
    // Detaches the unit from its channel; its repeats stop at once. Nothing
    // happens when it is not attached.
    AudioResult remove();
    // Detaches and frees the unit; the pointer is invalid afterwards.
    void release();

    // Mixer side, called with the system's lock held: adds the repeats of
    // `in` (stereo frames) to `out`, scaled from `wetStart` to `wetEnd`.
    void process(const float* in, float* out, int frames, float wetStart, float wetEnd);
    // The channel index it is attached to, or -1.
    int attachedTo() const { return channel; }
    void detach();

private:
    friend class AudioSystem;
    friend class Channel;
    explicit EchoUnit(AudioSystem* system) : system(system) {}
    // Sizes the delay line for the mix rate and clears it.
    void resize(int rate);

    AudioSystem* system;
    EchoParameters parameters;
    int channel = -1;
    int rate = 0;
    std::vector<float> line;
    int delayFrames = 0;
    int cursor = 0;
};

}  // namespace quor::audio

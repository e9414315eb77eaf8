// One channel's playback state: its source, the resampler that brings the
// source to the mix rate, its volume and 3D settings, and the recent signal
// the spectrum is taken from. Internal to the audio layer; every member is
// guarded by the system's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/AudioTypes.h"
#include "audio/SourceCursor.h"
#include "math/Vector.h"

namespace quor::audio {

class EchoUnit;
class SoundData;
class StreamReader;

// Linear gains of one channel for one mixing block.
struct VoiceGains {
    float dryLeft = 0.0f;
    float dryRight = 0.0f;
    // What the echo unit hears, and the scale of what it gives back.
    float sendLeft = 0.0f;
    float sendRight = 0.0f;
    float wet = 0.0f;
};

class Voice {
public:
    // Twice the largest spectrum: the FFT reads 2 × values samples.
    static constexpr int kHistoryFrames = 2 * kMaxSpectrumValues;

    Voice();

    // Plays from the start of `source` (a MemoryCursor or a StreamReader),
    // whose frames run at `sourceRate`, mixed at `outputRate`.
    void start(SoundData* sound, std::unique_ptr<MemoryCursor> memory,
               std::shared_ptr<StreamReader> stream, int sourceRate, int outputRate);
    // Marks the voice ended and lets go of its stream's thread work. Safe on
    // the mixer thread: nothing is freed.
    void finish();
    // Frees the source. The stream is handed to the caller, so that the
    // last reference can be dropped outside the system's lock.
    std::shared_ptr<StreamReader> takeSource();

    // Renders up to `count` stereo frames at the mix rate, before volume.
    // Returns the frames made: fewer when a stream has nothing decoded yet
    // (the rest of `out` is left alone) or when the sound has ended.
    int render(float* out, int count);
    void seek(std::int64_t frame);
    // File position, in source frames, of the frame now at the output.
    std::int64_t position() const;
    bool hasEnded() const { return ended; }
    SourceCursor* source() const;
    const std::shared_ptr<StreamReader>& getStream() const { return stream; }

    // Keeps the latest frames, scaled, for the spectrum.
    void pushHistory(const float* frames, int count, float gain);
    // The latest `count` samples of one side (0 left, 1 right), oldest
    // first.
    void copyHistory(float* out, int count, int side) const;

    bool active = false;
    bool paused = false;
    // Whether the sound was in MODE_LOOP_NORMAL when the play started.
    bool looping = false;
    SoundData* sound = nullptr;
    float volume = 1.0f;
    bool is3D = false;
    bool headRelative = false;
    math::Vector3 position3D;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    EchoUnit* echo = nullptr;
    // The gains of the latest block, ramped from to avoid clicks; invalid
    // right after start.
    VoiceGains gains;
    bool gainsValid = false;
    // The latest occlusion found for the channel: 0 none, 1 full.
    float directOcclusion = 0.0f;
    float reverbOcclusion = 0.0f;
    std::int64_t sourceLength = -1;
    int sourceRate = 0;

private:
    static constexpr int kInputFrames = 256;

    // Moves one source frame into the interpolation window; false when a
    // stream has nothing ready.
    bool pull();
    void resetWindow();

    std::unique_ptr<MemoryCursor> memory;
    std::shared_ptr<StreamReader> stream;
    double step = 1.0;
    double frac = 0.0;
    // Frames to pull before the next output frame.
    int need = 0;
    bool ended = false;
    bool sourceDone = false;
    std::int64_t placedAt = 0;
    // Four-frame window of the cubic interpolation: x[-1], x0, x1, x2, with
    // their file positions (-1 past the end).
    float window[4][2] = {};
    std::int64_t windowPositions[4] = {-1, -1, -1, -1};
    float input[kInputFrames * 2] = {};
    std::int64_t inputPositions[kInputFrames] = {};
    int inputCount = 0;
    int inputIndex = 0;

    std::vector<float> history;
    int historyWrite = 0;
};

}  // namespace quor::audio

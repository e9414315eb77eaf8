// A sound created from a file: decoded whole into memory, or streamed from
// disk while it plays (each play decodes the file on its own). Owned by the
// system that created it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Api.h"
#include "audio/AudioTypes.h"

namespace quor::audio {

class AudioSystem;

class QUOR_API SoundData {
public:
    SoundData(const SoundData&) = delete;
    SoundData& operator=(const SoundData&) = delete;

    // Changes the loop group (MODE_LOOP_OFF / MODE_LOOP_NORMAL) and the
    // relative group (head / world) for later plays, each only when one of
    // its bits is given; the 3D and stream bits are fixed at creation.
    // Both bits of one group at once is InvalidParam.
    AudioResult setMode(std::uint32_t mode);
    std::uint32_t getMode() const { return mode; }
    // -1 loops forever (the default), 0 plays once, n plays n + 1 times;
    // used only in MODE_LOOP_NORMAL.
    AudioResult setLoopCount(int count);
    int getLoopCount() const { return loopCount; }
    // Distances given to channels when they start; 0 < min <= max.
    AudioResult set3DMinMaxDistance(float minimum, float maximum);
    void get3DMinMaxDistance(float* minimum, float* maximum) const;
    // InvalidParam when the file does not say its length.
    AudioResult getLength(unsigned int* length, TimeUnit unit) const;

    int getSampleRate() const { return rate; }
    int getChannelCount() const { return channels; }
    bool isStream() const { return (mode & MODE_STREAM) != 0; }
    const std::string& getPath() const { return path; }
    AudioSystem* getSystem() const { return system; }

    // Stops every channel playing the sound and frees it; the pointer is
    // invalid afterwards.
    void release();

private:
    friend class AudioSystem;
    friend class Channel;
    explicit SoundData(AudioSystem* system) : system(system) {}

    AudioSystem* system;
    std::string path;
    std::uint32_t mode = 0;
    int loopCount = -1;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    int rate = 0;
    int channels = 0;
    // Frames in the file, -1 when a stream's file does not say.
    std::int64_t length = -1;
    // The decoded file, interleaved, 1 or 2 channels; empty for streams.
    std::vector<float> samples;
};

}  // namespace quor::audio

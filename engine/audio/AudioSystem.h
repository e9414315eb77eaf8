// The audio system: the engine's own replacement for a commercial sound
// library. It owns the output (an SDL2 audio device, or nothing when
// offline), a fixed set of channels mixed in float, the listener, and every
// sound, echo unit and geometry created through it.
//
// Threads: every call is made from the engine's thread. The mixer runs on
// SDL's audio thread and a streaming thread decodes ahead; both meet the
// engine's calls under one lock held only for short copies.
#pragma once

#include <memory>
#include <string>

#include "Api.h"
#include "audio/AudioTypes.h"
#include "audio/Channel.h"
#include "math/Vector.h"

namespace quor::audio {

class EchoUnit;
class Geometry;
class SoundData;

class QUOR_API AudioSystem {
public:
    AudioSystem();
    // Releases the system if that was not done.
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Starts the output with `channels` channels (1 to kMaxChannels).
    // Fails with NotReady when already initialised, OutputFailed when no
    // device opens.
    AudioResult init(int channels, const SystemOptions& options = SystemOptions());
    // Stops the output and frees every sound, echo unit and geometry made
    // through the system. Pointers to them are invalid afterwards; channel
    // handles report InvalidHandle. The system can be initialised again.
    void release();
    bool isInitialised() const;

    // Doppler scale, units per metre and roll-off scale. The roll-off scale
    // stretches the inverse distance law (see docs/audio.md); the others
    // are kept for callers, as no velocity reaches the mixer.
    AudioResult set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    void get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const;
    // The listener; null arguments leave that part as it is. It starts at
    // the origin looking along +z with +y up. Velocity is ignored.
    AudioResult set3DListenerAttributes(const math::Vector3* position,
                                        const math::Vector3* velocity, const math::Vector3* forward,
                                        const math::Vector3* up);

    // Creates a sound from a file with SoundMode bits. Loaded sounds are
    // decoded whole now; streams are checked now and decoded while they
    // play. On failure *sound is null and, when error is not null, *error
    // names the file and the reason. The system owns the sound until
    // SoundData::release or release().
    AudioResult createSound(const std::string& path, std::uint32_t mode, SoundData** sound,
                            std::string* error = nullptr);
    // An echo unit, not attached to any channel. Owned by the system.
    AudioResult createEcho(EchoUnit** echo);
    // A geometry holding at most `maxPolygons` polygons of at most
    // `maxVertices` vertices in all. Owned by the system.
    AudioResult createGeometry(int maxPolygons, int maxVertices, Geometry** geometry);

    // Plays the sound from its start on a free channel. The channel takes
    // the sound's volume of 1, loop count, distances and 3D mode. With no
    // free channel, NoFreeChannel and *channel stays empty.
    AudioResult playSound(SoundData* sound, bool paused, Channel* channel);

    // Offline systems only: mixes `frames` stereo frames into `out` (it is
    // overwritten, not added to). Streams are decoded first, so the result
    // does not depend on timing.
    AudioResult mix(float* out, int frames);

    // The mix rate (the device's own when it chose another), the frames of
    // one device callback, and the driver in use ("offline" when offline).
    int getSampleRate() const;
    int getBufferFrames() const;
    std::string getOutputName() const;
    int getChannelCount() const;
    // Channels now playing or paused.
    int getChannelsPlaying() const;

    // Internal state, shared with the channel, sound, echo and geometry
    // objects of this layer.
    struct Impl;
    Impl* getImpl() const { return impl.get(); }

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace quor::audio

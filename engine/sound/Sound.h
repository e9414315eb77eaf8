// One sound of the engine: a file made playable through the audio layer,
// and a scene node, so a 3D sound can sit in a scene and follow its node.
// The demo plays its music through one and reads the music's spectrum
// every frame. SoundLink is a plain record that pairs a sound with two
// names.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Api.h"
#include "audio/Channel.h"
#include "graph/ISceneNode.h"
#include "math/Vector.h"

namespace quor::audio {
class AudioSystem;
class EchoUnit;
class SoundData;
}  // namespace quor::audio

namespace quor::sound {

class QUOR_API Sound : public graph::ISceneNode {
public:
    // The spectrum getSpectrum fills: 512 values.
    static constexpr int kSpectrumSize = 512;

    // The sound manager owns every sound, so the node is never freed by a
    // parent (autoDelete is false).
    Sound();
    // Stops the sound, frees what the audio layer holds for it and leaves
    // its parent's child list. Must run before its system is released.
    ~Sound() override;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Opens the file: loaded whole, or streamed when `stream`. A 3D sound
    // also gets an echo unit. Returns false, keeping nothing, when the file
    // cannot be used; *error (when given) then says why.
    bool Create(audio::AudioSystem* system, std::string fileName, bool loop, bool is3D, bool stream,
                std::string* error = nullptr);

    // Plays on a free channel, relative to the listener. Does nothing while
    // the previous play is still running (playing or paused).
    void Play(audio::AudioSystem* system);
    // Plays at a world position, which also becomes the node's position.
    void Play(audio::AudioSystem* system, math::Vector3 position);

    // These act on the channel of the latest play and do nothing before
    // the first play or once that play has ended.
    void Stop();
    // Toggles between paused and playing.
    void Pause();
    bool isPlaying();
    // Linear, 1.0 full scale: the channel plays it clamped to 0 to 1, while
    // getVolume returns it as given.
    void setVolume(float volume);
    float getVolume() const { return volume; }
    // For this sound's later plays as well as the current one.
    void setMinMaxDistace(float minimum, float maximum);
    // Attaches (on) or removes (off) the echo of a 3D sound; a 2D sound has
    // none and ignores the call.
    void setEcho(bool on);
    // Fills 512 floats with the Blackman-windowed spectrum of what the sound
    // plays now (see audio::Channel::getSpectrum); `out` is left as it was
    // when nothing plays.
    void getSpectrum(float* out);
    // The position in the sound, in milliseconds; *milliseconds is left as
    // it was when nothing plays.
    void getTime(unsigned int* milliseconds);
    void setTime(unsigned int milliseconds);

    // The scene-node update, then the channel's 3D position from the node's
    // local position.
    using graph::ISceneNode::Update;
    void Update(graph::HashTable* queue, Frustum* frustum,
                std::vector<graphic::IRenderNode*>* renderNodes,
                graph::SceneUpdateType type) override;

    const std::string& getFileName() const { return fileName; }
    audio::SoundData* getAudioSound() const { return sound; }
    audio::Channel getChannel() const { return channel; }
    audio::EchoUnit* getEcho() const { return echo; }

private:
    void ReleaseAudio();
    void Start(audio::AudioSystem* system, std::uint32_t relativeMode,
               const math::Vector3* position);

    std::string fileName;
    audio::SoundData* sound = nullptr;
    audio::Channel channel;
    audio::EchoUnit* echo = nullptr;
    float volume = 1.0f;
};

// A sound and two names. The engine gives it no behaviour.
struct QUOR_API SoundLink {
    SoundLink(Sound* sound, std::string first, std::string second)
        : sound(sound), first(std::move(first)), second(std::move(second)) {}

    Sound* sound;
    std::string first;
    std::string second;
};

}  // namespace quor::sound

/*
 * Wraps one audio-layer sound, the channel of its latest play and, for a 3D sound, an echo unit.
 * Create opens the data after ReleaseAudio has freed whatever an earlier Create left. Both Play
 * overloads go through Start, which plays the sound paused, sets the position and volume, and then
 * unpauses. The other methods forward to the latest channel. Update feeds the node's local
 * position to that channel on every scene update.
 */
#include "sound/Sound.h"

#include "audio/AudioSystem.h"
#include "audio/EchoUnit.h"
#include "audio/SoundData.h"

namespace quor::sound {

Sound::Sound() {
    // Owned by the sound manager: a parent must never free it.
    autoDelete = false;
}

Sound::~Sound() {
    ReleaseAudio();
    // A parent that outlives the sound would keep a dangling child.
    if (parent != nullptr) {
        parent->RemoveChild(this);
    }
}

void Sound::ReleaseAudio() {
    channel.stop();
    // Resetting to a default channel means later Stop, Pause and query calls no longer reach the
    // old play.
    channel = audio::Channel();
    if (echo != nullptr) {
        echo->release();
        echo = nullptr;
    }
    if (sound != nullptr) {
        sound->release();
        sound = nullptr;
    }
}

bool Sound::Create(audio::AudioSystem* system, std::string name, bool loop, bool is3D, bool stream,
                   std::string* error) {
    // Releasing and resetting come first, so a failed Create leaves an empty sound rather than the
    // previous file.
    ReleaseAudio();
    fileName.clear();
    volume = 1.0f;
    // A null system returns false without writing *error.
    if (system == nullptr) {
        return false;
    }
    // The engine's four creation modes: 0x42, 0xC2, 0x52 and 0xD2.
    std::uint32_t mode = audio::MODE_SOFTWARE | audio::MODE_LOOP_NORMAL;
    // Every sound gets the software and normal-loop flags, and is3D and stream each add one more
    // bit independently.
    if (is3D) {
        mode |= audio::MODE_3D;
    }
    if (stream) {
        mode |= audio::MODE_STREAM;
    }
    audio::SoundData* created = nullptr;
    if (system->createSound(name, mode, &created, error) != audio::AudioResult::Ok) {
        return false;
    }
    if (is3D) {
        // The echo result is not checked: echo may stay null, and setEcho then ignores every call.
        system->createEcho(&echo);
    }
    sound = created;
    fileName = std::move(name);
    // Looping is chosen here, once: a loop count of 0 makes every later play run a single time.
    if (!loop) {
        sound->setLoopCount(0);
    }
    return true;
}

void Sound::Start(audio::AudioSystem* system, std::uint32_t relativeMode,
                  const math::Vector3* position) {
    if (sound == nullptr || system == nullptr) {
        return;
    }
    bool playing = false;
    // When the query fails, as it does before any play, the sound is started.
    if (channel.isPlaying(&playing) == audio::AudioResult::Ok && playing) {
        return;
    }
    // Set on the sound data at every play, so each Play overload picks head-relative or
    // world-relative mode for its own play.
    sound->setMode(relativeMode);
    // Started paused so that the position and volume are in place before
    // the first sample is heard.
    if (system->playSound(sound, true, &channel) != audio::AudioResult::Ok) {
        return;
    }
    if (position != nullptr) {
        // setPos moves the node too, so the next Update pushes the same position to the channel.
        setPos(*position);
        channel.set3DAttributes(position, nullptr);
    }
    // The stored volume is applied again to each new channel.
    channel.setVolume(volume);
    channel.setPaused(false);
}

void Sound::Play(audio::AudioSystem* system) {
    Start(system, audio::MODE_3D_HEADRELATIVE, nullptr);
}

void Sound::Play(audio::AudioSystem* system, math::Vector3 position) {
    Start(system, audio::MODE_3D_WORLDRELATIVE, &position);
}

void Sound::Stop() {
    channel.stop();
}

void Sound::Pause() {
    bool paused = false;
    // The toggle happens only when the paused state could be read.
    if (channel.getPaused(&paused) == audio::AudioResult::Ok) {
        channel.setPaused(!paused);
    }
}

bool Sound::isPlaying() {
    bool playing = false;
    // The status is ignored, so a failed query reads as not playing.
    channel.isPlaying(&playing);
    return playing;
}

void Sound::setVolume(float value) {
    // Stored even when no channel plays, so Start applies it at the next play.
    volume = value;
    channel.setVolume(value);
}

void Sound::setMinMaxDistace(float minimum, float maximum) {
    channel.set3DMinMaxDistance(minimum, maximum);
    // Also set on the sound data, which is what later plays inherit.
    if (sound != nullptr) {
        sound->set3DMinMaxDistance(minimum, maximum);
    }
}

void Sound::setEcho(bool on) {
    if (echo == nullptr) {
        return;
    }
    if (!on) {
        echo->remove();
    } else if (!echo->getActive()) {
        channel.addEcho(echo);
    }
}

void Sound::getSpectrum(float* out) {
    if (out != nullptr) {
        channel.getSpectrum(out, kSpectrumSize, 0, audio::WINDOW_BLACKMAN);
    }
}

void Sound::getTime(unsigned int* milliseconds) {
    if (milliseconds != nullptr) {
        channel.getPosition(milliseconds, audio::TIMEUNIT_MS);
    }
}

void Sound::setTime(unsigned int milliseconds) {
    channel.setPosition(milliseconds, audio::TIMEUNIT_MS);
}

void Sound::Update(graph::HashTable* queue, Frustum* frustum,
                   std::vector<graphic::IRenderNode*>* renderNodes, graph::SceneUpdateType type) {
    ISceneNode::Update(queue, frustum, renderNodes, type);
    // Runs after the base update, so the channel gets the node's fresh local position.
    channel.set3DAttributes(&localPos, nullptr);
}

}  // namespace quor::sound

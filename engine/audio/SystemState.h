// The audio system's inner state, shared by the layer's classes: channels,
// listener, owned objects, the output and the streaming thread, and the
// mixer. Internal to the audio layer.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/AudioSystem.h"
#include "audio/EchoUnit.h"
#include "audio/FrequencyAnalyser.h"
#include "audio/Geometry.h"
#include "audio/SoundData.h"
#include "audio/StreamReader.h"
#include "audio/Voice.h"

namespace quor::audio {

struct AudioSystem::Impl {
    // The mixer works in blocks of at most this many frames, so a device
    // asking for more, or an offline mix of any length, needs no
    // allocation.
    static constexpr int kMixBlock = 512;

    explicit Impl(AudioSystem* owner) : owner(owner) {}

    // The voice a handle names, or null when the handle is stale. Lock held.
    Voice* find(int index, std::uint32_t generation) const;
    // Ends the play on a channel (lock held). The source is handed back so
    // the caller can drop it after unlocking.
    std::shared_ptr<StreamReader> stopVoice(int index);
    // Mixes `frames` (at most kMixBlock) into `out`, overwriting it. Lock
    // held.
    void mixBlock(float* out, int frames);
    VoiceGains gainsFor(Voice& voice) const;
    static void DeviceCallback(void* user, float* out, int frames);

    AudioSystem* owner;
    // Guards everything below against the mixer. Never held while decoding
    // or doing file work.
    mutable std::mutex mutex;
    bool initialised = false;
    bool offline = false;
    int rate = 0;
    int bufferFrames = 0;

    std::vector<std::unique_ptr<Voice>> voices;
    // The play serial of each channel, 0 when idle; a handle is valid while
    // its serial matches.
    std::vector<std::uint32_t> serials;
    std::uint32_t lastSerial = 0;

    math::Vector3 listenerPosition;
    math::Vector3 listenerForward{0.0f, 0.0f, 1.0f};
    math::Vector3 listenerUp{0.0f, 1.0f, 0.0f};
    math::Vector3 listenerRight{1.0f, 0.0f, 0.0f};
    float dopplerScale = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffScale = 1.0f;

    std::vector<std::unique_ptr<SoundData>> sounds;
    std::vector<std::unique_ptr<EchoUnit>> echoes;
    std::vector<std::unique_ptr<Geometry>> geometries;

    std::vector<float> voiceBuffer = std::vector<float>(kMixBlock * 2);
    std::vector<float> sendBuffer = std::vector<float>(kMixBlock * 2);

    // Taken before `mutex`, never while holding it.
    std::mutex analyserMutex;
    FrequencyAnalyser analyser;
    std::vector<float> spectrumSamples;

    StreamThread streamer;
    AudioDevice device;
};

}  // namespace quor::audio

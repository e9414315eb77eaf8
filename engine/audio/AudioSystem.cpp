/*
 * A fixed pool of voices is mixed in blocks under one mutex, either on SDL's audio thread through
 * DeviceCallback or by the caller through mix when offline. A channel handle pairs a voice index
 * with a serial kept in serials, so it stops matching once its voice is stopped or reused. For
 * each block, every active unpaused voice renders into a scratch buffer. Its dry and send gains
 * come from volume, 3D position relative to the listener, echo mix and geometry occlusion, and
 * they ramp from the previous block's values. Sounds, echo units and geometries are owned by
 * vectors in Impl, and release frees them together.
 */
#include "audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "audio/Decoder.h"
#include "audio/SystemState.h"

namespace quor::audio {

namespace {

constexpr float kPi = 3.14159265f;
// Loaded sounds above this many samples (about 12 minutes of 48 kHz
// stereo) are refused: such files are meant to be streamed.
constexpr std::size_t kMaxLoadedSamples = std::size_t{1} << 26;
// Frames per decoder read while a sound is loaded whole; the scratch block holds this many frames
// times the channel count.
constexpr std::int64_t kLoadBlock = 65536;

// Rejects NaN or infinite listener vectors before they reach the listener frame.
bool Finite(const math::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Inverse distance law: full level up to `minimum`, then minimum over
// distance, stretched by the roll-off scale, and no further fall beyond
// `maximum`.
float Attenuation(float distance, float minimum, float maximum, float rolloff) {
    // With minimum 1, maximum 100 and roll-off 1, distance 10 gives 1/(1+9) = 0.1, and distance
    // 500 is clamped to 100, giving 0.01. A roll-off of 0 keeps full level at every distance.
    if (distance <= minimum) {
        return 1.0f;
    }
    const float d = std::min(distance, maximum);
    return minimum / (minimum + rolloff * (d - minimum));
}

}  // namespace

// Fixed English text for each result; a value outside the enum falls through to the final return.
const char* describe(AudioResult result) {
    switch (result) {
        case AudioResult::Ok:
            return "no error";
        case AudioResult::InvalidHandle:
            return "the channel is not playing";
        case AudioResult::InvalidParam:
            return "invalid parameter";
        case AudioResult::NotReady:
            return "the audio system is not initialised";
        case AudioResult::FileNotFound:
            return "file not found";
        case AudioResult::FileBad:
            return "the file could not be decoded";
        case AudioResult::NoFreeChannel:
            return "no free channel";
        case AudioResult::OutputFailed:
            return "no audio output could be opened";
        case AudioResult::NotSupported:
            return "the operation does not apply";
    }
    return "unknown result";
}

// The voice is returned only while the handle's serial still matches its slot. A serial of 0 marks
// a free slot, so a zero serial never matches.
Voice* AudioSystem::Impl::find(int index, std::uint32_t serial) const {
    if (!initialised || index < 0 || index >= static_cast<int>(voices.size()) || serial == 0 ||
        serials[static_cast<std::size_t>(index)] != serial) {
        return nullptr;
    }
    Voice* voice = voices[static_cast<std::size_t>(index)].get();
    return voice->active ? voice : nullptr;
}

// Detaches any echo, marks the voice finished and zeroes its serial so old handles fail. The
// stream source is handed back to the caller rather than released here.
std::shared_ptr<StreamReader> AudioSystem::Impl::stopVoice(int index) {
    Voice& voice = *voices[static_cast<std::size_t>(index)];
    if (voice.echo != nullptr) {
        voice.echo->detach();
    }
    voice.finish();
    serials[static_cast<std::size_t>(index)] = 0;
    return voice.takeSource();
}

// Produces five gains for one block: dry left and right, send left and right, and the wet level. A
// 2D voice gets volume times dry mix on both dry sides and plain volume on both sends, with no
// pan, distance or occlusion.
VoiceGains AudioSystem::Impl::gainsFor(Voice& voice) const {
    const float dryMix = voice.echo != nullptr ? voice.echo->getParameters().dryMix : 1.0f;
    const float wetMix = voice.echo != nullptr ? voice.echo->getParameters().wetMix : 0.0f;
    const float volume = voice.volume;
    if (!voice.is3D) {
        return {volume * dryMix, volume * dryMix, volume, volume, wetMix};
    }
    // The source in the listener's frame (x right, y up, z ahead) and in
    // the world, where the geometry lives.
    math::Vector3 local;
    math::Vector3 world;
    // A head-relative position is already in listener axes; it is carried into world space only
    // for the occlusion test.
    if (voice.headRelative) {
        local = voice.position3D;
        world = listenerPosition + listenerRight * local.x + listenerUp * local.y +
                listenerForward * local.z;
    } else {
        world = voice.position3D;
        // Dotting the offset with the listener's orthonormal axes gives its listener-frame
        // coordinates.
        const math::Vector3 offset = world - listenerPosition;
        local = math::Vector3(math::Dot(offset, listenerRight), math::Dot(offset, listenerUp),
                              math::Dot(offset, listenerForward));
    }
    const float distance = std::sqrt(math::LengthSq(local));
    const float level =
        volume * Attenuation(distance, voice.minDistance, voice.maxDistance, rolloffScale);
    // The far ear fades along a constant-power curve while the near one
    // stays at full level, so a source straight ahead plays as a 2D sound.
    const float pan = distance > 1e-6f ? std::clamp(local.x / distance, -1.0f, 1.0f) : 0.0f;
    const float angle = (pan + 1.0f) * kPi / 4.0f;
    const float left = std::min(1.0f, std::sqrt(2.0f) * std::cos(angle));
    const float right = std::min(1.0f, std::sqrt(2.0f) * std::sin(angle));
    // Both factors start at 1, meaning unoccluded, and each geometry updates them in turn.
    float direct = 1.0f;
    float reverb = 1.0f;
    for (const auto& geometry : geometries) {
        geometry->occlude(listenerPosition, world, &direct, &reverb);
    }
    // Stored on the voice as occlusion amounts, where 0 is clear.
    voice.directOcclusion = 1.0f - direct;
    voice.reverbOcclusion = 1.0f - reverb;
    // Occlusion scales the dry path and the wet level, while the sends carry only distance and
    // pan.
    return {level * left * direct * dryMix, level * right * direct * dryMix, level * left,
            level * right, wetMix * reverb};
}

// Overwrites out with one mixed stereo block. Both callers in this file hold the mutex and pass at
// most kMixBlock frames.
void AudioSystem::Impl::mixBlock(float* out, int frames) {
    std::fill(out, out + frames * 2, 0.0f);
    float* buffer = voiceBuffer.data();
    float* send = sendBuffer.data();
    // With 4 frames, t runs 0.25, 0.5, 0.75 and 1, so the last frame lands exactly on the target
    // gain.
    const float step = 1.0f / static_cast<float>(frames);
    for (std::size_t index = 0; index < voices.size(); ++index) {
        Voice& voice = *voices[index];
        if (!voice.active || voice.paused) {
            continue;
        }
        std::fill(buffer, buffer + frames * 2, 0.0f);
        const int made = voice.render(buffer, frames);
        voice.pushHistory(buffer, made, voice.volume);

        const VoiceGains target = gainsFor(voice);
        // A voice's first block has no earlier gains, so it starts at the target without a ramp.
        const VoiceGains from = voice.gainsValid ? voice.gains : target;
        voice.gains = target;
        voice.gainsValid = true;
        for (int i = 0; i < frames; ++i) {
            // Gains move to their new values across the block: a sudden
            // step would click.
            const float t = static_cast<float>(i + 1) * step;
            float left = buffer[i * 2];
            float right = buffer[i * 2 + 1];
            if (voice.is3D) {
                // A 3D voice is folded to mono before panning, so only its position decides left
                // and right.
                left = right = 0.5f * (left + right);
            }
            out[i * 2] += left * (from.dryLeft + (target.dryLeft - from.dryLeft) * t);
            out[i * 2 + 1] += right * (from.dryRight + (target.dryRight - from.dryRight) * t);
            // The send buffer is overwritten per voice rather than summed, because this voice's
            // echo consumes it right after this loop.
            send[i * 2] = left * (from.sendLeft + (target.sendLeft - from.sendLeft) * t);
            send[i * 2 + 1] = right * (from.sendRight + (target.sendRight - from.sendRight) * t);
        }
        if (voice.echo != nullptr) {
            // The echo gets this voice's send and the main output, along with the wet level at
            // both ends of the block.
            voice.echo->process(send, out, frames, from.wet, target.wet);
        }
        // A voice that ran out during this block is freed now; the part it rendered has already
        // been mixed.
        if (voice.hasEnded()) {
            if (voice.echo != nullptr) {
                voice.echo->detach();
            }
            // The source is dropped by the engine's thread later, never here.
            voice.finish();
            serials[index] = 0;
        }
    }
}

// SDL's request is split into blocks of at most kMixBlock frames. The lock is taken per block, so
// engine calls can get in between blocks.
void AudioSystem::Impl::DeviceCallback(void* user, float* out, int frames) {
    auto* impl = static_cast<Impl*>(user);
    int done = 0;
    while (done < frames) {
        const int count = std::min(kMixBlock, frames - done);
        {
            std::lock_guard<std::mutex> lock(impl->mutex);
            impl->mixBlock(out + done * 2, count);
        }
        done += count;
    }
    // The device may take integers: keep the sum inside full scale rather
    // than let a conversion wrap.
    for (int i = 0; i < frames * 2; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

AudioSystem::AudioSystem() : impl(std::make_unique<Impl>(this)) {}

AudioSystem::~AudioSystem() {
    release();
}

AudioResult AudioSystem::init(int channels, const SystemOptions& options) {
    // An already initialised system returns NotReady instead of being set up again; all parameters
    // are checked before anything is built.
    if (impl->initialised) {
        return AudioResult::NotReady;
    }
    if (channels < 1 || channels > kMaxChannels || options.sampleRate < 8000 ||
        options.sampleRate > 192000 || options.bufferFrames < 16 || options.bufferFrames > 16384) {
        return AudioResult::InvalidParam;
    }
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->voices.clear();
        for (int i = 0; i < channels; ++i) {
            impl->voices.push_back(std::make_unique<Voice>());
        }
        impl->serials.assign(static_cast<std::size_t>(channels), 0);
        impl->offline = options.offline;
        impl->rate = options.sampleRate;
        impl->bufferFrames = options.bufferFrames;
    }
    // The streaming thread is started before the device opens. If the device fails, the thread is
    // stopped, the voices are removed, and initialised stays false.
    if (!options.offline) {
        impl->streamer.start();
        std::string error;
        if (!impl->device.open(options.sampleRate, options.bufferFrames, &Impl::DeviceCallback,
                               impl.get(), &error)) {
            impl->streamer.stop();
            std::lock_guard<std::mutex> lock(impl->mutex);
            impl->voices.clear();
            impl->serials.clear();
            return AudioResult::OutputFailed;
        }
    }
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (!options.offline) {
        // The device may have granted another rate or block size, and the mixer adopts them.
        impl->rate = impl->device.sampleRate();
        impl->bufferFrames = impl->device.bufferFrames();
    }
    impl->initialised = true;
    return AudioResult::Ok;
}

void AudioSystem::release() {
    // Closing the device first means no mixer callback runs while the state is dismantled. Sources
    // and owned objects are moved into locals under the lock and destroyed when this function
    // returns, after the lock is released.
    impl->device.close();
    impl->streamer.stop();
    impl->streamer.clear();
    std::vector<std::shared_ptr<StreamReader>> streams;
    std::vector<std::unique_ptr<SoundData>> sounds;
    std::vector<std::unique_ptr<EchoUnit>> echoes;
    std::vector<std::unique_ptr<Geometry>> geometries;
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        for (auto& voice : impl->voices) {
            streams.push_back(voice->takeSource());
        }
        impl->voices.clear();
        impl->serials.clear();
        sounds.swap(impl->sounds);
        echoes.swap(impl->echoes);
        geometries.swap(impl->geometries);
        impl->initialised = false;
    }
}

bool AudioSystem::isInitialised() const {
    std::lock_guard<std::mutex> lock(impl->mutex);
    return impl->initialised;
}

AudioResult AudioSystem::set3DSettings(float dopplerScale, float distanceFactor,
                                       float rolloffScale) {
    // All three must be finite; the doppler and roll-off scales may be zero, but the distance
    // factor must be positive.
    if (!std::isfinite(dopplerScale) || !std::isfinite(distanceFactor) ||
        !std::isfinite(rolloffScale) || dopplerScale < 0.0f || distanceFactor <= 0.0f ||
        rolloffScale < 0.0f) {
        return AudioResult::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->dopplerScale = dopplerScale;
    impl->distanceFactor = distanceFactor;
    impl->rolloffScale = rolloffScale;
    return AudioResult::Ok;
}

void AudioSystem::get3DSettings(float* dopplerScale, float* distanceFactor,
                                float* rolloffScale) const {
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (dopplerScale != nullptr) {
        *dopplerScale = impl->dopplerScale;
    }
    if (distanceFactor != nullptr) {
        *distanceFactor = impl->distanceFactor;
    }
    if (rolloffScale != nullptr) {
        *rolloffScale = impl->rolloffScale;
    }
}

AudioResult AudioSystem::set3DListenerAttributes(const math::Vector3* position,
                                                 const math::Vector3* /*velocity*/,
                                                 const math::Vector3* forward,
                                                 const math::Vector3* up) {
    if ((position != nullptr && !Finite(*position)) || (forward != nullptr && !Finite(*forward)) ||
        (up != nullptr && !Finite(*up))) {
        return AudioResult::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(impl->mutex);
    const math::Vector3 newForward = forward != nullptr ? *forward : impl->listenerForward;
    const math::Vector3 newUp = up != nullptr ? *up : impl->listenerUp;
    // Left-handed: x = y × z.
    const math::Vector3 right = math::Cross(newUp, newForward);
    if (math::LengthSq(newForward) < 1e-12f || math::LengthSq(right) < 1e-12f) {
        return AudioResult::InvalidParam;
    }
    if (position != nullptr) {
        impl->listenerPosition = *position;
    }
    impl->listenerForward = math::Normalize(newForward);
    impl->listenerRight = math::Normalize(right);
    // Up is rebuilt from the normalised forward and right, so an up that is not perpendicular to
    // forward is corrected and the three axes stay orthonormal.
    impl->listenerUp = math::Cross(impl->listenerForward, impl->listenerRight);
    return AudioResult::Ok;
}

AudioResult AudioSystem::createSound(const std::string& path, std::uint32_t mode, SoundData** sound,
                                     std::string* error) {
    if (sound == nullptr) {
        return AudioResult::InvalidParam;
    }
    *sound = nullptr;
    // Decoding runs without the lock, and initialisation is checked again before the sound is
    // published.
    if (!isInitialised()) {
        return AudioResult::NotReady;
    }
    std::unique_ptr<SoundData> data(new SoundData(this));
    Decoder decoder;
    const AudioResult opened = decoder.open(path, error);
    if (opened != AudioResult::Ok) {
        return opened;
    }
    data->path = path;
    data->mode = mode;
    data->rate = decoder.sampleRate();
    data->channels = decoder.channels();
    data->length = decoder.length();
    // Read counts are in frames; the buffer holds kLoadBlock frames of interleaved samples.
    std::vector<float> block(static_cast<std::size_t>(kLoadBlock * decoder.channels()));
    if ((mode & MODE_STREAM) != 0) {
        // A stream is decoded as it plays; one block now tells a file that
        // opens but holds no audio.
        if (decoder.read(block.data(), 1024) <= 0) {
            if (error != nullptr) {
                *error = "'" + path + "': no audio in the file";
            }
            return AudioResult::FileBad;
        }
    } else {
        for (;;) {
            const std::int64_t got = decoder.read(block.data(), kLoadBlock);
            if (got <= 0) {
                break;
            }
            const std::size_t count = static_cast<std::size_t>(got * decoder.channels());
            // The limit is checked before each append, so a file just over 2^26 samples fails
            // without growing the buffer past it.
            if (data->samples.size() + count > kMaxLoadedSamples) {
                if (error != nullptr) {
                    *error = "'" + path + "': too long to load whole; stream it";
                }
                return AudioResult::FileBad;
            }
            data->samples.insert(data->samples.end(), block.begin(), block.begin() + count);
        }
        if (data->samples.empty()) {
            if (error != nullptr) {
                *error = "'" + path + "': no audio in the file";
            }
            return AudioResult::FileBad;
        }
        // What was decoded, not what the header claimed: a truncated file
        // plays what it holds.
        data->length = static_cast<std::int64_t>(data->samples.size()) / data->channels;
        data->samples.shrink_to_fit();
    }
    std::lock_guard<std::mutex> lock(impl->mutex);
    // The earlier check was made under a separate lock; if the system was released meanwhile, the
    // decoded data is freed here.
    if (!impl->initialised) {
        return AudioResult::NotReady;
    }
    *sound = data.get();
    impl->sounds.push_back(std::move(data));
    return AudioResult::Ok;
}

AudioResult AudioSystem::createEcho(EchoUnit** echo) {
    if (echo == nullptr) {
        return AudioResult::InvalidParam;
    }
    *echo = nullptr;
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (!impl->initialised) {
        return AudioResult::NotReady;
    }
    std::unique_ptr<EchoUnit> unit(new EchoUnit(this));
    // The echo's buffers are sized from the mix rate now in effect, which may be the device's
    // chosen rate.
    unit->resize(impl->rate);
    *echo = unit.get();
    impl->echoes.push_back(std::move(unit));
    return AudioResult::Ok;
}

AudioResult AudioSystem::createGeometry(int maxPolygons, int maxVertices, Geometry** geometry) {
    if (geometry == nullptr) {
        return AudioResult::InvalidParam;
    }
    *geometry = nullptr;
    // At least one polygon and enough vertices for one triangle.
    if (maxPolygons < 1 || maxVertices < 3) {
        return AudioResult::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (!impl->initialised) {
        return AudioResult::NotReady;
    }
    std::unique_ptr<Geometry> made(new Geometry(this, maxPolygons, maxVertices));
    *geometry = made.get();
    impl->geometries.push_back(std::move(made));
    return AudioResult::Ok;
}

AudioResult AudioSystem::playSound(SoundData* sound, bool paused, Channel* channel) {
    // A sound made by another system is refused, since its data is owned there.
    if (channel == nullptr || sound == nullptr || sound->system != this) {
        return AudioResult::InvalidParam;
    }
    *channel = Channel();
    if (!isInitialised()) {
        return AudioResult::NotReady;
    }
    const bool looping = (sound->mode & MODE_LOOP_NORMAL) != 0;
    // Only a looping sound passes its loop count; otherwise 0 goes to the reader or cursor.
    const int loops = looping ? sound->loopCount : 0;
    // The file work of a stream happens here, before the lock.
    std::unique_ptr<MemoryCursor> memory;
    std::shared_ptr<StreamReader> stream;
    if (sound->isStream()) {
        AudioResult opened = AudioResult::Ok;
        stream = StreamReader::open(sound->path, 0, loops, &opened, nullptr);
        if (!stream) {
            return opened;
        }
    } else {
        memory = std::make_unique<MemoryCursor>(&sound->samples, sound->channels, loops);
    }
    // The slot's old source is moved into this local under the lock, so it is destroyed only when
    // the function returns, outside the lock.
    std::shared_ptr<StreamReader> previous;
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        if (!impl->initialised) {
            return AudioResult::NotReady;
        }
        // The first inactive voice is taken, so channels fill from index 0 upward.
        auto free = std::find_if(impl->voices.begin(), impl->voices.end(),
                                 [](const auto& voice) { return !voice->active; });
        if (free == impl->voices.end()) {
            return AudioResult::NoFreeChannel;
        }
        Voice& voice = **free;
        const int index = static_cast<int>(free - impl->voices.begin());
        previous = voice.takeSource();
        voice.start(sound, std::move(memory), stream, sound->rate, impl->rate);
        voice.paused = paused;
        voice.looping = looping;
        voice.is3D = (sound->mode & MODE_3D) != 0;
        voice.headRelative = (sound->mode & MODE_3D_HEADRELATIVE) != 0;
        voice.minDistance = sound->minDistance;
        voice.maxDistance = sound->maxDistance;
        voice.sourceLength = sound->length;
        // Serials skip 0 when they wrap, since 0 marks a free slot: after 4,294,967,295 comes 1.
        const std::uint32_t serial =
            ++impl->lastSerial == 0 ? ++impl->lastSerial : impl->lastSerial;
        impl->serials[static_cast<std::size_t>(index)] = serial;
        *channel = Channel(this, index, serial);
    }
    // The stream reaches the streaming thread only after the voice refers to it and the lock is
    // released.
    if (stream) {
        impl->streamer.add(stream);
    }
    return AudioResult::Ok;
}

// The offline check is made once under the lock. For each block, all streams are serviced outside
// the lock, and then the lock is taken for that block's mix.
AudioResult AudioSystem::mix(float* out, int frames) {
    if (out == nullptr || frames < 0) {
        return AudioResult::InvalidParam;
    }
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        if (!impl->initialised) {
            return AudioResult::NotReady;
        }
        if (!impl->offline) {
            return AudioResult::NotSupported;
        }
    }
    int done = 0;
    while (done < frames) {
        impl->streamer.serviceAll();
        const int count = std::min(Impl::kMixBlock, frames - done);
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->mixBlock(out + done * 2, count);
        done += count;
    }
    return AudioResult::Ok;
}

int AudioSystem::getSampleRate() const {
    std::lock_guard<std::mutex> lock(impl->mutex);
    return impl->rate;
}

int AudioSystem::getBufferFrames() const {
    std::lock_guard<std::mutex> lock(impl->mutex);
    return impl->bufferFrames;
}

std::string AudioSystem::getOutputName() const {
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (!impl->initialised) {
        return "";
    }
    // An uninitialised system reports an empty name.
    return impl->offline ? "offline" : impl->device.driverName();
}

int AudioSystem::getChannelCount() const {
    std::lock_guard<std::mutex> lock(impl->mutex);
    // Counts every voice, playing or not; this is 0 before init and after release.
    return static_cast<int>(impl->voices.size());
}

int AudioSystem::getChannelsPlaying() const {
    std::lock_guard<std::mutex> lock(impl->mutex);
    // Paused voices stay active and so are counted.
    return static_cast<int>(std::count_if(impl->voices.begin(), impl->voices.end(),
                                          [](const auto& voice) { return voice->active; }));
}

}  // namespace quor::audio

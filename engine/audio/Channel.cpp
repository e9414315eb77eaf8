/*
 * Carries out a Channel handle's calls against the system's shared state. Each call takes the
 * system's mutex, which the mixer also uses, and looks the voice up by index and generation, so a
 * handle whose play has ended, or whose slot now holds another play, gets InvalidHandle and
 * changes nothing. Setters check their arguments before taking the lock where they can. Getters
 * check the handle before the output pointer. Calls that refill a stream or run a transform hold
 * the lock only long enough to copy what they need, then do the slower work after releasing it.
 */
#include "audio/Channel.h"

#include <algorithm>
#include <cmath>

#include "audio/SystemState.h"

namespace quor::audio {

namespace {

// True only when all three components are finite; set3DAttributes refuses any other position.
bool Finite(const math::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

AudioResult Channel::stop() {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::shared_ptr<StreamReader> source;
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        if (impl->find(index, generation) == nullptr) {
            return AudioResult::InvalidHandle;
        }
        source = impl->stopVoice(index);
    }
    // A stream's last reference may go here, closing its file outside the
    // lock.
    return AudioResult::Ok;
}

AudioResult Channel::isPlaying(bool* playing) const {
    // The output is cleared before any check, so a stale handle reads false as well as returning
    // InvalidHandle.
    if (playing != nullptr) {
        *playing = false;
    }
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (impl->find(index, generation) == nullptr) {
        return AudioResult::InvalidHandle;
    }
    // Finding the voice is the whole test, so a paused voice still counts as playing.
    if (playing != nullptr) {
        *playing = true;
    }
    return AudioResult::Ok;
}

AudioResult Channel::setPaused(bool paused) {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    Voice* voice = impl->find(index, generation);
    if (voice == nullptr) {
        return AudioResult::InvalidHandle;
    }
    voice->paused = paused;
    return AudioResult::Ok;
}

AudioResult Channel::getPaused(bool* paused) const {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    Voice* voice = impl->find(index, generation);
    if (voice == nullptr) {
        return AudioResult::InvalidHandle;
    }
    // The handle is checked first, so a stale handle with a null output reports InvalidHandle
    // rather than InvalidParam; getVolume and get3DAttributes keep the same order.
    if (paused == nullptr) {
        return AudioResult::InvalidParam;
    }
    *paused = voice->paused;
    return AudioResult::Ok;
}

AudioResult Channel::setVolume(float volume) {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    // NaN is refused here because std::clamp would pass it through unchanged; infinities are
    // clamped to 0 or 1 like any other value.
    if (std::isnan(volume)) {
        return AudioResult::InvalidParam;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    Voice* voice = impl->find(index, generation);
    if (voice == nullptr) {
        return AudioResult::InvalidHandle;
    }
    // Full scale is 1: more would only push the sound into clipping.
    voice->volume = std::clamp(volume, 0.0f, 1.0f);
    return AudioResult::Ok;
}

AudioResult Channel::getVolume(float* volume) const {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    Voice* voice = impl->find(index, generation);
    if (voice == nullptr) {
        return AudioResult::InvalidHandle;
    }
    if (volume == nullptr) {
        return AudioResult::InvalidParam;
    }
    *volume = voice->volume;
    return AudioResult::Ok;
}

AudioResult Channel::setPosition(unsigned int position, TimeUnit unit) {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    if (unit != TIMEUNIT_MS && unit != TIMEUNIT_PCM) {
        return AudioResult::InvalidParam;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::shared_ptr<StreamReader> stream;
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        Voice* voice = impl->find(index, generation);
        if (voice == nullptr) {
            return AudioResult::InvalidHandle;
        }
        // Milliseconds become source frames at the sound's own rate, in 64 bits so the product
        // cannot overflow: 1500 ms at 44100 Hz gives 66150.
        const std::int64_t frame = unit == TIMEUNIT_MS
                                       ? std::int64_t{position} * voice->sourceRate / 1000
                                       : std::int64_t{position};
        // Only a known length (not -1) is checked, and frame 0 is always accepted, so a seek to
        // the start works even on an empty sound; a frame equal to the length is already past the
        // last one.
        if (voice->sourceLength >= 0 && frame >= voice->sourceLength && frame > 0) {
            return AudioResult::InvalidParam;
        }
        voice->seek(frame);
        // The stream is copied out as a shared pointer so it stays alive for the refill below even
        // if the play ends once the lock is released.
        stream = voice->getStream();
    }
    if (stream) {
        // Refill at once rather than wait for the streaming thread, so the
        // gap after a seek stays within one device block.
        stream->service();
        impl->streamer.wake();
    }
    return AudioResult::Ok;
}

AudioResult Channel::getPosition(unsigned int* position, TimeUnit unit) const {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    if (position == nullptr || (unit != TIMEUNIT_MS && unit != TIMEUNIT_PCM)) {
        return AudioResult::InvalidParam;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    Voice* voice = impl->find(index, generation);
    if (voice == nullptr) {
        return AudioResult::InvalidHandle;
    }
    const std::int64_t frame = voice->position();
    // Frames convert to milliseconds at the source rate, rounding down: frame 66150 at 44100 Hz
    // reads 1500. Values beyond the 32-bit range are clamped to its top rather than wrapped.
    const std::int64_t value = unit == TIMEUNIT_MS ? frame * 1000 / voice->sourceRate : frame;
    *position = static_cast<unsigned int>(std::min<std::int64_t>(value, 0xFFFFFFFFll));
    return AudioResult::Ok;
}

AudioResult Channel::setLoopCount(int count) {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    if (count < -1) {
        return AudioResult::InvalidParam;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    Voice* voice = impl->find(index, generation);
    if (voice == nullptr) {
        return AudioResult::InvalidHandle;
    }
    // A voice not playing in loop mode, or one with no source, ignores the count yet still returns
    // Ok.
    if (voice->looping && voice->source() != nullptr) {
        voice->source()->setLoops(count);
    }
    return AudioResult::Ok;
}

AudioResult Channel::set3DAttributes(const math::Vector3* position,
                                     const math::Vector3* /*velocity*/) {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    // The position is validated before the lock; a null position skips this and only tests that
    // the channel is 3D.
    if (position != nullptr && !Finite(*position)) {
        return AudioResult::InvalidParam;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    Voice* voice = impl->find(index, generation);
    if (voice == nullptr) {
        return AudioResult::InvalidHandle;
    }
    if (!voice->is3D) {
        return AudioResult::NotSupported;
    }
    if (position != nullptr) {
        voice->position3D = *position;
    }
    return AudioResult::Ok;
}

AudioResult Channel::get3DAttributes(math::Vector3* position) const {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    Voice* voice = impl->find(index, generation);
    if (voice == nullptr) {
        return AudioResult::InvalidHandle;
    }
    if (position == nullptr) {
        return AudioResult::InvalidParam;
    }
    *position = voice->position3D;
    return AudioResult::Ok;
}

AudioResult Channel::set3DMinMaxDistance(float minimum, float maximum) {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    // A zero or negative minimum is refused, while an equal minimum and maximum is allowed.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum <= 0.0f ||
        maximum < minimum) {
        return AudioResult::InvalidParam;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    Voice* voice = impl->find(index, generation);
    if (voice == nullptr) {
        return AudioResult::InvalidHandle;
    }
    if (!voice->is3D) {
        return AudioResult::NotSupported;
    }
    voice->minDistance = minimum;
    voice->maxDistance = maximum;
    return AudioResult::Ok;
}

AudioResult Channel::get3DOcclusion(float* direct, float* reverb) const {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    Voice* voice = impl->find(index, generation);
    if (voice == nullptr) {
        return AudioResult::InvalidHandle;
    }
    // Either output may be null and is then skipped.
    if (direct != nullptr) {
        *direct = voice->directOcclusion;
    }
    if (reverb != nullptr) {
        *reverb = voice->reverbOcclusion;
    }
    return AudioResult::Ok;
}

AudioResult Channel::addEcho(EchoUnit* echo) {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    if (echo == nullptr || echo->system != system) {
        return AudioResult::InvalidParam;
    }
    AudioSystem::Impl* impl = system->getImpl();
    std::lock_guard<std::mutex> lock(impl->mutex);
    Voice* voice = impl->find(index, generation);
    if (voice == nullptr) {
        return AudioResult::InvalidHandle;
    }
    // Attaching a unit again to its own channel keeps its repeats, since this returns before the
    // resize below.
    if (voice->echo == echo) {
        return AudioResult::Ok;
    }
    // The unit's previous channel loses its echo pointer and this channel's previous unit is
    // marked free, so the link between a voice and a unit stays matched on both sides.
    if (echo->attachedTo() >= 0) {
        impl->voices[static_cast<std::size_t>(echo->attachedTo())]->echo = nullptr;
    }
    if (voice->echo != nullptr) {
        voice->echo->detach();
    }
    // Repeats left from an earlier channel would sound on this one.
    echo->resize(impl->rate);
    echo->channel = index;
    voice->echo = echo;
    return AudioResult::Ok;
}

AudioResult Channel::getSpectrum(float* out, int values, int side, SpectrumWindow window) const {
    if (system == nullptr) {
        return AudioResult::InvalidHandle;
    }
    // values must be a power of two in range: 64 passes, 96 fails because 96 & 95 is 64, not 0.
    if (out == nullptr || values < kMinSpectrumValues || values > kMaxSpectrumValues ||
        (values & (values - 1)) != 0 || side < 0 || side > 1 || window < WINDOW_RECT ||
        window > WINDOW_BLACKMANHARRIS) {
        return AudioResult::InvalidParam;
    }
    AudioSystem::Impl* impl = system->getImpl();
    // The analyser mutex serialises spectrum requests, which share spectrumSamples and the
    // analyser's cached plans; it is taken before the mixer's lock and held across it.
    std::lock_guard<std::mutex> analyserLock(impl->analyserMutex);
    impl->spectrumSamples.resize(static_cast<std::size_t>(values) * 2);
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        Voice* voice = impl->find(index, generation);
        if (voice == nullptr) {
            return AudioResult::InvalidHandle;
        }
        // Copies the latest 2 × values samples of the chosen side while the mixer is locked out;
        // values 1024 gives 2048 samples for a 2048-point transform.
        voice->copyHistory(impl->spectrumSamples.data(), values * 2, side);
    }
    // The transform runs outside the mixer's lock.
    return impl->analyser.analyse(impl->spectrumSamples.data(), values, window, out)
               ? AudioResult::Ok
               : AudioResult::InvalidParam;
}

}  // namespace quor::audio

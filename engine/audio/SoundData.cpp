/*
 * Stores a loaded sound's settable properties, checking each one before it is kept, and releases
 * the sound. release() stops every active voice still playing it and removes it from the system's
 * list, all under the system's mutex.
 */
#include "audio/SoundData.h"

#include <algorithm>
#include <cmath>

#include "audio/SystemState.h"

namespace quor::audio {

AudioResult SoundData::setMode(std::uint32_t newMode) {
    // Each group changes only when one of its bits is given; the 3D and
    // stream bits describe how the sound was made and stay.
    constexpr std::uint32_t kLoop = MODE_LOOP_OFF | MODE_LOOP_NORMAL;
    constexpr std::uint32_t kRelative = MODE_3D_HEADRELATIVE | MODE_3D_WORLDRELATIVE;
    // Both bits of one group at once is refused before either group changes, so a bad call leaves
    // mode untouched.
    if ((newMode & kLoop) == kLoop || (newMode & kRelative) == kRelative) {
        return AudioResult::InvalidParam;
    }
    if ((newMode & kLoop) != 0) {
        mode = (mode & ~kLoop) | (newMode & kLoop);
    }
    if ((newMode & kRelative) != 0) {
        mode = (mode & ~kRelative) | (newMode & kRelative);
    }
    return AudioResult::Ok;
}

AudioResult SoundData::setLoopCount(int count) {
    // Any count from -1 up is stored as given; lower values are refused.
    if (count < -1) {
        return AudioResult::InvalidParam;
    }
    loopCount = count;
    return AudioResult::Ok;
}

AudioResult SoundData::set3DMinMaxDistance(float minimum, float maximum) {
    // Rejects NaN, infinity, a zero or negative minimum and a maximum below the minimum; a minimum
    // equal to the maximum is accepted.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum <= 0.0f ||
        maximum < minimum) {
        return AudioResult::InvalidParam;
    }
    minDistance = minimum;
    maxDistance = maximum;
    return AudioResult::Ok;
}

void SoundData::get3DMinMaxDistance(float* minimum, float* maximum) const {
    if (minimum != nullptr) {
        *minimum = minDistance;
    }
    if (maximum != nullptr) {
        *maximum = maxDistance;
    }
}

AudioResult SoundData::getLength(unsigned int* value, TimeUnit unit) const {
    if (value == nullptr || length < 0 || (unit != TIMEUNIT_MS && unit != TIMEUNIT_PCM)) {
        return AudioResult::InvalidParam;
    }
    // Milliseconds round down: 66150 frames at 44100 Hz give 66150000 / 44100 = 1500 ms. Values
    // above 0xFFFFFFFF are clamped rather than wrapped.
    const std::int64_t result = unit == TIMEUNIT_MS ? length * 1000 / rate : length;
    *value = static_cast<unsigned int>(std::min<std::int64_t>(result, 0xFFFFFFFFll));
    return AudioResult::Ok;
}

void SoundData::release() {
    AudioSystem::Impl* impl = system->getImpl();
    // streams keeps what stopVoice hands back; it is declared before the lock, like self, so the
    // readers are destroyed only after the mutex is released.
    std::vector<std::shared_ptr<StreamReader>> streams;
    std::unique_ptr<SoundData> self;
    std::lock_guard<std::mutex> lock(impl->mutex);
    for (std::size_t i = 0; i < impl->voices.size(); ++i) {
        // Only active voices playing this sound are stopped.
        if (impl->voices[i]->active && impl->voices[i]->sound == this) {
            streams.push_back(impl->stopVoice(static_cast<int>(i)));
        }
    }
    auto found = std::find_if(impl->sounds.begin(), impl->sounds.end(),
                              [this](const auto& sound) { return sound.get() == this; });
    if (found != impl->sounds.end()) {
        self = std::move(*found);
        impl->sounds.erase(found);
    }
    // `self` is destroyed after the lock is released (declared before it),
    // and so are the streams.
}

}  // namespace quor::audio

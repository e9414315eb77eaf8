/*
 * Wraps one SDL2 audio device that pulls interleaved float stereo through a plain function
 * pointer. open resets any earlier state, brings up SDL's audio subsystem or, failing that, the
 * dummy driver, then opens the device and unpauses it. close undoes whichever init path was taken;
 * the subsystem and directInit flags record which one it was. The rate and block size the device
 * actually granted replace the requested ones, and those are what callers read back.
 */
#include "audio/AudioDevice.h"

#include <SDL.h>

#include <cstring>

namespace quor::audio {

AudioDevice::~AudioDevice() {
    close();
}

// SDL passes a byte count; each stereo float frame is 8 bytes, so a 4096-byte request reaches the
// user callback as 512 frames.
void AudioDevice::Trampoline(void* user, std::uint8_t* stream, int length) {
    auto* self = static_cast<AudioDevice*>(user);
    self->callback(self->user, reinterpret_cast<float*>(stream),
                   length / static_cast<int>(sizeof(float) * 2));
}

bool AudioDevice::openDevice(int wantedRate, int wantedFrames) {
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = wantedRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(wantedFrames);
    want.callback = &AudioDevice::Trampoline;
    want.userdata = this;
    // SDL converts our float stereo to whatever the device takes; only the
    // rate and the block size may change, and the mixer follows them.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    // On failure nothing is recorded; open decides whether to retry on the dummy driver.
    if (device == 0) {
        return false;
    }
    rate = have.freq;
    frames = have.samples;
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name != nullptr ? name : "";
    return true;
}

bool AudioDevice::open(int wantedRate, int wantedFrames, Callback function, void* userData,
                       std::string* error) {
    // Closing first lets open be called on an already open device without leaking the device or a
    // subsystem reference.
    close();
    callback = function;
    user = userData;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        // No driver at all initialised; the dummy one always can.
        if (SDL_AudioInit("dummy") != 0) {
            if (error != nullptr) {
                *error = std::string("audio output: ") + SDL_GetError();
            }
            return false;
        }
        directInit = true;
    } else {
        subsystem = true;
    }
    // If the default device fails after the subsystem came up, one switch to the dummy driver is
    // tried; when dummy is already the driver, a retry would fail the same way, so it is skipped.
    if (!openDevice(wantedRate, wantedFrames)) {
        const char* current = SDL_GetCurrentAudioDriver();
        const bool onDummy = current != nullptr && std::strcmp(current, "dummy") == 0;
        if (onDummy || SDL_AudioInit("dummy") != 0 || !openDevice(wantedRate, wantedFrames)) {
            if (error != nullptr) {
                *error = std::string("audio output: ") + SDL_GetError();
            }
            close();
            return false;
        }
    }
    // SDL opens devices paused; callbacks start only once the device is unpaused.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void AudioDevice::close() {
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    if (subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem = false;
    } else if (directInit) {
        // The dummy fallback was started outside SDL's subsystem count.
        SDL_AudioQuit();
        directInit = false;
    }
    // After this, sampleRate and bufferFrames report 0 for a closed device.
    rate = frames = 0;
    driver.clear();
}

}  // namespace quor::audio

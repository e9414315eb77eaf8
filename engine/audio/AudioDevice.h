// The output device: SDL2's audio callback asking for float stereo frames.
// Internal to the audio layer, which owns SDL's audio subsystem; the
// platform layer owns the rest of SDL.
#pragma once

#include <cstdint>
#include <string>

namespace quor::audio {

class AudioDevice {
public:
    // Called on SDL's audio thread for `frames` interleaved stereo frames.
    using Callback = void (*)(void* user, float* out, int frames);

    AudioDevice() = default;
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the default device and starts the callback. When that device
    // cannot be opened (a machine without sound), SDL's dummy driver is
    // used instead, which runs the callback in real time into nothing, so
    // the engine behaves the same. False, with *error set, when neither
    // opens.
    bool open(int rate, int frames, Callback callback, void* user, std::string* error);
    // Stops the callback; no call is running when it returns.
    void close();

    int sampleRate() const { return rate; }
    int bufferFrames() const { return frames; }
    // SDL's name for the driver in use ("pulseaudio", "alsa", "dummy", ...).
    const std::string& driverName() const { return driver; }

private:
    static void Trampoline(void* user, std::uint8_t* stream, int length);
    bool openDevice(int wantedRate, int wantedFrames);

    std::uint32_t device = 0;
    bool subsystem = false;
    bool directInit = false;
    int rate = 0;
    int frames = 0;
    std::string driver;
    Callback callback = nullptr;
    void* user = nullptr;
};

}  // namespace quor::audio

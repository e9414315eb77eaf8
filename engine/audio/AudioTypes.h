// Shared definitions of the audio layer: results, sound mode bits, time units,
// spectrum windows and the system's start-up options.
//
// The layer (docs/audio.md): AudioSystem mixes up to 32 channels in float on
// SDL's audio thread, or into a caller's buffer when offline. SoundData is a
// sound loaded whole or streamed from disk; Channel is a handle to one play of
// it; EchoUnit is an echo effect a channel can carry; Geometry holds the
// polygons that occlude 3D channels. Only this layer includes SDL audio,
// libsndfile and kissfft.
#pragma once

#include <cstdint>

#include "Api.h"

namespace quor::audio {

enum class AudioResult : std::int32_t {
    Ok = 0,
    // The channel has stopped or ended, or the handle never named one.
    InvalidHandle,
    InvalidParam,
    // The system is not initialised, or has been released.
    NotReady,
    FileNotFound,
    // The file could not be decoded: corrupt, truncated before any audio, or
    // a format libsndfile does not read.
    FileBad,
    NoFreeChannel,
    // No audio device could be opened, not even SDL's dummy one.
    OutputFailed,
    // The operation does not apply: a 3D call on a 2D sound, mix() on a
    // system that plays to a device.
    NotSupported,
};

// A short English text for a result, for messages and logs.
QUOR_API const char* describe(AudioResult result);

// Mode bits of a sound. The engine's creation modes are combinations of
// these exact values (0x42, 0xC2, 0x52, 0xD2), so they must not change.
// SoundData::setMode changes only the groups (loop, 3D-relative) whose bits
// it is given.
enum SoundMode : std::uint32_t {
    MODE_DEFAULT = 0x0,
    MODE_LOOP_OFF = 0x1,
    // Loops by the sound's loop count; without it a sound plays once.
    MODE_LOOP_NORMAL = 0x2,
    // Positional: attenuated by distance, panned, occluded, with echo.
    MODE_3D = 0x10,
    // Mixed by our own mixer. Every sound is; the bit is kept for callers.
    MODE_SOFTWARE = 0x40,
    // Decoded from disk while playing instead of loaded whole.
    MODE_STREAM = 0x80,
    // A 3D position relative to the listener, or in world space.
    MODE_3D_HEADRELATIVE = 0x40000,
    MODE_3D_WORLDRELATIVE = 0x80000,
};

enum TimeUnit : std::uint32_t {
    TIMEUNIT_MS = 1,
    // Sample frames of the sound's own rate.
    TIMEUNIT_PCM = 2,
};

enum SpectrumWindow : std::int32_t {
    WINDOW_RECT = 0,
    WINDOW_TRIANGLE = 1,
    WINDOW_HAMMING = 2,
    WINDOW_HANNING = 3,
    WINDOW_BLACKMAN = 4,
    WINDOW_BLACKMANHARRIS = 5,
};

struct QUOR_API SystemOptions {
    // Mix only when the caller asks (AudioSystem::mix), with no device and
    // no streaming thread: streams are decoded inside mix(), so the output
    // is the same on every run.
    bool offline = false;
    // The rate asked of the device (it may give another) or the offline rate.
    int sampleRate = 48000;
    // Frames per device callback: 512 at 48 kHz is 10.7 ms.
    int bufferFrames = 512;
};

// The most channels a system can be initialised with.
constexpr int kMaxChannels = 64;
// getSpectrum accepts powers of two in this range.
constexpr int kMinSpectrumValues = 64;
constexpr int kMaxSpectrumValues = 4096;

}  // namespace quor::audio

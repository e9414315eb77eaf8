// Sound files for the audio and sound tests, written with libsndfile so every
// fixture is made by the test that uses it.
#include "audio/SoundFiles.h"

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace quor::test {

// Frames before `from` stay zero, and the phase counts from `from`, so the tone starts at phase
// zero there; at rate 48000 and 1000 Hz, frame from + 12 gives phase π/2 and a sample equal to
// `amplitude`.
std::vector<float> MakeTone(int rate, int channels, int frames, double frequency, float amplitude,
                            int from) {
    // One float per channel per frame, interleaved; the product is formed in size_t so large frame
    // counts do not overflow int.
    std::vector<float> samples(static_cast<std::size_t>(frames) * channels, 0.0f);
    for (int i = from; i < frames; ++i) {
        const double phase = 2.0 * M_PI * frequency * (i - from) / rate;
        for (int c = 0; c < channels; ++c) {
            // Every channel of a frame gets the same sample.
            samples[static_cast<std::size_t>(i) * channels + c] =
                amplitude * static_cast<float>(std::sin(phase));
        }
    }
    return samples;
}

bool WriteSoundFile(const std::string& path, SoundFileKind kind, int rate, int channels,
                    const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    switch (kind) {
        case SoundFileKind::WavFloat:
            info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
            break;
        case SoundFileKind::Wav16:
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            break;
        case SoundFileKind::Flac:
            info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
            break;
        case SoundFileKind::Ogg:
            info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
            break;
        case SoundFileKind::Mp3:
            info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
            break;
    }
    // sf_open returns null when libsndfile cannot write this path or format, for example a build
    // without Ogg or MPEG support; the caller then gets false.
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    // Integer division drops any trailing partial frame.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    // The file is closed even after a short write; true needs both the full write and a clean
    // close.
    return sf_close(file) == 0 && written;
}

}  // namespace quor::test

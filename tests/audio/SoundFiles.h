// Sound files written by the tests: tones in WAV, FLAC, Ogg or MP3.
#pragma once

#include <string>
#include <vector>

namespace quor::test {

enum class SoundFileKind { WavFloat, Wav16, Flac, Ogg, Mp3 };

// Interleaved samples of a sine of `frequency` Hz, starting at frame `from`.
std::vector<float> MakeTone(int rate, int channels, int frames, double frequency, float amplitude,
                            int from);
bool WriteSoundFile(const std::string& path, SoundFileKind kind, int rate, int channels,
                    const std::vector<float>& samples);

}  // namespace quor::test

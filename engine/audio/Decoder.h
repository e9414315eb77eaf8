// Reads sound files through libsndfile (WAV, OGG Vorbis, FLAC, MP3) as
// interleaved floats of one or two channels. Internal to the audio layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioTypes.h"

struct sf_private_tag;

namespace quor::audio {

class Decoder {
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // On failure returns FileNotFound or FileBad and writes the reason,
    // naming the file, into *error when error is not null.
    AudioResult open(const std::string& path, std::string* error);
    void close();

    // 1 or 2: files with more channels are folded into two.
    int channels() const { return outChannels; }
    int sampleRate() const { return rate; }
    // Frames in the file, or -1 when the header does not say (or says
    // something impossible, as truncated Ogg files do).
    std::int64_t length() const { return frames; }

    // Reads up to `count` frames into `out` (count × channels() floats).
    // Fewer than asked means the end of the file or a decoding error.
    std::int64_t read(float* out, std::int64_t count);
    // Places the next read at `frame`. False when the file cannot seek.
    bool seek(std::int64_t frame);

private:
    sf_private_tag* file = nullptr;
    int fileChannels = 0;
    int outChannels = 0;
    int rate = 0;
    std::int64_t frames = -1;
    // MP3 and Ogg: seeks decode their way in from earlier.
    bool lossy = false;
    std::vector<float> scratch;
};

// Converts `count` frames of 1 or 2 channels to stereo. Mono is copied to
// both sides. `out` may not overlap `in`.
void ToStereo(const float* in, int channels, std::int64_t count, float* out);

}  // namespace quor::audio

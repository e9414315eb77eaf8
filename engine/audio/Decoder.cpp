#include "audio/Decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quor::audio {

namespace {

// The lossy decoders behind libsndfile do not seek sample-exactly. After a
// seek, libmpg123 gives up to about 4,600 frames of silence or wrong audio
// (tonal MP3 files of every length), and Vorbis gets the first overlap
// window wrong (up to about 900 frames, 1.3 off). Seeking this far earlier
// and decoding up to the target gives the samples a read from the start
// gives (checked on this machine).
constexpr std::int64_t kLossySeekPreroll = 8192;

constexpr int kMaxFileChannels = 64;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;

void SetError(std::string* error, const std::string& path, const std::string& reason) {
    if (error != nullptr) {
        *error = "'" + path + "': " + reason;
    }
}

}  // namespace

Decoder::~Decoder() {
    close();
}

AudioResult Decoder::open(const std::string& path, std::string* error) {
    close();
    std::error_code code;
    if (!std::filesystem::exists(path, code)) {
        SetError(error, path, "no such file");
        return AudioResult::FileNotFound;
    }
    if (!std::filesystem::is_regular_file(path, code)) {
        SetError(error, path, "not a regular file");
        return AudioResult::FileBad;
    }
    SF_INFO info{};
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    if (handle == nullptr) {
        SetError(error, path, sf_strerror(nullptr));
        return AudioResult::FileBad;
    }
    if (info.channels < 1 || info.channels > kMaxFileChannels || info.samplerate < kMinRate ||
        info.samplerate > kMaxRate) {
        sf_close(handle);
        SetError(error, path, "unsupported channel count or sample rate");
        return AudioResult::FileBad;
    }
    file = handle;
    fileChannels = info.channels;
    outChannels = std::min(info.channels, 2);
    rate = info.samplerate;
    // Truncated Ogg files report INT64_MAX frames: treat anything beyond a
    // day of audio as unknown rather than trusting it.
    const std::int64_t day = std::int64_t{rate} * 86400;
    frames = info.frames >= 0 && info.frames <= day ? info.frames : -1;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    lossy = container == SF_FORMAT_MPEG || container == SF_FORMAT_OGG;
    return AudioResult::Ok;
}

void Decoder::close() {
    if (file != nullptr) {
        sf_close(file);
        file = nullptr;
    }
    fileChannels = outChannels = rate = 0;
    frames = -1;
    lossy = false;
}

std::int64_t Decoder::read(float* out, std::int64_t count) {
    if (file == nullptr || count <= 0) {
        return 0;
    }
    if (fileChannels == outChannels) {
        const sf_count_t got = sf_readf_float(file, out, count);
        return got > 0 ? got : 0;
    }
    // More than two channels: even ones go left, odd ones right, averaged.
    std::int64_t done = 0;
    constexpr std::int64_t kBlock = 1024;
    scratch.resize(static_cast<std::size_t>(kBlock * fileChannels));
    while (done < count) {
        const sf_count_t want = std::min(kBlock, count - done);
        const sf_count_t got = sf_readf_float(file, scratch.data(), want);
        if (got <= 0) {
            break;
        }
        const float leftShare = 1.0f / static_cast<float>((fileChannels + 1) / 2);
        const float rightShare = 1.0f / static_cast<float>(fileChannels / 2);
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = scratch.data() + i * fileChannels;
            float left = 0.0f;
            float right = 0.0f;
            for (int c = 0; c < fileChannels; ++c) {
                (c % 2 == 0 ? left : right) += frame[c];
            }
            out[(done + i) * 2] = left * leftShare;
            out[(done + i) * 2 + 1] = right * rightShare;
        }
        done += got;
        if (got < want) {
            break;
        }
    }
    return done;
}

bool Decoder::seek(std::int64_t frame) {
    if (file == nullptr || frame < 0) {
        return false;
    }
    if (!lossy || frame == 0) {
        return sf_seek(file, frame, SEEK_SET) >= 0;
    }
    const std::int64_t start = std::max<std::int64_t>(0, frame - kLossySeekPreroll);
    if (sf_seek(file, start, SEEK_SET) < 0) {
        return false;
    }
    std::vector<float> discard(static_cast<std::size_t>(1024 * fileChannels));
    std::int64_t left = frame - start;
    while (left > 0) {
        const sf_count_t want = std::min<std::int64_t>(1024, left);
        const sf_count_t got = sf_readf_float(file, discard.data(), want);
        if (got <= 0) {
            break;
        }
        left -= got;
    }
    return true;
}

void ToStereo(const float* in, int channels, std::int64_t count, float* out) {
    if (channels == 2) {
        std::copy(in, in + count * 2, out);
        return;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        out[i * 2] = in[i];
        out[i * 2 + 1] = in[i];
    }
}

}  // namespace quor::audio

// CPU cost of the audio layer, as ratios to baselines taken in the same run:
//   - mixing one second of 32 streamed channels (stereo MP3 at 44.1 kHz,
//     resampled to 48 kHz, 3D, echo on half of them), against one second of
//     real time and against libsndfile decoding the same audio alone;
//   - one 512-value spectrum call, against a bare 1024-point kissfft.
// The system mixes offline, so decoding and mixing both run on the timed
// thread and the thread's CPU clock sees all of it.
//
// Usage: quor-audio-bench [repetitions]   (default 9; medians are reported)
#include <kiss_fftr.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audio/AudioSystem.h"
#include "audio/Channel.h"
#include "audio/EchoUnit.h"
#include "audio/SoundData.h"

namespace {

namespace fs = std::filesystem;
using namespace quor;

constexpr int kMixRate = 48000;
constexpr int kFileRate = 44100;
constexpr int kChannels = 32;
// The file is 12 s long, which leaves room for DecodeOnly's start positions (under 8 s) plus the
// one second it reads, so the decoders rarely reach the end.
constexpr int kSeconds = 12;

// CPU time of the calling thread only, not wall time, so waits and other threads do not count.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Takes a copy so sorting leaves the caller's order alone; an even count averages the two middle
// values, e.g. {3, 1, 2, 4} sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Chords and noise, so the encoder and decoder work as on music.
bool WriteMusic(const std::string& path) {
    // Fixed seed, so every run encodes the same file.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    const int frames = kFileRate * kSeconds;
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kFileRate;
        // The root steps up one semitone every half second (22050 frames) and wraps after 12
        // steps, i.e. 6 s; e.g. i = 44100 gives step 2 and 110 * 2^(2/12), about 123.5 Hz.
        const double root = 110.0 * std::pow(2.0, (i / (kFileRate / 2)) % 12 / 12.0);
        // Root, 1.25 and 1.5 times the root; three unit sines scaled by 0.2 peak at 0.6, and with
        // noise of at most 0.05 the signal stays under full scale.
        const double chord = std::sin(2 * M_PI * root * t) + std::sin(2 * M_PI * root * 1.25 * t) +
                             std::sin(2 * M_PI * root * 1.5 * t);
        // Interleaved stereo: left at 2i, right at 2i + 1, each with its own noise draw.
        samples[static_cast<std::size_t>(i) * 2] = static_cast<float>(0.2 * chord) + noise(random);
        samples[static_cast<std::size_t>(i) * 2 + 1] =
            static_cast<float>(0.2 * chord) + noise(random);
    }
    SF_INFO info{};
    info.samplerate = kFileRate;
    info.channels = 2;
    // MP3 output; if libsndfile cannot encode it, sf_open returns null and the caller stops.
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    sf_writef_float(file, samples.data(), frames);
    // Success is judged by sf_close alone.
    return sf_close(file) == 0;
}

// libsndfile alone: 32 decoders each reading one second, at staggered
// places as the channels are.
double DecodeOnly(const std::string& path, int round) {
    // Opening and seeking happen before the clock starts, so only reading is timed.
    std::vector<SNDFILE*> files;
    for (int i = 0; i < kChannels; ++i) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr) {
            std::fprintf(stderr, "cannot reopen %s\n", path.c_str());
            std::exit(1);
        }
        // Channel i starts 4410 frames (0.1 s) later than channel i - 1, and each round shifts all
        // of them by one second, wrapping at 8 s; e.g. i = 31, round = 3 gives 136710 + 132300 =
        // 269010 frames, about 6.1 s.
        sf_seek(file, (static_cast<sf_count_t>(i) * 4410 + round * kFileRate) % (8 * kFileRate),
                SEEK_SET);
        files.push_back(file);
    }
    std::vector<float> block(2048 * 2);
    const double start = ThreadSeconds();
    for (SNDFILE* file : files) {
        // left counts the frames still owed from one second of 44100; each read asks for at most
        // 2048.
        for (int left = kFileRate; left > 0;) {
            const sf_count_t got = sf_readf_float(file, block.data(), std::min(left, 2048));
            // At the end of the file the decoder rewinds and reads on, as a looping channel would.
            if (got <= 0) {
                sf_seek(file, 0, SEEK_SET);
                continue;
            }
            left -= static_cast<int>(got);
        }
    }
    const double spent = ThreadSeconds() - start;
    for (SNDFILE* file : files) {
        sf_close(file);
    }
    return spent;
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument gives 0 from atoi and is raised to 1.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const fs::path folder = fs::temp_directory_path() / "quor-audio-bench";
    fs::create_directories(folder);
    const std::string path = (folder / "music.mp3").string();
    if (!WriteMusic(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }

    audio::SystemOptions options;
    // Offline, so mix() runs the mixing on this thread when called, and the thread CPU clock sees
    // it.
    options.offline = true;
    options.sampleRate = kMixRate;
    audio::AudioSystem system;
    if (system.init(kChannels, options) != audio::AudioResult::Ok) {
        std::fprintf(stderr, "cannot start the audio system\n");
        return 1;
    }
    audio::SoundData* sound = nullptr;
    std::string error;
    // Streamed and looped: each channel decodes from the file itself and never runs out of audio.
    if (system.createSound(path,
                           audio::MODE_STREAM | audio::MODE_3D | audio::MODE_LOOP_NORMAL |
                               audio::MODE_3D_WORLDRELATIVE,
                           &sound, &error) != audio::AudioResult::Ok) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<audio::Channel> channels(kChannels);
    for (int i = 0; i < kChannels; ++i) {
        system.playSound(sound, false, &channels[i]);
        // Channels sit 8 units from the listener, 0.4 rad apart in the horizontal plane; 32 steps
        // span 12.8 rad, about two turns.
        const float angle = static_cast<float>(i) * 0.4f;
        const math::Vector3 where(8.0f * std::sin(angle), 0.0f, 8.0f * std::cos(angle));
        channels[i].set3DAttributes(&where, nullptr);
        // Starts 100 ms apart, up to 3.1 s for channel 31, the same stagger DecodeOnly uses (4410
        // frames at 44.1 kHz).
        channels[i].setPosition(static_cast<unsigned int>(i) * 100, audio::TIMEUNIT_MS);
        // Even channels only: 16 of the 32 get an echo.
        if (i % 2 == 0) {
            audio::EchoUnit* echo = nullptr;
            system.createEcho(&echo);
            channels[i].addEcho(echo);
        }
    }

    std::vector<float> out(512 * 2);
    auto mixSecond = [&] {
        // 48000 / 512 leaves a remainder: 93 full blocks of 512 and a last one of 384 frames.
        for (int done = 0; done < kMixRate; done += 512) {
            system.mix(out.data(), std::min(512, kMixRate - done));
        }
    };
    // Not timed.
    mixSecond();  // warm up: rings full, FFT plans made

    std::vector<double> mixTimes;
    std::vector<double> decodeTimes;
    for (int r = 0; r < repetitions; ++r) {
        // Only mixing falls inside this interval; DecodeOnly times its own reads, and passing r
        // shifts its start positions each repetition.
        const double start = ThreadSeconds();
        mixSecond();
        mixTimes.push_back(ThreadSeconds() - start);
        decodeTimes.push_back(DecodeOnly(path, r));
    }

    // Spectrum: our call against a bare kissfft of the same size.
    constexpr int kCalls = 2000;
    std::vector<float> spectrum(512);
    std::vector<double> spectrumTimes;
    std::vector<double> fftTimes;
    // A real 1024-point transform fills 513 bins (N / 2 + 1).
    kiss_fftr_cfg fft = kiss_fftr_alloc(1024, 0, nullptr, nullptr);
    std::vector<float> samples(1024, 0.25f);
    std::vector<kiss_fft_cpx> bins(513);
    for (int r = 0; r < repetitions; ++r) {
        double start = ThreadSeconds();
        for (int i = 0; i < kCalls; ++i) {
            channels[0].getSpectrum(spectrum.data(), 512, 0, audio::WINDOW_BLACKMAN);
        }
        // Per-call time in seconds.
        spectrumTimes.push_back((ThreadSeconds() - start) / kCalls);
        start = ThreadSeconds();
        for (int i = 0; i < kCalls; ++i) {
            // One sample changes on each call, so no two calls in a row transform identical input.
            samples[static_cast<std::size_t>(i % 1024)] += 1e-6f;
            kiss_fftr(fft, samples.data(), bins.data());
        }
        fftTimes.push_back((ThreadSeconds() - start) / kCalls);
    }
    kiss_fftr_free(fft);

    const double mix = Median(mixTimes);
    const double decode = Median(decodeTimes);
    const double call = Median(spectrumTimes);
    const double bare = Median(fftTimes);
    std::printf("mix 1 s, 32 streamed MP3 channels (3D, 16 with echo), %d repetitions\n",
                repetitions);
    // The mix time is CPU seconds for one second of audio, so it doubles as the fraction of real
    // time: 0.050 s prints as 50.0 ms and 0.050.
    std::printf("  CPU %.1f ms = %.3f of real time; decoding alone %.1f ms (mix / decode %.2f)\n",
                mix * 1e3, mix, decode * 1e3, mix / decode);
    std::printf("spectrum, 512 values, Blackman\n");
    std::printf("  %.2f us a call; bare 1024-point kissfft %.2f us (ratio %.2f)\n", call * 1e6,
                bare * 1e6, call / bare);
    system.release();
    fs::remove_all(folder);
    return 0;
}

// The demo's music as the demo hears it: the generated track loads through
// the sound manager, lasts the whole demo, is clean (no clipping, no offset,
// a sensible loudness, a seamless loop), and its spectrum moves the beat
// cubes and the balls with beats in the values they read. The generator
// makes the same bytes on every run.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DataSet.h"
#include "audio/AudioSystem.h"
#include "audio/SoundData.h"
#include "sound/Sound.h"
#include "sound/SoundControl.h"
#include "support/TempDir.h"

namespace quor::sound {
namespace {

const std::string kTrack = std::string(QUOR_DATA_DIR) + "/music.mp3";

// How long the demo runs at 60 frames a second, scene by scene, each with the
// 2/3 s fade that ends it: the opening (6 s, then four morphs of 8/3 s), the
// chill scene at its longest (the camera's 23.56 s swing and the deepest
// house, 41 s), the city (2,930 steps, one a frame), the tunnel (box 7 from
// z = 340 at 7 a second), the beat cubes (3 + 14.5 + 3 + 9 + 8 + 2 + 11 s)
// and the balls (40 s).
constexpr double kFade = 1.0 / 1.5;
constexpr double kDemoSeconds = (6.0 + 4 * 8.0 / 3.0 + kFade) + (23.56 + 41.0 + kFade) +
                                (2930.0 / 60.0 + kFade) + (340.0 / 7.0 + kFade) + (50.5 + kFade) +
                                (40.0 + kFade);

// The sections of the track written for the beat cubes (bars 92 to 116) and
// the balls (bars 120 to 142), in seconds.
constexpr double kCubesFrom = 176.6;
constexpr double kCubesTo = 224.6;
constexpr double kBallsFrom = 230.4;
constexpr double kBallsTo = 274.6;

// The track's beat: 125 a minute from its first frame, in bars of four.
constexpr double kBeat = 60.0 / 125.0;
constexpr double kStep = kBeat / 4;
constexpr double kBar = kBeat * 4;

constexpr int kMixRate = 48000;
constexpr int kFrameRate = 60;

// What the two scenes compute from the spectrum in one frame.
struct SceneLevels {
    double seconds;
    // The beat cubes' three columns: the bottom cube's height, mean x gain
    // - 0.001 (the cube rests on the floor when it is negative).
    float columns[3];
    // The balls' five bands: the glow, value x 8 (full at 1).
    float glow[5];
};

// The mean of spectrum values [from, to), summed in floats as the scene does.
float BandMean(const float* spectrum, int from, int to) {
    float sum = 0.0f;
    for (int i = from; i < to; ++i) {
        sum += spectrum[i];
    }
    return sum / static_cast<float>(to - from);
}

// Plays the track once through, offline, as the demo plays it (looping,
// streamed, full volume) and reads the spectrum once a frame.
class MusicTrack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        audio::SystemOptions options;
        options.offline = true;
        options.sampleRate = kMixRate;
        SoundControl control(nullptr, options);
        SoundParameters params;
        params.identifier = "music";
        params.loop = true;
        params.stream = true;
        params.volume = 1.0f;
        std::string error;
        Sound* music = control.CreateSound(kTrack, params, &error);
        ASSERT_NE(music, nullptr) << error;
        control.PlayByID("music");
        ASSERT_TRUE(music->isPlaying());
        unsigned int length = 0;
        ASSERT_EQ(music->getAudioSound()->getLength(&length, audio::TIMEUNIT_MS),
                  audio::AudioResult::Ok);
        lengthMs = length;

        const int frames = static_cast<int>(length / 1000.0 * kFrameRate);
        std::vector<float> out(kMixRate / kFrameRate * 2);
        float spectrum[Sound::kSpectrumSize];
        levels.reserve(static_cast<std::size_t>(frames));
        for (int f = 0; f < frames; ++f) {
            ASSERT_EQ(control.getAudioSystem()->mix(out.data(), kMixRate / kFrameRate),
                      audio::AudioResult::Ok);
            std::fill(spectrum, spectrum + Sound::kSpectrumSize, 0.0f);
            music->getSpectrum(spectrum);
            SceneLevels level{};
            level.seconds = static_cast<double>(f + 1) / kFrameRate;
            level.columns[0] = BandMean(spectrum, 0, 170) * 235.0f - 0.001f;
            level.columns[1] = BandMean(spectrum, 171, 341) * 435.0f - 0.001f;
            level.columns[2] = BandMean(spectrum, 342, 511) * 1535.0f - 0.001f;
            for (int b = 0; b < 5; ++b) {
                level.glow[b] = spectrum[b] * 8.0f;
            }
            levels.push_back(level);
        }
        unsigned int ms = 0;
        music->getTime(&ms);
        endMs = ms;
        control.Release();
    }

    // The fraction-th smallest of `values` (0.5 the median).
    static float Quantile(std::vector<float> values, double fraction) {
        std::sort(values.begin(), values.end());
        const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
        return values[at];
    }

    // The values `pick` takes from the frames between `from` and `to`
    // seconds whose time into the current `period` is in [after, before).
    template <typename Pick>
    static std::vector<float> Collect(double from, double to, double period, double after,
                                      double before, Pick pick) {
        std::vector<float> values;
        for (const SceneLevels& level : levels) {
            const double phase = std::fmod(level.seconds, period);
            if (level.seconds >= from && level.seconds < to && phase >= after && phase < before) {
                values.push_back(pick(level));
            }
        }
        return values;
    }

    static float Mean(const std::vector<float>& values) {
        float sum = 0.0f;
        for (float value : values) {
            sum += value;
        }
        return values.empty() ? 0.0f : sum / static_cast<float>(values.size());
    }

    static inline std::vector<SceneLevels> levels;
    static inline unsigned int lengthMs = 0;
    static inline unsigned int endMs = 0;
};

TEST_F(MusicTrack, PlaysThroughTheSoundManagerForTheWholeDemo) {
    ASSERT_FALSE(levels.empty());
    EXPECT_GE(lengthMs / 1000.0, kDemoSeconds) << "the demo runs " << kDemoSeconds << " s";
    // The channel played the whole track (a frame short of its end).
    EXPECT_NEAR(endMs, lengthMs, 1000.0 / kFrameRate + 1);
}

// A bottom cube stands at its column's height, so the rhythm must make the
// heights differ from one sixteenth of the bar to the next by a clear step,
// and never throw a cube out of the picture. Column 1 follows the kick.
TEST_F(MusicTrack, BeatsMoveTheCubesInTheColumnsTheyRead) {
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE("column " + std::to_string(c + 1));
        const auto pick = [c](const SceneLevels& l) { return l.columns[c]; };
        std::vector<float> steps;
        for (int s = 0; s < 16; ++s) {
            steps.push_back(
                Mean(Collect(kCubesFrom, kCubesTo, kBar, kStep * s, kStep * (s + 1), pick)));
        }
        const float lowest = *std::min_element(steps.begin(), steps.end());
        const float highest = *std::max_element(steps.begin(), steps.end());
        const float top = Quantile(Collect(kCubesFrom, kCubesTo, kBar, 0.0, kBar, pick), 0.99);
        std::printf("column %d: sixteenths from %.2f to %.2f, 99%% below %.2f\n", c + 1, lowest,
                    highest, top);
        EXPECT_GE(highest - lowest, 0.8f);
        EXPECT_GE(lowest, 0.0f);
        EXPECT_LE(highest, 6.0f);
        EXPECT_LE(top, 10.0f);
    }
    const auto kick = [](const SceneLevels& l) { return l.columns[0]; };
    const float onBeat = Mean(Collect(kCubesFrom, kCubesTo, kBeat, 0.0, 0.07, kick));
    const float between = Mean(Collect(kCubesFrom, kCubesTo, kBeat, 0.25, 0.40, kick));
    EXPECT_GE(onBeat - between, 0.8f) << onBeat << " against " << between;
}

// A ball glows at value x 8, full at 1: on the beat the glow must rise well
// above what it is between beats, which must leave room for it.
TEST_F(MusicTrack, BeatsMakeTheBallsGlowInTheBandsTheyRead) {
    for (int b = 0; b < 5; ++b) {
        SCOPED_TRACE("band " + std::to_string(b));
        const auto pick = [b](const SceneLevels& l) { return l.glow[b]; };
        const float onBeat = Mean(Collect(kBallsFrom, kBallsTo, kBeat, 0.0, 0.07, pick));
        const float between = Mean(Collect(kBallsFrom, kBallsTo, kBeat, 0.25, 0.40, pick));
        std::printf("band %d: glow %.2f on the beat, %.2f between\n", b, onBeat, between);
        EXPECT_GE(onBeat, 2.0f * between);
        EXPECT_LE(between, 0.6f);
        // The 0 Hz value sees only what leaks from the kick's lowest tail.
        EXPECT_GE(onBeat, b == 0 ? 0.3f : 1.0f);
    }
}

// The decoded file: peak, offset, loudness and the loop seam.
TEST(Music, IsCleanAndLoopsWithoutASeam) {
    SF_INFO info{};
    SNDFILE* file = sf_open(kTrack.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << kTrack << ": " << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    std::vector<float> samples(static_cast<std::size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "left" : "right");
        double sum = 0.0;
        double squares = 0.0;
        float peak = 0.0f;
        for (std::size_t i = static_cast<std::size_t>(side); i < samples.size(); i += 2) {
            sum += samples[i];
            squares += static_cast<double>(samples[i]) * samples[i];
            peak = std::max(peak, std::fabs(samples[i]));
        }
        const double frames = static_cast<double>(info.frames);
        const double rmsDb = 10.0 * std::log10(squares / frames);
        std::printf("peak %.3f dc %.5f rms %.1f dBFS\n", peak, sum / frames, rmsDb);
        EXPECT_LT(peak, 0.98f);
        EXPECT_LT(std::fabs(sum / frames), 0.001);
        EXPECT_GT(rmsDb, -20.0);
        EXPECT_LT(rmsDb, -9.0);
        // The last sample leads into the first as any two neighbours do.
        const float seam = samples[static_cast<std::size_t>(side)] -
                           samples[samples.size() - 2 + static_cast<std::size_t>(side)];
        EXPECT_LT(std::fabs(seam), 0.05f);
    }
}

TEST(Music, TheGeneratorWritesTheSameBytesEveryRun) {
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(datagen::GenerateMusic(dir.path(), &error)) << error;
    const std::string made = test::TempDir::read(dir.file("music.mp3"));
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(made == test::TempDir::read(kTrack)) << "the build's track differs";
}

TEST(Music, AFolderThatCannotBeWrittenIsAnError) {
    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(datagen::GenerateMusic(dir.file("missing"), &error));
    EXPECT_NE(error.find("missing/music.mp3"), std::string::npos) << error;
}

}  // namespace
}  // namespace quor::sound

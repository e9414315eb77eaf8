// The audio layer, mixed offline so that every sample is known: spectrum,
// position, pause, stop, loops, streaming, resampling, 3D attenuation,
// occlusion, echo and bad files. One test runs the real device path on
// SDL's dummy driver.
#include "audio/AudioSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include "audio/Channel.h"
#include "audio/EchoUnit.h"
#include "audio/Geometry.h"
#include "audio/SoundData.h"
#include "audio/SoundFiles.h"
#include "support/TempDir.h"

namespace quor::audio {
namespace {

using math::Vector3;
using test::MakeTone;
using test::SoundFileKind;
using test::TempDir;
using test::WriteSoundFile;

// Mix rate for the fixture and for most test files: 48000 frames make one second, so a frame count
// divided by 48 gives milliseconds. For example, Mix(4800) covers 100 ms.
constexpr int kRate = 48000;
// 3000 Hz sits on bin 64 of a 512-value spectrum at 48 kHz (46.875 Hz a bin).
constexpr double kToneHz = 3000.0;
// getSpectrum results are checked against this bin with ArgMax, and its value is checked against
// the expected amplitude.
constexpr int kToneBin = 64;

// Returns an interleaved buffer of frames * channels samples, all at one level. A constant source
// lets each mixed sample be compared directly with level times gain, for example 0.5 at unit
// volume.
std::vector<float> Constant(int frames, int channels, float value) {
    return std::vector<float>(static_cast<std::size_t>(frames) * channels, value);
}

// Returns the index of the first largest value, so ties go to the lowest bin. An empty vector
// gives 0, because max_element returns end().
int ArgMax(const std::vector<float>& values) {
    return static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
}

// Each test gets a fresh system: offline, mixing at kRate, with 32 channels and its own temporary
// directory. The helpers report failures with EXPECT rather than ASSERT, so a failed step still
// returns a value and the test goes on to its own checks.
class OfflineAudio : public ::testing::Test {
protected:
    void SetUp() override {
        SystemOptions options;
        options.offline = true;
        options.sampleRate = kRate;
        // A fatal failure here skips the test body, so no test runs against an uninitialised
        // system.
        ASSERT_EQ(system.init(32, options), AudioResult::Ok);
    }

    // Writes into the temporary directory, by default as mono float WAV at kRate. The path is
    // returned even if the write failed, so the later createSound reports its own error.
    std::string Write(const std::string& name, const std::vector<float>& samples, int channels = 1,
                      int rate = kRate, SoundFileKind kind = SoundFileKind::WavFloat) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(WriteSoundFile(path, kind, rate, channels, samples)) << path;
        return path;
    }

    // The pointer stays null if creation fails, and the loader's error text is appended to the
    // failure message.
    SoundData* Create(const std::string& path, std::uint32_t mode) {
        SoundData* sound = nullptr;
        std::string error;
        EXPECT_EQ(system.createSound(path, mode, &sound, &error), AudioResult::Ok) << error;
        return sound;
    }

    // Starting paused lets a test set 3D attributes before any frame is mixed with the default
    // ones.
    Channel Play(SoundData* sound, bool paused = false) {
        Channel channel;
        EXPECT_EQ(system.playSound(sound, paused, &channel), AudioResult::Ok);
        return channel;
    }

    std::vector<float> Mix(int frames) {
        // Each sample is set to -7 first, so any sample the mixer leaves unwritten stands out. The
        // output is stereo interleaved: frame i is left at 2i and right at 2i + 1.
        std::vector<float> out(static_cast<std::size_t>(frames) * 2, -7.0f);
        EXPECT_EQ(system.mix(out.data(), frames), AudioResult::Ok);
        return out;
    }

    unsigned int PositionMs(const Channel& channel) {
        unsigned int ms = 0;
        // ms stays 0 when the call fails.
        EXPECT_EQ(channel.getPosition(&ms, TIMEUNIT_MS), AudioResult::Ok);
        return ms;
    }

    bool Playing(const Channel& channel) {
        bool playing = false;
        // The result code is ignored. A failing call leaves false unless isPlaying writes it
        // itself.
        channel.isPlaying(&playing);
        return playing;
    }

    // dir is declared before system, so system is destroyed first and the files outlive every
    // sound that uses them.
    TempDir dir;
    AudioSystem system;
};

TEST_F(OfflineAudio, SpectrumOfAToneAndOfSilenceAtAKnownOffset) {
    // One second of silence, then a second of tone.
    struct Case {
        float amplitude;
        float volume;
        int side;
    };
    // The expected peak is amplitude times volume: 1.0, 0.25 and 0.5 for the three cases. The
    // second case reads side 1 of the output instead of side 0.
    for (const Case& c : {Case{1.0f, 1.0f, 0}, Case{0.25f, 1.0f, 1}, Case{1.0f, 0.5f, 0}}) {
        SCOPED_TRACE(c.amplitude);
        // The same file name is overwritten on each pass. The previous sound was released at the
        // end of its pass.
        const std::string path =
            Write("tone.wav", MakeTone(kRate, 1, 2 * kRate, kToneHz, c.amplitude, kRate));
        SoundData* sound = Create(path, MODE_DEFAULT);
        Channel channel = Play(sound);
        channel.setVolume(c.volume);
        std::vector<float> spectrum(512, -1.0f);

        // 1500 ms is half a second into the tone. The 2048 frames mixed after the seek (about 43
        // ms) all come from the tone.
        ASSERT_EQ(channel.setPosition(1500, TIMEUNIT_MS), AudioResult::Ok);
        Mix(2048);
        ASSERT_EQ(channel.getSpectrum(spectrum.data(), 512, c.side, WINDOW_BLACKMAN),
                  AudioResult::Ok);
        EXPECT_EQ(ArgMax(spectrum), kToneBin);
        EXPECT_NEAR(spectrum[kToneBin], c.amplitude * c.volume, 0.01f);
        // The Blackman window keeps the tone within a few bins.
        for (int k = 0; k < 512; ++k) {
            // Only bins 61 to 67 may hold the tone's energy. Every other bin must be under 1e-3.
            if (std::abs(k - kToneBin) > 3) {
                EXPECT_LT(spectrum[k], 1e-3f) << "bin " << k;
            }
        }

        // 200 ms lies in the silent first second, and 2048 frames stay inside it. A near-zero
        // spectrum shows the analysis follows the seek rather than keeping the earlier tone.
        ASSERT_EQ(channel.setPosition(200, TIMEUNIT_MS), AudioResult::Ok);
        Mix(2048);
        ASSERT_EQ(channel.getSpectrum(spectrum.data(), 512, c.side, WINDOW_BLACKMAN),
                  AudioResult::Ok);
        EXPECT_LT(*std::max_element(spectrum.begin(), spectrum.end()), 1e-6f);
        sound->release();
    }
}

TEST_F(OfflineAudio, SpectrumRefusesBadRequestsAndLeavesTheBufferAlone) {
    Channel channel = Play(Create(Write("c.wav", Constant(kRate, 1, 0.5f)), MODE_DEFAULT));
    std::vector<float> out(8192, -1.0f);
    struct Case {
        int values;
        int side;
        int window;
    };
    // Each of these requests is refused: 500, 32 or 8192 values, side 2, or window 9. A request
    // for 512 values on side 0 with a Blackman window succeeds elsewhere in this file.
    for (const Case& c :
         {Case{500, 0, WINDOW_BLACKMAN}, Case{32, 0, WINDOW_BLACKMAN},
          Case{8192, 0, WINDOW_BLACKMAN}, Case{512, 2, WINDOW_BLACKMAN}, Case{512, 0, 9}}) {
        EXPECT_EQ(channel.getSpectrum(out.data(), c.values, c.side,
                                      static_cast<SpectrumWindow>(c.window)),
                  AudioResult::InvalidParam);
    }
    EXPECT_EQ(channel.getSpectrum(nullptr, 512, 0, WINDOW_BLACKMAN), AudioResult::InvalidParam);
    // No refusal, including the null buffer, writes a single value: all 8192 stay at -1.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == -1.0f; }));
    // Every window reads a centred full-scale sine as about 1.0.
    Channel tone =
        Play(Create(Write("t.wav", MakeTone(kRate, 1, kRate, kToneHz, 1.0f, 0)), MODE_DEFAULT));
    // The tone starts at frame 0 (offset 0), so the 4096 mixed frames are all tone.
    Mix(4096);
    // The loop steps through the enum as integers from WINDOW_RECT to WINDOW_BLACKMANHARRIS, so it
    // relies on those values being contiguous.
    for (int window = WINDOW_RECT; window <= WINDOW_BLACKMANHARRIS; ++window) {
        ASSERT_EQ(tone.getSpectrum(out.data(), 512, 0, static_cast<SpectrumWindow>(window)),
                  AudioResult::Ok);
        EXPECT_NEAR(out[kToneBin], 1.0f, 0.01f) << "window " << window;
    }
}

TEST_F(OfflineAudio, PositionFollowsTheMixAndSeeks) {
    struct Case {
        std::uint32_t mode;
        int rate;
    };
    for (const Case& c : {Case{MODE_DEFAULT, kRate}, Case{MODE_STREAM, kRate},
                          Case{MODE_DEFAULT, 44100}, Case{MODE_STREAM, 22050}}) {
        // Position is in the sound's own milliseconds, so the expected values do not depend on the
        // file rate.
        SCOPED_TRACE(testing::Message() << c.mode << " @" << c.rate);
        const std::string path =
            Write("p.wav", MakeTone(c.rate, 1, 2 * c.rate, 440.0, 0.5f, 0), 1, c.rate);
        SoundData* sound = Create(path, c.mode);
        Channel channel = Play(sound);
        EXPECT_EQ(PositionMs(channel), 0u);
        // 4800 mix frames at 48 kHz is 100 ms whatever the source rate. The ±1 ms tolerance
        // absorbs rounding from rate conversion.
        Mix(4800);
        EXPECT_NEAR(PositionMs(channel), 100.0, 1.0);
        ASSERT_EQ(channel.setPosition(1000, TIMEUNIT_MS), AudioResult::Ok);
        EXPECT_EQ(PositionMs(channel), 1000u);
        Mix(2400);
        // 1000 ms plus 2400 / 48 = 50 ms gives 1050.
        EXPECT_NEAR(PositionMs(channel), 1050.0, 1.0);
        // 2500 ms lies beyond the 2000 ms length, so the seek is refused.
        EXPECT_EQ(channel.setPosition(2500, TIMEUNIT_MS), AudioResult::InvalidParam);
        unsigned int length = 0;
        EXPECT_EQ(sound->getLength(&length, TIMEUNIT_MS), AudioResult::Ok);
        // 2 * rate frames is two seconds at every rate in the cases.
        EXPECT_EQ(length, 2000u);
        sound->release();
    }
}

TEST_F(OfflineAudio, PauseHoldsThePositionAndSilencesTheChannel) {
    Channel channel = Play(Create(Write("c.wav", Constant(kRate, 1, 0.5f)), MODE_DEFAULT));
    // 480 frames is 10 ms, the position the pause must hold.
    Mix(480);
    ASSERT_EQ(channel.setPaused(true), AudioResult::Ok);
    bool paused = false;
    EXPECT_EQ(channel.getPaused(&paused), AudioResult::Ok);
    EXPECT_TRUE(paused);
    const std::vector<float> silent = Mix(4800);
    // Paused mixing still writes exact zeros over the -7 fill, for all 4800 frames.
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(PositionMs(channel), 10u);
    EXPECT_TRUE(Playing(channel));  // a paused channel still counts as playing

    ASSERT_EQ(channel.setPaused(false), AudioResult::Ok);
    const std::vector<float> resumed = Mix(480);
    // The first frame after resuming is already the full 0.5 on the left, so there is no ramp at
    // unit volume.
    EXPECT_EQ(resumed[0], 0.5f);
    // 10 ms before the pause plus 10 ms after it. The 100 ms paused mix added nothing.
    EXPECT_EQ(PositionMs(channel), 20u);
}

TEST_F(OfflineAudio, AStoppedOrEndedChannelRefusesEveryOperationSafely) {
    // 480 frames is 10 ms, so the 1024-frame mix below runs past the end.
    SoundData* sound = Create(Write("short.wav", Constant(480, 1, 0.5f)), MODE_3D);
    EchoUnit* echo = nullptr;
    ASSERT_EQ(system.createEcho(&echo), AudioResult::Ok);

    Channel stopped = Play(sound);
    ASSERT_EQ(stopped.stop(), AudioResult::Ok);
    Channel ended = Play(sound);
    Mix(1024);  // the sound lasts 480 frames
    // A default-constructed handle, never bound to any channel.
    const Channel never;

    for (const Channel& channel : {stopped, ended, never}) {
        // A copy of a stale handle must be just as stale as the original.
        Channel c = channel;
        // Each output starts at a marker value. After the calls, flag must be cleared to false,
        // while value, ms and spectrum must keep their markers.
        bool flag = true;
        float value = -1.0f;
        unsigned int ms = 77;
        Vector3 where(9, 9, 9);
        std::vector<float> spectrum(512, -1.0f);
        const Vector3 there(1, 2, 3);
        EXPECT_EQ(c.isPlaying(&flag), AudioResult::InvalidHandle);
        EXPECT_FALSE(flag);
        EXPECT_EQ(c.stop(), AudioResult::InvalidHandle);
        EXPECT_EQ(c.setPaused(true), AudioResult::InvalidHandle);
        EXPECT_EQ(c.getPaused(&flag), AudioResult::InvalidHandle);
        EXPECT_EQ(c.setVolume(0.5f), AudioResult::InvalidHandle);
        EXPECT_EQ(c.getVolume(&value), AudioResult::InvalidHandle);
        EXPECT_EQ(c.setPosition(10, TIMEUNIT_MS), AudioResult::InvalidHandle);
        EXPECT_EQ(c.getPosition(&ms, TIMEUNIT_MS), AudioResult::InvalidHandle);
        EXPECT_EQ(c.setLoopCount(3), AudioResult::InvalidHandle);
        EXPECT_EQ(c.set3DAttributes(&there, nullptr), AudioResult::InvalidHandle);
        EXPECT_EQ(c.get3DAttributes(&where), AudioResult::InvalidHandle);
        EXPECT_EQ(c.set3DMinMaxDistance(1, 2), AudioResult::InvalidHandle);
        EXPECT_EQ(c.get3DOcclusion(&value, &value), AudioResult::InvalidHandle);
        EXPECT_EQ(c.addEcho(echo), AudioResult::InvalidHandle);
        EXPECT_EQ(c.getSpectrum(spectrum.data(), 512, 0, WINDOW_BLACKMAN),
                  AudioResult::InvalidHandle);
        EXPECT_EQ(value, -1.0f);
        EXPECT_EQ(ms, 77u);
        EXPECT_EQ(spectrum[0], -1.0f);
    }
    // Every addEcho above was refused, so the echo never became active.
    EXPECT_FALSE(echo->getActive());
    EXPECT_EQ(system.getChannelsPlaying(), 0);
    const std::vector<float> after = Mix(512);
    // No channel is left, and the mix is exact silence rather than the -7 fill.
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(OfflineAudio, LoopCountPlaysTheSoundThatManyTimes) {
    // 100 ms of a constant level: loud frames in the mix count the passes.
    const std::string path = Write("beep.wav", Constant(4800, 1, 0.5f));
    struct Case {
        std::uint32_t mode;
        int loops;       // -2 leaves the sound's default
        int channelSet;  // -2 leaves the channel alone
        int loudFrames;
    };
    // One pass is 4800 frames. Two extra passes give 3 * 4800 = 14400. Looping forever fills all
    // 48000. A channel count of 1 overrides the sound's -1, giving two passes, 9600 frames.
    const Case cases[] = {
        {MODE_DEFAULT, -2, -2, 4800},       // no loop bit: once
        {MODE_LOOP_NORMAL, 0, -2, 4800},    // loop count 0: once
        {MODE_LOOP_NORMAL, 2, -2, 14400},   // two more passes
        {MODE_LOOP_NORMAL, -2, -2, 48000},  // forever by default
        {MODE_LOOP_NORMAL, -1, 1, 9600},    // the channel's count wins
        {MODE_DEFAULT, 3, -2, 4800},        // counts mean nothing without the bit
    };
    // Each case runs once with the sound loaded and once streamed, with identical expectations.
    for (const std::uint32_t streamBit : {0u, static_cast<std::uint32_t>(MODE_STREAM)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "stream " << streamBit << " mode " << c.mode
                                            << " loops " << c.loops << " set " << c.channelSet);
            SoundData* sound = Create(path, c.mode | streamBit);
            // -2 is a marker value meaning "not set". Any other value, including -1 and 0, is
            // passed through.
            if (c.loops != -2) {
                sound->setLoopCount(c.loops);
            }
            Channel channel = Play(sound);
            if (c.channelSet != -2) {
                channel.setLoopCount(c.channelSet);
            }
            const std::vector<float> out = Mix(kRate);
            int loud = 0;
            for (int i = 0; i < kRate; ++i) {
                // Only the left sample of each frame is tested, against half the 0.5 level.
                loud += out[static_cast<std::size_t>(i) * 2] > 0.25f;
            }
            EXPECT_EQ(loud, c.loudFrames);
            // Loud frames come first, without a gap at the loop points.
            EXPECT_GT(out[static_cast<std::size_t>(c.loudFrames - 1) * 2], 0.25f);
            // A channel is still playing after one second only if its loop filled the whole mix.
            // Any finite count ends within the second.
            EXPECT_EQ(Playing(channel), c.loudFrames == kRate);
            sound->release();
        }
    }
}

TEST_F(OfflineAudio, StreamedAndLoadedSoundsGiveTheSameSamples) {
    struct Case {
        SoundFileKind kind;
        int rate;
        int channels;
    };
    // Fixed seeds make the noise, and so the files, the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    for (const Case& c : {Case{SoundFileKind::WavFloat, 44100, 2},
                          Case{SoundFileKind::Flac, kRate, 1}, Case{SoundFileKind::Ogg, kRate, 2},
                          Case{SoundFileKind::Mp3, 44100, 2}, Case{SoundFileKind::Mp3, kRate, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.kind) << " @" << c.rate << " x" << c.channels);
        // 1.5 seconds of tone at 0.5 plus noise within ±0.2, so peaks stay within ±0.7.
        std::vector<float> samples = MakeTone(c.rate, c.channels, c.rate * 3 / 2, 440.0, 0.5f, 0);
        for (float& s : samples) {
            s += noise(random);
        }
        const std::string path = Write("mix.any", samples, c.channels, c.rate, c.kind);
        // Each on its own system, through a seek and across a loop point.
        std::vector<float> outputs[2];
        // Pass 0 loads the sound and pass 1 streams it. Each uses its own system with 4 channels,
        // and the options leave the sample rate at its default, so both runs mix the same way.
        for (int stream = 0; stream < 2; ++stream) {
            SystemOptions options;
            options.offline = true;
            AudioSystem own;
            ASSERT_EQ(own.init(4, options), AudioResult::Ok);
            SoundData* sound = nullptr;
            ASSERT_EQ(own.createSound(path, MODE_LOOP_NORMAL | (stream ? MODE_STREAM : 0u), &sound),
                      AudioResult::Ok);
            // Loop count 1 plays the sound twice. The seek to 700 ms leaves 800 ms before the loop
            // point, which the 1.75 s second mix crosses.
            sound->setLoopCount(1);
            Channel channel;
            ASSERT_EQ(own.playSound(sound, false, &channel), AudioResult::Ok);
            std::vector<float>& out = outputs[stream];
            // Space for 96000 stereo frames. The first mix takes kRate / 4 = 12000 frames (24000
            // floats). The second starts at float offset kRate / 2 and takes the remaining 84000
            // frames, filling the buffer exactly.
            out.resize(kRate * 4);
            own.mix(out.data(), kRate / 4);
            ASSERT_EQ(channel.setPosition(700, TIMEUNIT_MS), AudioResult::Ok);
            own.mix(out.data() + kRate / 2, kRate * 7 / 4);
        }
        ASSERT_EQ(outputs[0].size(), outputs[1].size());
        float worst = 0.0f;
        for (std::size_t i = 0; i < outputs[0].size(); ++i) {
            worst = std::max(worst, std::fabs(outputs[0][i] - outputs[1][i]));
        }
        // MP3 decoding after a seek may differ in the last bit of a float.
        EXPECT_LE(worst, 1e-6f);
        // The loop came round: the end of the mix is not silence.
        EXPECT_NE(outputs[1][outputs[1].size() - 2], 0.0f);
    }
}

TEST_F(OfflineAudio, OtherRatesAreConvertedToTheMixRate) {
    for (const int rate : {22050, 44100, 96000}) {
        SCOPED_TRACE(rate);
        SoundData* sound = Create(
            Write("r.wav", MakeTone(rate, 1, 2 * rate, kToneHz, 1.0f, 0), 1, rate), MODE_DEFAULT);
        Channel channel = Play(sound);
        // One second of mix must consume one second of source at every input rate.
        Mix(kRate);
        EXPECT_NEAR(PositionMs(channel), 1000.0, 1.0);
        std::vector<float> spectrum(512);
        ASSERT_EQ(channel.getSpectrum(spectrum.data(), 512, 0, WINDOW_BLACKMAN), AudioResult::Ok);
        EXPECT_EQ(ArgMax(spectrum), kToneBin);
        // The tolerance is 0.05, wider than the 0.01 used for native-rate tones, leaving room for
        // conversion loss.
        EXPECT_NEAR(spectrum[kToneBin], 1.0f, 0.05f);
        sound->release();
    }
}

TEST_F(OfflineAudio, ThreeDLevelFallsInverselyWithDistanceAndPansToTheSource) {
    SoundData* sound = Create(Write("c.wav", Constant(kRate, 1, 0.5f)), MODE_3D);
    struct Case {
        const char* name;
        Vector3 source;
        std::uint32_t relative;
        Vector3 listener;
        Vector3 forward;
        float minimum;
        float left;
        float right;
    };
    const Vector3 ahead(0, 0, 1);
    // The expected level is 0.5 * min / distance once past the minimum, and 0.5 inside it. For
    // example, 2 with min 1 gives 0.25, and 8 with min 4 also gives 0.25. Past the 10000 maximum
    // the fall stops at 0.5 / 10000. A source at x = 3 gives 0.5 / 3, all on one side.
    const Case cases[] = {
        {"inside min", {0, 0, 0.5f}, MODE_3D_WORLDRELATIVE, {}, ahead, 1, 0.5f, 0.5f},
        {"twice min", {0, 0, 2}, MODE_3D_WORLDRELATIVE, {}, ahead, 1, 0.25f, 0.25f},
        {"larger min", {0, 0, 8}, MODE_3D_WORLDRELATIVE, {}, ahead, 4, 0.25f, 0.25f},
        {"past max", {0, 0, 20000}, MODE_3D_WORLDRELATIVE, {}, ahead, 1, 0.5e-4f, 0.5e-4f},
        {"right", {3, 0, 0}, MODE_3D_WORLDRELATIVE, {}, ahead, 1, 0.0f, 0.5f / 3},
        {"left", {-3, 0, 0}, MODE_3D_WORLDRELATIVE, {}, ahead, 1, 0.5f / 3, 0.0f},
        {"listener moved", {10, 0, 2}, MODE_3D_WORLDRELATIVE, {10, 0, 0}, ahead, 1, 0.25f, 0.25f},
        {"head relative", {0, 0, 2}, MODE_3D_HEADRELATIVE, {10, 0, 0}, ahead, 1, 0.25f, 0.25f},
        {"listener turned", {0, 0, 2}, MODE_3D_WORLDRELATIVE, {}, {1, 0, 0}, 1, 0.25f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 up(0, 1, 0);
        // The velocity pointer is null, so only position and orientation are set.
        ASSERT_EQ(system.set3DListenerAttributes(&c.listener, nullptr, &c.forward, &up),
                  AudioResult::Ok);
        // The mode on the shared sound switches between world-relative and head-relative for each
        // case before it is played.
        sound->setMode(c.relative);
        // Started paused, so position and distances are set before any frame is mixed.
        Channel channel = Play(sound, true);
        ASSERT_EQ(channel.set3DAttributes(&c.source, nullptr), AudioResult::Ok);
        ASSERT_EQ(channel.set3DMinMaxDistance(c.minimum, 10000.0f), AudioResult::Ok);
        channel.setPaused(false);
        const std::vector<float> out = Mix(256);
        // Indices 510 and 511 are the left and right samples of frame 255, the last one mixed.
        EXPECT_NEAR(out[510], c.left, 1e-6f);
        EXPECT_NEAR(out[511], c.right, 1e-6f);
        // Stopping frees the channel for the next case.
        channel.stop();
    }
}

TEST_F(OfflineAudio, APolygonBetweenListenerAndSourceOccludesIt) {
    SoundData* sound = Create(Write("c.wav", Constant(kRate, 1, 0.5f)), MODE_3D);
    // A square in the plane z = 5, clockwise as the listener at the origin
    // sees it: its front faces the listener.
    const Vector3 front[4] = {{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}};
    // The same square with its vertex order reversed, so its back faces the listener.
    const Vector3 back[4] = {front[3], front[2], front[1], front[0]};
    // A second square at z = 7, also between the listener and the source at z = 10.
    const Vector3 farther[4] = {{-1, -1, 7}, {-1, 1, 7}, {1, 1, 7}, {1, -1, 7}};
    struct Case {
        const char* name;
        const Vector3* vertices;
        bool doubleSided;
        bool active;
        Vector3 offset;
        bool second;
        float level;
    };
    // A wall with direct value 0.75 leaves 0.5 * 0.25 = 0.125. The second wall's 0.5 halves that
    // to 0.0625. Cases the wall does not block keep the full 0.5.
    const Case cases[] = {
        {"front", front, false, true, {}, false, 0.125f},
        {"back, single-sided", back, false, true, {}, false, 0.5f},
        {"back, double-sided", back, true, true, {}, false, 0.125f},
        {"inactive", front, false, false, {}, false, 0.5f},
        {"moved aside", front, false, true, {5, 0, 0}, false, 0.5f},
        {"two walls", front, false, true, {}, true, 0.0625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry* geometry = nullptr;
        ASSERT_EQ(system.createGeometry(4, 16, &geometry), AudioResult::Ok);
        ASSERT_EQ(geometry->addPolygon(0.75f, 0.5f, c.doubleSided, 4, c.vertices), AudioResult::Ok);
        if (c.second) {
            ASSERT_EQ(geometry->addPolygon(0.5f, 0.0f, true, 4, farther), AudioResult::Ok);
        }
        geometry->setActive(c.active);
        // An offset of (5, 0, 0) moves the square to x = 4..6, off the line from the origin to the
        // source.
        geometry->setPosition(c.offset);
        Channel channel = Play(sound, true);
        const Vector3 source(0, 0, 10);
        channel.set3DAttributes(&source, nullptr);
        // Minimum distance 100 is larger than the source distance of 10, so the level stays 0.5
        // before occlusion.
        channel.set3DMinMaxDistance(100.0f, 1000.0f);  // no distance fall
        channel.setPaused(false);
        const std::vector<float> out = Mix(256);
        EXPECT_NEAR(out[510], c.level, 1e-6f);
        EXPECT_NEAR(out[511], c.level, 1e-6f);
        float direct = -1.0f;
        float reverb = -1.0f;
        ASSERT_EQ(channel.get3DOcclusion(&direct, &reverb), AudioResult::Ok);
        // Direct occlusion is the fraction of the level removed. For example, 1 - 0.125 / 0.5 =
        // 0.75 for one wall and 0.875 for two.
        EXPECT_NEAR(direct, 1.0f - c.level / 0.5f, 1e-6f);
        channel.stop();
        geometry->release();
    }
    // Budgets and bad polygons are refused.
    Geometry* small = nullptr;
    // With this budget the single 4-vertex square fits and a further polygon is refused. The
    // two-vertex and null-vertex polygons are refused before that.
    ASSERT_EQ(system.createGeometry(1, 4, &small), AudioResult::Ok);
    EXPECT_EQ(small->addPolygon(0.5f, 0.5f, false, 2, front), AudioResult::InvalidParam);
    EXPECT_EQ(small->addPolygon(0.5f, 0.5f, false, 4, nullptr), AudioResult::InvalidParam);
    EXPECT_EQ(small->addPolygon(0.5f, 0.5f, false, 4, front), AudioResult::Ok);
    EXPECT_EQ(small->addPolygon(0.5f, 0.5f, false, 3, front), AudioResult::InvalidParam);
    // Refused polygons are not counted.
    EXPECT_EQ(small->getPolygonCount(), 1);
}

TEST_F(OfflineAudio, EchoRepeatsAfterItsDelayUntilRemoved) {
    // A 10 ms burst, then silence: repeats land at 300, 600 and 900 ms,
    // each half the one before (decay 0.5), the first at the wet mix 0.5.
    std::vector<float> burst(kRate, 0.0f);
    // The first 480 frames (10 ms) are at full scale.
    std::fill(burst.begin(), burst.begin() + 480, 1.0f);
    const std::string path = Write("burst.wav", burst);
    auto level = [](const std::vector<float>& out, int ms) {
        // Samples 100 frames into each repeat, on the left. For example, 300 ms becomes frame
        // 14500, float 29000.
        return out[static_cast<std::size_t>(ms * kRate / 1000 + 100) * 2];
    };
    struct Case {
        bool attach;
        int removeAtMs;  // 0 keeps the echo
        float at300;
        float at600;
        float at900;
    };
    for (const Case& c : {Case{false, 0, 0.0f, 0.0f, 0.0f}, Case{true, 0, 0.5f, 0.25f, 0.125f},
                          Case{true, 450, 0.5f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.attach << " " << c.removeAtMs);
        EchoUnit* echo = nullptr;
        ASSERT_EQ(system.createEcho(&echo), AudioResult::Ok);
        SoundData* sound = Create(path, MODE_DEFAULT);
        Channel channel = Play(sound);
        if (c.attach) {
            ASSERT_EQ(channel.addEcho(echo), AudioResult::Ok);
        }
        // The echo reports active only once it is attached to a channel.
        EXPECT_EQ(echo->getActive(), c.attach);
        std::vector<float> out(static_cast<std::size_t>(kRate) * 2);
        // Removing at 450 ms splits the mix at frame 21600. Without removal the whole second is
        // mixed in one call.
        const int split = c.removeAtMs ? c.removeAtMs * kRate / 1000 : kRate;
        system.mix(out.data(), split);
        if (c.removeAtMs) {
            ASSERT_EQ(echo->remove(), AudioResult::Ok);
            EXPECT_FALSE(echo->getActive());
        }
        // The second mix continues from where the first stopped.
        system.mix(out.data() + static_cast<std::size_t>(split) * 2, kRate - split);
        // The dry burst passes through exactly, unchanged by the echo.
        EXPECT_EQ(level(out, 0), 1.0f);
        EXPECT_NEAR(level(out, 100), 0.0f, 1e-6f);
        // Removed at 450 ms, the echo keeps its 300 ms repeat but drops the later ones.
        EXPECT_NEAR(level(out, 300), c.at300, 1e-6f);
        EXPECT_NEAR(level(out, 600), c.at600, 1e-6f);
        EXPECT_NEAR(level(out, 900), c.at900, 1e-6f);
        sound->release();
        echo->release();
    }
    EchoUnit* echo = nullptr;
    ASSERT_EQ(system.createEcho(&echo), AudioResult::Ok);
    EchoParameters bad;
    bad.decay = 1.5f;
    // A decay of 1.5 is refused and the earlier decay of 0.5 stays in effect.
    EXPECT_EQ(echo->setParameters(bad), AudioResult::InvalidParam);
    EXPECT_EQ(echo->getParameters().decay, 0.5f);
}

TEST_F(OfflineAudio, MissingCorruptAndTruncatedFilesAreRefusedOrPlayWhatTheyHold) {
    const std::string wav = Write("good.wav", MakeTone(kRate, 2, kRate, 440.0, 0.5f, 0), 2);
    const std::string mp3 =
        Write("good.mp3", MakeTone(kRate, 2, kRate, 440.0, 0.5f, 0), 2, kRate, SoundFileKind::Mp3);
    const std::string ogg =
        Write("good.ogg", MakeTone(kRate, 2, kRate, 440.0, 0.5f, 0), 2, kRate, SoundFileKind::Ogg);
    const std::string flac = Write("good.flac", MakeTone(kRate, 1, kRate, 440.0, 0.5f, 0), 1, kRate,
                                   SoundFileKind::Flac);
    // 5000 random bytes from a fixed seed.
    std::string noise(5000, '\0');
    std::mt19937 random(3);
    for (char& b : noise) {
        b = static_cast<char>(random());
    }
    auto cut = [&](const std::string& path, double share) {
        const std::string bytes = TempDir::read(path);
        // Keeps the leading fraction of bytes, rounded down. For example, 0.0001 of the roughly
        // 384000-byte stereo float WAV leaves about 38 bytes.
        return bytes.substr(0, static_cast<std::size_t>(bytes.size() * share));
    };
    struct Case {
        const char* name;
        std::string bytes;  // written unless the case is "missing"
        AudioResult expected;
    };
    // A missing file gives FileNotFound and an empty one gives FileBad. Half of a WAV, MP3 or FLAC
    // file still loads, while an OGG cut at 30% or at 90% is refused.
    const Case cases[] = {
        {"missing.wav", "", AudioResult::FileNotFound},
        {"empty.wav", "", AudioResult::FileBad},
        {"noise.wav", noise, AudioResult::FileBad},
        {"noise.mp3", noise, AudioResult::FileBad},
        {"noise.ogg", noise, AudioResult::FileBad},
        {"header.wav", cut(wav, 0.0001), AudioResult::FileBad},
        {"ogg-start.ogg", cut(ogg, 0.3), AudioResult::FileBad},
        {"ogg-end.ogg", cut(ogg, 0.9), AudioResult::FileBad},
        {"half.wav", cut(wav, 0.5), AudioResult::Ok},
        {"half.mp3", cut(mp3, 0.5), AudioResult::Ok},
        {"half.flac", cut(flac, 0.5), AudioResult::Ok},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        // The missing case is the only one not written, so the path does not exist.
        if (std::string(c.name) != "missing.wav") {
            dir.write(c.name, c.bytes);
        }
        for (const std::uint32_t mode : {0u, static_cast<std::uint32_t>(MODE_STREAM)}) {
            SCOPED_TRACE(testing::Message() << c.name << " mode " << mode);
            // The out-pointer starts at a non-null marker that is never dereferenced, so a refusal
            // has to write null into it.
            SoundData* sound = reinterpret_cast<SoundData*>(&noise);
            std::string error;
            ASSERT_EQ(system.createSound(path, mode | MODE_LOOP_NORMAL, &sound, &error),
                      c.expected);
            if (c.expected != AudioResult::Ok) {
                EXPECT_EQ(sound, nullptr);
                // A refusal's error text must contain the file name.
                EXPECT_NE(error.find(c.name), std::string::npos) << error;
                continue;
            }
            // What the file holds plays to its end, once.
            sound->setLoopCount(0);
            Channel channel = Play(sound);
            // At most 20 blocks of 250 ms (5 s), stopping as soon as the channel ends.
            for (int block = 0; block < 20 && Playing(channel); ++block) {
                Mix(kRate / 4);
            }
            EXPECT_FALSE(Playing(channel));
            sound->release();
        }
    }
    // A null out-pointer is refused as a parameter error before the path is considered.
    EXPECT_EQ(system.createSound(dir.path(), MODE_DEFAULT, nullptr), AudioResult::InvalidParam);
    SoundData* folder = nullptr;
    // A directory path is refused as a bad file.
    EXPECT_EQ(system.createSound(dir.path(), MODE_DEFAULT, &folder), AudioResult::FileBad);

    // A stream whose file disappears after creation fails at play.
    SoundData* gone = Create(Write("gone.wav", Constant(kRate, 1, 0.5f)), MODE_STREAM);
    std::remove(dir.file("gone.wav").c_str());
    Channel channel;
    EXPECT_EQ(system.playSound(gone, false, &channel), AudioResult::FileNotFound);
    // A failed play leaves the handle null.
    EXPECT_TRUE(channel.isNull());
}

TEST_F(OfflineAudio, PlaysOnFreeChannelsOnlyAndStaleHandlesStayStale) {
    SoundData* sound = Create(Write("c.wav", Constant(kRate, 1, 0.01f)), MODE_DEFAULT);
    std::vector<Channel> channels;
    // Uses every one of the 32 channels from SetUp.
    for (int i = 0; i < 32; ++i) {
        channels.push_back(Play(sound));
    }
    Channel refused;
    EXPECT_EQ(system.playSound(sound, false, &refused), AudioResult::NoFreeChannel);
    EXPECT_TRUE(refused.isNull());

    ASSERT_EQ(channels[5].stop(), AudioResult::Ok);
    Channel reused = Play(sound);
    EXPECT_EQ(reused.getIndex(), 5);
    // The old handle and the reused one share index 5, yet only the new one works, so a handle is
    // identified by more than its slot index.
    EXPECT_EQ(channels[5].setVolume(0.0f), AudioResult::InvalidHandle);
    float volume = 0.0f;
    EXPECT_EQ(reused.getVolume(&volume), AudioResult::Ok);
    // The reused channel starts at volume 1.0. It does not inherit anything from the stopped one.
    EXPECT_EQ(volume, 1.0f);

    // Releasing the sound stops every channel playing it.
    sound->release();
    EXPECT_EQ(system.getChannelsPlaying(), 0);
    EXPECT_EQ(reused.stop(), AudioResult::InvalidHandle);
}

TEST_F(OfflineAudio, AReleasedSystemRefusesEverything) {
    SoundData* sound = Create(Write("c.wav", Constant(kRate, 1, 0.5f)), MODE_STREAM);
    Channel channel = Play(sound);
    system.release();
    // After release, handles, mix and createSound are all refused until init is called again.
    EXPECT_FALSE(system.isInitialised());
    EXPECT_EQ(channel.stop(), AudioResult::InvalidHandle);
    float out[4];
    EXPECT_EQ(system.mix(out, 2), AudioResult::NotReady);
    SoundData* again = nullptr;
    EXPECT_EQ(system.createSound(dir.file("c.wav"), MODE_DEFAULT, &again), AudioResult::NotReady);
    // It can start again, and old handles do not come back to life.
    SystemOptions options;
    options.offline = true;
    ASSERT_EQ(system.init(32, options), AudioResult::Ok);
    // Re-initialising and playing again may refill the old channel's slot, yet the old handle
    // stays invalid.
    Play(Create(dir.file("c.wav"), MODE_DEFAULT));
    EXPECT_EQ(channel.stop(), AudioResult::InvalidHandle);
}

TEST(AudioDevice, PlaysInRealTimeOnTheDummyDriver) {
    // Overwrite 0 keeps an SDL_AUDIODRIVER already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TempDir dir;
    const std::string path = dir.file("loop.ogg");
    // 11025 frames at 44100 Hz is 250 ms of stereo tone.
    ASSERT_TRUE(WriteSoundFile(path, SoundFileKind::Ogg, 44100, 2,
                               MakeTone(44100, 2, 11025, 441.0, 0.5f, 0)));
    AudioSystem system;
    ASSERT_EQ(system.init(32), AudioResult::Ok);
    EXPECT_GT(system.getSampleRate(), 0);
    EXPECT_FALSE(system.getOutputName().empty());
    float out[4];
    // With a real device, mix calls from the test are refused.
    EXPECT_EQ(system.mix(out, 2), AudioResult::NotSupported);

    SoundData* sound = nullptr;
    ASSERT_EQ(system.createSound(path, MODE_STREAM | MODE_LOOP_NORMAL, &sound), AudioResult::Ok);
    Channel channel;
    ASSERT_EQ(system.playSound(sound, false, &channel), AudioResult::Ok);
    // The 250 ms stream loops: over half a second its position comes round
    // past the end at least once.
    unsigned int highest = 0;
    unsigned int position = 0;
    bool wrapped = false;
    // Polls every 10 ms for up to five seconds. A wrap is a position more than 50 ms below the
    // highest seen so far, so small jitter between reads does not count as one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!wrapped && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(channel.getPosition(&position, TIMEUNIT_MS), AudioResult::Ok);
        wrapped = position + 50 < highest;
        highest = std::max(highest, position);
    }
    EXPECT_TRUE(wrapped);
    // Above 150 ms shows that playback got well into the 250 ms sound before it came round.
    EXPECT_GT(highest, 150u);
    system.release();
}

}  // namespace
}  // namespace quor::audio

// The sound manager and its sounds: the parameter record, identifiers,
// creation modes, announcements, play rules, echo, positional play,
// geometry, release, and the music path the demo relies on (an MP3 through
// the manager on SDL's dummy driver, read back as a spectrum).
#include "sound/SoundControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "audio/AudioSystem.h"
#include "audio/EchoUnit.h"
#include "audio/Geometry.h"
#include "audio/SoundData.h"
#include "audio/SoundFiles.h"
#include "graph/ISceneNode.h"
#include "sound/Sound.h"
#include "sound/SoundGeometry.h"
#include "support/TempDir.h"

namespace quor::sound {
namespace {

using math::Vector3;
using test::MakeTone;
using test::SoundFileKind;
using test::TempDir;
using test::WriteSoundFile;

// Sample rate of the offline mixer and of every test file, so 48 frames are one millisecond;
// Mix(4800), for example, is 100 ms.
constexpr int kRate = 48000;

// Leaves params.size at its default, which the last step of
// BadRecordsAndUnusableFilesRegisterNothing shows CreateSound accepts.
SoundParameters Params(const std::string& identifier, bool loop = false, bool is3D = false,
                       bool stream = false, float volume = 1.0f) {
    SoundParameters params;
    params.identifier = identifier;
    params.loop = loop;
    params.is3D = is3D;
    params.stream = stream;
    params.volume = volume;
    return params;
}

// A manager mixing offline, so that levels and positions are exact.
class OfflineSound : public ::testing::Test {
protected:
    // Null argument, offline options: nothing plays on a device, and audio advances only when the
    // test calls Mix.
    OfflineSound() : control(nullptr, Offline()) {}

    static audio::SystemOptions Offline() {
        audio::SystemOptions options;
        options.offline = true;
        options.sampleRate = kRate;
        return options;
    }

    // One second of a constant 0.5.
    std::string Level(const std::string& name) {
        // Mono float WAV of kRate frames, one second at 48000 Hz, every sample 0.5, so any output
        // level can be checked against 0.5.
        const std::string path = dir.file(name);
        EXPECT_TRUE(WriteSoundFile(path, SoundFileKind::WavFloat, kRate, 1,
                                   std::vector<float>(kRate, 0.5f)));
        return path;
    }

    std::vector<float> Mix(int frames) {
        // Two floats per frame, interleaved left and right; index 2*(frames-1) is the last frame's
        // left sample, 2046 for Mix(1024), 510 for Mix(256).
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        EXPECT_EQ(control.getAudioSystem()->mix(out.data(), frames), audio::AudioResult::Ok);
        return out;
    }

    unsigned int Time(Sound* sound) {
        // 12345 is returned untouched when getTime writes nothing.
        unsigned int ms = 12345;
        sound->getTime(&ms);
        return ms;
    }

    // dir is declared before control, so control is destroyed first, while the files it may still
    // hold are there.
    TempDir dir;
    SoundControl control;
};

TEST_F(OfflineSound, BadRecordsAndUnusableFilesRegisterNothing) {
    const std::string good = Level("good.wav");
    int announced = 0;
    int listener = 0;
    // The int's address serves as a module on pipe 0, giving announcements a receiver; the
    // announcer below ignores the pointer and only counts.
    control.getPipe(0)->Attach(reinterpret_cast<Module*>(&listener));
    control.setAnnouncer([&](Module*, const SoundAnnouncement&) { ++announced; });
    struct Case {
        std::uint32_t size;
        const char* identifier;
        std::string file;
        const char* reason;
    };
    // Sizes 39, 48 and 0 all fail the size check; the junk file is 3000 copies of one byte, and
    // its error names the file.
    const Case cases[] = {
        {39, "a", good, "size is not 40"},
        {48, "a", good, "size is not 40"},
        {0, "a", good, "size is not 40"},
        {40, "", good, "identifier is empty"},
        {40, "a", dir.file("missing.wav"), "no such file"},
        {40, "a", dir.write("junk.mp3", std::string(3000, '\x55')), "junk.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        SoundParameters params = Params(c.identifier);
        params.size = c.size;
        std::string error;
        EXPECT_EQ(control.CreateSound(c.file, params, &error), nullptr);
        // Every error string names the creating function, then the reason.
        EXPECT_NE(error.find("Sound->CreateSound"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(control.getSoundCount(), 0u);
    EXPECT_EQ(control.getSound("a"), nullptr);
    // A failed creation announces nothing.
    EXPECT_EQ(announced, 0);
    // The same record with the right stamp works.
    SoundParameters params = Params("a");
    EXPECT_NE(control.CreateSound(good, params), nullptr);
    // The same record, with the default size, is accepted and announced once.
    EXPECT_EQ(announced, 1);
}

TEST_F(OfflineSound, AnIdentifierKeepsItsFirstSound) {
    SoundParameters first = Params("music", true, false, false, 0.25f);
    Sound* sound = control.CreateSound(Level("one.wav"), first);
    ASSERT_NE(sound, nullptr);
    // Another file, other settings, even a missing file: the first sound.
    SoundParameters second = Params("music", false, true, true, 1.0f);
    // The identifier is found first, so the other file and settings are ignored, and even a
    // missing file gives back the first sound.
    EXPECT_EQ(control.CreateSound(Level("two.wav"), second), sound);
    EXPECT_EQ(control.CreateSound(dir.file("missing.wav"), second), sound);
    EXPECT_EQ(control.getSoundCount(), 1u);
    EXPECT_EQ(sound->getFileName(), dir.file("one.wav"));
    // Volume stays at the first record's 0.25, not the second's 1.0.
    EXPECT_EQ(sound->getVolume(), 0.25f);
    // Identifiers compare as exact bytes.
    SoundParameters other = Params("Music");
    // "Music" differs from "music" in one byte, so it makes a second sound.
    EXPECT_NE(control.CreateSound(Level("three.wav"), other), sound);
    EXPECT_EQ(control.getSoundCount(), 2u);
}

TEST_F(OfflineSound, CreationModesFollowTheParameters) {
    const std::string path = Level("level.wav");
    struct Case {
        bool loop;
        bool is3D;
        bool stream;
        std::uint32_t mode;
    };
    // The expected mode word for each combination, as the audio layer reports it.
    const Case cases[] = {{true, false, false, 0x42},
                          {false, false, true, 0xC2},
                          {true, true, false, 0x52},
                          {false, true, true, 0xD2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SoundParameters params =
            Params("id" + std::to_string(c.mode), c.loop, c.is3D, c.stream, 0.5f);
        Sound* sound = control.CreateSound(path, params);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->getAudioSound()->getMode(), c.mode);
        EXPECT_EQ(sound->getAudioSound()->isStream(), c.stream);
        // A looping sound has loop count -1; any other has 0.
        EXPECT_EQ(sound->getAudioSound()->getLoopCount(), c.loop ? -1 : 0);
        // Only 3D sounds get an echo unit.
        EXPECT_EQ(sound->getEcho() != nullptr, c.is3D);
        EXPECT_EQ(sound->getVolume(), 0.5f);
        EXPECT_TRUE(sound->getChannel().isNull());  // no channel before the first play
    }
}

TEST_F(OfflineSound, EveryNewSoundIsAnnouncedOnPipe0) {
    ASSERT_NE(control.getPipe(0), nullptr);
    int first = 0;
    int second = 0;
    // The registry puts "first" on pipe 0 before "second" is attached directly, and announcements
    // reach the two in that order.
    ModuleRegistry registry;
    ModuleRegistration registration;
    registration.module = reinterpret_cast<Module*>(&first);
    registration.name = "first";
    registration.pipes = {control.getPipe(0)};
    ASSERT_TRUE(registry.RegisterModule(registration));
    control.getPipe(0)->Attach(reinterpret_cast<Module*>(&second));
    std::vector<std::pair<Module*, SoundAnnouncement>> received;
    control.setAnnouncer([&](Module* module, const SoundAnnouncement& announcement) {
        received.emplace_back(module, announcement);
    });

    SoundParameters params = Params("a");
    Sound* sound = control.CreateSound(Level("a.wav"), params);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].first, reinterpret_cast<Module*>(&first));
    EXPECT_EQ(received[1].first, reinterpret_cast<Module*>(&second));
    for (const auto& [module, announcement] : received) {
        EXPECT_EQ(announcement.sound, sound);
        // The announcement carries sizeof(Sound) as its size.
        EXPECT_EQ(announcement.size, sizeof(Sound));
    }
    // A sound found by its identifier is not new.
    control.CreateSound(Level("b.wav"), params);
    // The second CreateSound found "a" by identifier, so no new announcement was sent.
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(OfflineSound, PlayByIdNeitherRestartsNorStacksAPlayingSound) {
    SoundParameters params = Params("loop", true);
    Sound* sound = control.CreateSound(Level("loop.wav"), params);
    control.PlayByID("loop");
    // 4800 frames at 48 kHz: the sound is 100 ms in.
    Mix(4800);
    control.PlayByID("loop");
    control.PlayByID("unknown");
    EXPECT_EQ(control.getAudioSystem()->getChannelsPlaying(), 1);
    // The second play neither reset the time nor opened a channel, and the unknown identifier was
    // ignored.
    EXPECT_EQ(Time(sound), 100u);
    const std::vector<float> out = Mix(480);
    // One channel gives 0.5; two stacked copies would sum to 1.0.
    EXPECT_EQ(out[0], 0.5f);  // one channel, not two summed

    // Once it has stopped, a play starts it again from the beginning.
    sound->Stop();
    control.PlayByID("loop");
    // After Stop, PlayByID starts from 0 ms.
    EXPECT_EQ(Time(sound), 0u);
}

TEST_F(OfflineSound, VolumeIsLinearWithFullScaleAtOne) {
    // The file holds a constant 0.5; a 2D sound plays it on both sides.
    struct Case {
        float volume;
        float level;
    };
    // Level is 0.5 times the volume with the volume held to 0 to 1: -1 gives 0, 0.5 gives 0.25,
    // and 2 or 16 give the full 0.5.
    const Case cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.25f},
                          {1.0f, 0.5f},  {2.0f, 0.5f}, {16.0f, 0.5f}};
    const std::string path = Level("level.wav");
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        // Given at creation, applied by the play.
        SoundParameters params = Params("created" + std::to_string(number), true);
        params.volume = c.volume;
        Sound* created = control.CreateSound(path, params);
        ASSERT_NE(created, nullptr);
        created->Play(control.getAudioSystem());
        std::vector<float> out = Mix(1024);
        // The last frame of the block, both sides, after any start-up ramp is over.
        EXPECT_FLOAT_EQ(out[2046], c.level);
        EXPECT_FLOAT_EQ(out[2047], c.level);
        created->Stop();

        // Changed while playing, after the change's ramp.
        params = Params("changed" + std::to_string(number), true);
        Sound* changed = control.CreateSound(path, params);
        changed->Play(control.getAudioSystem());
        // 512 frames of playing at the default volume, so the change starts from a running
        // channel.
        Mix(512);
        changed->setVolume(c.volume);
        out = Mix(1024);
        // The last frame of the next 1024, after the ramp from the change has settled.
        EXPECT_FLOAT_EQ(out[2046], c.level);
        EXPECT_FLOAT_EQ(out[2047], c.level);
        changed->Stop();
        ++number;
    }
}

TEST_F(OfflineSound, PauseTogglesAndTwicePlaysAgain) {
    SoundParameters params = Params("s", true);
    Sound* sound = control.CreateSound(Level("s.wav"), params);
    sound->Play(control.getAudioSystem());
    // 480 frames: 10 ms played.
    Mix(480);
    sound->Pause();
    Mix(4800);
    // The 4800 frames mixed while paused do not count, and a paused sound still reports that it is
    // playing.
    EXPECT_EQ(Time(sound), 10u);
    EXPECT_TRUE(sound->isPlaying());
    sound->Pause();
    Mix(480);
    // The second Pause resumes: another 480 frames brings the time to 20 ms.
    EXPECT_EQ(Time(sound), 20u);
}

TEST_F(OfflineSound, OnlyThreeDSoundsHaveAnEcho) {
    const std::string path = Level("e.wav");
    SoundParameters flat = Params("flat", true);
    Sound* plain = control.CreateSound(path, flat);
    plain->Play(control.getAudioSystem());
    plain->setEcho(true);  // no unit: ignored
    EXPECT_EQ(plain->getEcho(), nullptr);

    SoundParameters spatial = Params("spatial", true, true);
    Sound* positional = control.CreateSound(path, spatial);
    positional->setEcho(true);  // not played yet: nothing to attach to
    EXPECT_FALSE(positional->getEcho()->getActive());
    // Playing at a position gives the echo unit a channel, so the next setEcho can take effect.
    positional->Play(control.getAudioSystem(), Vector3(0, 0, 0.5f));
    positional->setEcho(true);
    EXPECT_TRUE(positional->getEcho()->getActive());
    positional->setEcho(true);  // already on: stays on
    EXPECT_TRUE(positional->getEcho()->getActive());
    positional->setEcho(false);
    EXPECT_FALSE(positional->getEcho()->getActive());
    positional->setEcho(true);
    EXPECT_TRUE(positional->getEcho()->getActive());
}

TEST_F(OfflineSound, EveryOperationIsSafeWithoutAPlayingChannel) {
    const std::string path = Level("x.wav");
    SoundParameters params = Params("x", false, true);
    Sound* never = control.CreateSound(path, params);
    params.identifier = "stopped";
    Sound* stopped = control.CreateSound(path, params);
    stopped->Play(control.getAudioSystem());
    stopped->Stop();
    params.identifier = "ended";
    Sound* ended = control.CreateSound(path, params);
    ended->Play(control.getAudioSystem());
    // kRate + 512 frames run past the non-looping one-second file, so "ended" has stopped by
    // itself.
    Mix(kRate + 512);  // the one-second sound runs out
    Sound failed;
    EXPECT_FALSE(
        failed.Create(control.getAudioSystem(), dir.file("missing.wav"), true, true, false));
    Sound noSystem;
    EXPECT_FALSE(noSystem.Create(nullptr, path, true, true, false));

    // Five sounds with no playing channel: never played, stopped, run out, failed to load, no
    // system.
    for (Sound* sound : {never, stopped, ended, &failed, &noSystem}) {
        std::vector<float> spectrum(512, -1.0f);
        unsigned int ms = 77;
        sound->Stop();
        sound->Pause();
        sound->setVolume(0.5f);
        sound->setMinMaxDistace(2.0f, 20.0f);
        sound->setEcho(true);
        sound->setEcho(false);
        sound->setTime(100);
        sound->getTime(&ms);
        sound->getTime(nullptr);
        sound->getSpectrum(spectrum.data());
        sound->getSpectrum(nullptr);
        sound->Update(nullptr, nullptr, nullptr, graph::SCENE_UPDATE_FULL);
        EXPECT_FALSE(sound->isPlaying());
        // getTime and getSpectrum leave their outputs untouched without a channel, and null
        // outputs are accepted.
        EXPECT_EQ(ms, 77u);
        EXPECT_EQ(spectrum[0], -1.0f);
        // The volume is still stored without a channel, so it holds for a later play.
        EXPECT_EQ(sound->getVolume(), 0.5f);
    }
    failed.Play(control.getAudioSystem());
    failed.Play(control.getAudioSystem(), Vector3(1, 2, 3));
    EXPECT_FALSE(failed.isPlaying());
    // A failed Create keeps no file name.
    EXPECT_TRUE(failed.getFileName().empty());
    EXPECT_EQ(control.getAudioSystem()->getChannelsPlaying(), 0);
}

TEST_F(OfflineSound, APositionalSoundFollowsItsNode) {
    SoundParameters params = Params("p", true, true);
    Sound* sound = control.CreateSound(Level("p.wav"), params);
    // 0.5 at distance 2 with the default minimum of 1: 0.25 in each ear.
    sound->Play(control.getAudioSystem(), Vector3(0, 0, 2));
    // Playing at a position sets both the world and the local position of the node.
    EXPECT_EQ(*sound->getPos(), Vector3(0, 0, 2));
    EXPECT_EQ(*sound->getLocalPos(), Vector3(0, 0, 2));
    // Last left sample of the block: 0.5 times min 1 over distance 2 gives 0.25.
    EXPECT_NEAR(Mix(256)[510], 0.25f, 1e-6f);

    // The node moves; the channel follows at the next scene update.
    sound->setPos(0, 0, 4);
    // The move reaches the channel only through Update.
    sound->Update(nullptr, nullptr, nullptr, graph::SCENE_UPDATE_FULL);
    Mix(512);  // the level ramps over one block
    // At distance 4: 0.5 times 1/4 gives 0.125.
    EXPECT_NEAR(Mix(256)[510], 0.125f, 1e-6f);

    // A larger minimum distance applies to this play and the next ones.
    sound->setMinMaxDistace(4.0f, 100.0f);
    Mix(512);
    // With min 4 at distance 4, nothing falls off, so the level is 0.5 again.
    EXPECT_NEAR(Mix(256)[510], 0.5f, 1e-6f);
    float minimum = 0.0f;
    float maximum = 0.0f;
    // The distances are kept on the audio sound too, which is how later plays get them.
    sound->getAudioSound()->get3DMinMaxDistance(&minimum, &maximum);
    EXPECT_EQ(minimum, 4.0f);
    EXPECT_EQ(maximum, 100.0f);

    // Plain play is relative to the listener: at the listener, full level.
    sound->Stop();
    // Plain Play puts the sound at the listener, so distance costs nothing.
    sound->Play(control.getAudioSystem());
    EXPECT_NEAR(Mix(256)[510], 0.5f, 1e-6f);
}

TEST_F(OfflineSound, GeometryOccludesPositionalSounds) {
    SoundParameters params = Params("g", true, true);
    Sound* sound = control.CreateSound(Level("g.wav"), params);
    sound->Play(control.getAudioSystem(), Vector3(0, 0, 10));
    // With a minimum of 100, the sound 10 away loses nothing to distance, so any drop comes from
    // the wall.
    sound->setMinMaxDistace(100.0f, 1000.0f);  // no distance fall

    SoundGeometry* geometry = nullptr;
    control.CreateSoundGeometry(&geometry, 8, 32);
    ASSERT_NE(geometry, nullptr);
    // A wall in the geometry's own z = 5 plane, clockwise seen from -z.
    const Vector3 wall[4] = {{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}};
    geometry->AddPolygon(0.75f, 0.5f, 0, wall);  // no vertices: nothing added
    geometry->AddPolygon(nullptr, 4, wall);      // no material: nothing added
    // Neither bad call added a polygon.
    EXPECT_EQ(geometry->getGeometry()->getPolygonCount(), 0);
    // With this wall between listener and sound, the level falls from 0.5 to 0.125, a quarter.
    geometry->AddPolygon(0.75f, 0.5f, 4, wall);
    EXPECT_TRUE(geometry->getActive());

    auto level = [&] {
        // Mix 512 frames to let the level ramp finish, then read the last left sample of the next
        // 256.
        Mix(512);
        return Mix(256)[510];
    };
    EXPECT_NEAR(level(), 0.125f, 1e-6f);
    geometry->setActive(false);
    EXPECT_FALSE(geometry->getActive());
    EXPECT_NEAR(level(), 0.5f, 1e-6f);
    geometry->setActive(true);
    geometry->Translate(3, 0, 0);
    // Shifted 3 along x, the wall spans x 2 to 4 and no longer crosses the line along z.
    EXPECT_NEAR(level(), 0.5f, 1e-6f);
    geometry->Scale(4, 4, 1);  // wide enough to cover the line again
    // Scaled, the wall's local x of -1 to 1 becomes -4 to 4, and shifted by 3 it spans -1 to 7,
    // crossing x = 0 again.
    EXPECT_NEAR(level(), 0.125f, 1e-6f);

    // A quarter turn about y takes the wall off the line of sound; with the
    // matrix's columns as forward and up, local z = 5 lands on x = -5.
    geometry->Scale(1, 1, 1);
    geometry->Translate(0, 0, 0);
    geometry->Rotate(0, 1.57079632679f, 0);
    // Turned, the wall sits at x = -5, off the line to the sound at z = 10.
    EXPECT_NEAR(level(), 0.5f, 1e-6f);
    sound->Stop();
    // The sound at x = -10 puts the turned wall back between it and the listener.
    sound->Play(control.getAudioSystem(), Vector3(-10, 0, 0));
    sound->setMinMaxDistace(100.0f, 1000.0f);
    EXPECT_NEAR(level(), 0.125f, 1e-6f);
}

TEST_F(OfflineSound, ReleaseFreesEverythingAndLeavesAnInertManager) {
    SoundParameters params = Params("r", true, true, true);
    Sound* sound = control.CreateSound(Level("r.wav"), params);
    sound->Play(control.getAudioSystem());
    // A sound hung in a scene leaves its parent when the manager frees it.
    graph::ISceneNode parent("parent");
    // The manager's sound becomes the parent's child before the release.
    parent.AddChild(sound);
    SoundGeometry* geometry = nullptr;
    control.CreateSoundGeometry(&geometry, 2, 8);

    control.Release();
    EXPECT_EQ(control.getPipe(0), nullptr);
    // Release takes the sound out of its parent, frees the pipe, every sound and the geometry, and
    // shuts the audio system down.
    EXPECT_TRUE(parent.getChildren().empty());
    EXPECT_EQ(control.getSoundCount(), 0u);
    EXPECT_FALSE(control.getAudioSystem()->isInitialised());

    SoundParameters again = Params("r");
    // After Release, creating fails and PlayByID does nothing.
    EXPECT_EQ(control.CreateSound(Level("again.wav"), again), nullptr);
    control.PlayByID("r");
    control.CreateSoundGeometry(&geometry, 2, 8);
    // A geometry is still handed out, but adding, rotating and activating it change nothing.
    ASSERT_NE(geometry, nullptr);
    const Vector3 triangle[3] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}};
    geometry->AddPolygon(0.5f, 0.5f, 3, triangle);
    geometry->Rotate(1, 2, 3);
    EXPECT_FALSE(geometry->getActive());
}

TEST_F(OfflineSound, ASceneParentNeverFreesASound) {
    SoundParameters params = Params("n");
    Sound* sound = control.CreateSound(Level("n.wav"), params);
    {
        graph::ISceneNode parent("parent");
        parent.AddChild(sound);
        parent.Release();  // would free an autoDelete child
        // The parent lets the sound go rather than freeing it.
        EXPECT_EQ(sound->getParent(), nullptr);
    }
    EXPECT_EQ(control.getSound("n"), sound);
    // The sound is still the manager's and is not marked for auto-delete.
    EXPECT_FALSE(sound->getAutoDelete());
}

TEST(SoundDevice, AnMp3PlaysThroughTheManagerAndItsSpectrumPeaksAtTheTone) {
    // The last argument 0 makes setenv keep a driver already set in the environment; otherwise
    // SDL's dummy driver mixes with no sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TempDir dir;
    // Three seconds of a 3 kHz tone, as the demo's music file would be.
    const std::string path = dir.file("music.mp3");
    ASSERT_TRUE(WriteSoundFile(path, SoundFileKind::Mp3, kRate, 2,
                               MakeTone(kRate, 2, 3 * kRate, 3000.0, 0.5f, 0)));
    // No offline options: the manager mixes in real time on the SDL driver.
    SoundControl control(nullptr);
    audio::AudioSystem* system = control.getAudioSystem();
    ASSERT_TRUE(system->isInitialised());
    ASSERT_EQ(system->getChannelCount(), 32);
    SoundParameters params = Params("music", true, false, true, 1.0f);
    Sound* music = control.CreateSound(path, params);
    ASSERT_NE(music, nullptr);
    control.PlayByID("music");
    ASSERT_TRUE(music->isPlaying());

    // Wait, in real time, for well over one spectrum's worth of samples.
    unsigned int ms = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls every 10 ms until 200 ms have played, giving up after 5 seconds of real time.
    while (ms < 200 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        music->getTime(&ms);
    }
    ASSERT_GE(ms, 200u);
    float spectrum[Sound::kSpectrumSize] = {};
    music->getSpectrum(spectrum);
    const int rate = system->getSampleRate();
    // The bins span 0 to half the rate, each rate/(2*kSpectrumSize) wide; with 512 bins at 48000
    // Hz, for example, lround(3000*1024/48000) is bin 64.
    const int expected = static_cast<int>(std::lround(3000.0 * 2 * Sound::kSpectrumSize / rate));
    const int peak =
        static_cast<int>(std::max_element(spectrum, spectrum + Sound::kSpectrumSize) - spectrum);
    EXPECT_NEAR(peak, expected, 1);
    // The peak's height is close to the tone's 0.5 amplitude.
    EXPECT_NEAR(spectrum[peak], 0.5f, 0.05f);
    // The bin at half the tone's frequency is close to silent, so the peak is not just a wide
    // smear.
    EXPECT_LT(spectrum[expected / 2], 0.01f);
    control.Release();
}

}  // namespace
}  // namespace quor::sound

// The demo's music: a song of 152 bars at 125 beats a minute in A minor,
// played by a step sequencer over the voices of Instruments.h, mixed with a
// kick-keyed duck and a ping-pong delay, and written as <root>/music.mp3.
// Its sections follow the demo's scenes; docs/demo-data.md has the plan.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "DataSet.h"
#include "Instruments.h"

namespace quor::datagen {
namespace {

// 125 beats a minute makes a sixteenth exactly 5,292 frames at 44.1 kHz.
constexpr std::int64_t kStep = kMusicRate * 60 / 125 / 4;
constexpr std::int64_t kBar = kStep * 16;

struct Chord {
    int root;  // the bass note, 41 to 65 Hz
    int notes[3];
};

constexpr Chord kAm{33, {57, 60, 64}};
constexpr Chord kF{29, {57, 60, 65}};
constexpr Chord kC{36, {55, 60, 64}};
constexpr Chord kG{31, {55, 59, 62}};
constexpr Chord kEm{28, {55, 59, 64}};

// Four bars, one chord each.
using Progression = const Chord* [4];
const Progression kMain = {&kAm, &kF, &kC, &kG};
const Progression kDrive = {&kF, &kG, &kEm, &kAm};
const Progression kLast = {&kF, &kC, &kG, &kAm};

struct Note {
    int step;  // in the four-bar phrase
    int note;
    int length;  // in steps
};

constexpr Note kMelodyA[] = {{0, 76, 6},  {6, 74, 2},  {8, 72, 4},  {12, 69, 4},
                             {16, 69, 4}, {20, 72, 4}, {24, 77, 6}, {30, 76, 2},
                             {32, 76, 6}, {38, 79, 2}, {40, 76, 4}, {44, 72, 4},
                             {48, 74, 6}, {54, 71, 2}, {56, 67, 4}, {60, 74, 4}};
constexpr Note kMelodyB[] = {{0, 81, 4},  {4, 79, 2},  {6, 77, 2},  {8, 76, 4},  {12, 72, 4},
                             {16, 76, 4}, {20, 79, 4}, {24, 84, 6}, {30, 83, 2}, {32, 83, 4},
                             {36, 81, 2}, {38, 79, 2}, {40, 74, 8}, {48, 76, 4}, {52, 81, 8}};

struct Melody {
    const Note* notes;
    int count;
    int transpose;
};

constexpr int kMelodyALength = static_cast<int>(std::size(kMelodyA));
constexpr Melody kLeadA{kMelodyA, kMelodyALength, 0};
constexpr Melody kLeadLow{kMelodyA, kMelodyALength, -12};
constexpr Melody kLeadB{kMelodyB, static_cast<int>(std::size(kMelodyB)), 0};

// One line of the arrangement. Drum patterns are sixteen steps: 'x' a hit,
// 'X' an accented one, '.' nothing. Bass: 'x' starts the chord's root, 'o'
// the root an octave up, '-' holds, '.' rests. A null pattern is silent.
struct Section {
    int bars;
    const Progression* chords;
    const char* kick;
    const char* clap;
    const char* hat;
    const char* open;
    const char* bass;
    const char* stab;
    float pad;    // gain, 0 for none; louder where nothing else plays
    int arpRate;  // steps between arpeggio notes, 0 for none
    const Melody* lead;
    bool crash;  // on the first bar and every eighth after it
};

constexpr const char* kFour = "x...x...x...x...";
constexpr const char* kBackbeat = "....x.......x...";
constexpr const char* kEighths = "x.x.x.x.x.x.x.x.";
constexpr const char* kSixteenths = "XxxxXxxxXxxxXxxx";
constexpr const char* kOffbeats = "..x...x...x...x.";
constexpr const char* kRolling = ".xxx.xxx.xxx.xox";

// Bars: intro 8, chill 32, city 24, tunnel 24, beat cubes 30, balls 26,
// outro 8: 152 bars, 291.84 s.
const Section kSong[] = {
    // Opening: chords alone, then a soft arpeggio and shaker.
    {4, &kMain, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2.0f, 0, nullptr, false},
    {4, &kMain, nullptr, nullptr, kEighths, nullptr, nullptr, nullptr, 2.0f, 4, nullptr, false},
    // Chill: a half-time beat under long bass notes.
    {16, &kMain, "x.........x.....", "........x.......", kEighths, nullptr, "x-------------..",
     nullptr, 0.9f, 4, nullptr, false},
    {16, &kMain, "x.........x.x...", "........x.......", kEighths, "..............x.",
     "x-------------..", nullptr, 0.9f, 2, &kLeadLow, false},
    // City: four to the floor, off-beat bass and chord stabs.
    {24, &kMain, kFour, kBackbeat, kEighths, kOffbeats, "..x-..x-..x-..o-", "...x.....x...x..",
     0.6f, 0, nullptr, true},
    // Tunnel: sixteenth hats, rolling bass and a fast arpeggio, then a roll.
    {22, &kDrive, kFour, kBackbeat, kSixteenths, kOffbeats, kRolling, nullptr, 0.7f, 1, nullptr,
     true},
    {2, &kDrive, nullptr, "x.x.x.x.xxxxXXXX", kSixteenths, nullptr, nullptr, nullptr, 0.8f, 1,
     nullptr, false},
    // Beat cubes: everything, with the lead.
    {30, &kMain, kFour, kBackbeat, kSixteenths, kOffbeats, kRolling, "...x.....x...x..", 0.6f, 2,
     &kLeadA, true},
    // Balls: the last progression and its own melody.
    {26, &kLast, kFour, kBackbeat, kSixteenths, kOffbeats, kRolling, "...x.....x...x..", 0.6f, 2,
     &kLeadB, true},
    // Outro: the beat thins out and the chords lead back to the opening.
    {4, &kMain, kFour, kBackbeat, kEighths, kOffbeats, "x-------------..", nullptr, 0.9f, 4,
     nullptr, false},
    {2, &kMain, nullptr, nullptr, kEighths, nullptr, nullptr, nullptr, 2.0f, 4, nullptr, false},
    {2, &kMain, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2.0f, 0, nullptr, false},
};

// The voices' levels against each other, set so that the beat reaches the
// spectrum values the demo's scenes read (see docs/demo-data.md); the master
// then sets the overall level.
constexpr float kKickGain = 0.6f;
constexpr float kClapGain = 0.30f;
constexpr float kHatGain = 0.16f;
constexpr float kOpenGain = 0.13f;
constexpr float kHatAir = 0.3f;
constexpr float kCrashGain = 0.10f;
constexpr float kBassGain = 0.28f;
constexpr float kPadGain = 0.045f;
constexpr float kStabGain = 0.05f;
constexpr float kPluckGain = 0.07f;
constexpr float kLeadGain = 0.07f;
constexpr float kDelaySend = 0.35f;
constexpr float kSaturation = 1.6f;
constexpr float kPeak = 0.89f;

struct Buses {
    explicit Buses(std::int64_t frames) : drums(frames), music(frames), send(frames) {}
    LoopBuffer drums;
    LoopBuffer music;
    LoopBuffer send;  // the delay's input, also heard dry through `music`
    std::vector<std::int64_t> kicks;
};

void PlayDrums(const Section& section, int bar, std::int64_t start, Buses& buses) {
    for (int s = 0; s < 16; ++s) {
        const std::int64_t at = start + kStep * s;
        const auto seed = static_cast<std::uint32_t>(at / kStep);
        if (section.kick != nullptr && section.kick[s] != '.') {
            Kick(buses.drums, at, kKickGain);
            buses.kicks.push_back(at);
        }
        if (section.clap != nullptr && section.clap[s] != '.') {
            Clap(buses.drums, at, section.clap[s] == 'X' ? kClapGain : kClapGain * 0.8f, seed);
        }
        if (section.hat != nullptr && section.hat[s] != '.') {
            const float accent = section.hat[s] == 'X' ? 1.0f : 0.65f;
            Hat(buses.drums, at, kHatGain * accent, 0.035f, kHatAir, seed + 1);
        }
        if (section.open != nullptr && section.open[s] != '.') {
            Hat(buses.drums, at, kOpenGain, 0.22f, kHatAir, seed + 2);
        }
    }
    if (section.crash && bar % 8 == 0) {
        Crash(buses.drums, start, kCrashGain, static_cast<std::uint32_t>(start / kStep) + 3);
    }
}

void PlayBass(const char* pattern, const Chord& chord, std::int64_t start, LoopBuffer& out) {
    for (int s = 0; s < 16; ++s) {
        if (pattern[s] != 'x' && pattern[s] != 'o') {
            continue;
        }
        int length = 1;
        while (s + length < 16 && pattern[s + length] == '-') {
            ++length;
        }
        const int note = chord.root + (pattern[s] == 'o' ? 12 : 0);
        Bass(out, start + kStep * s, kStep * length, note, kBassGain);
    }
}

void PlayArpeggio(const Section& section, const Chord& chord, std::int64_t start, Buses& buses) {
    // Up through the chord and its octave, then back down.
    static constexpr int kOrder[] = {0, 1, 2, 3, 2, 1};
    for (int s = 0, n = 0; s < 16; s += section.arpRate, ++n) {
        const int index = kOrder[(start / kStep + s) / section.arpRate % 6];
        const int note = index == 3 ? chord.notes[0] + 12 : chord.notes[index];
        const float pan = n % 2 == 0 ? -0.35f : 0.35f;
        const float gain = section.arpRate == 1 ? kPluckGain * 0.7f : kPluckGain;
        Pluck(buses.music, start + kStep * s, note + 12, gain, pan);
        Pluck(buses.send, start + kStep * s, note + 12, gain * kDelaySend, pan);
    }
}

void PlayLead(const Melody& melody, int phraseBar, std::int64_t start, Buses& buses) {
    for (int i = 0; i < melody.count; ++i) {
        const Note& note = melody.notes[i];
        if (note.step / 16 != phraseBar) {
            continue;
        }
        const std::int64_t at = start + kStep * (note.step % 16);
        const int pitch = note.note + melody.transpose;
        const float gain = melody.transpose < 0 ? kLeadGain * 0.8f : kLeadGain;
        Lead(buses.music, at, kStep * note.length, pitch, gain);
        Lead(buses.send, at, kStep * note.length, pitch, gain * kDelaySend);
    }
}

// Everything but the drums dips under each kick and comes back over
// 120 ms, which makes the beat pump and keeps it clear in the low values.
void Duck(LoopBuffer& music, const std::vector<std::int64_t>& kicks) {
    std::vector<float>& samples = music.data();
    const std::int64_t frames = music.frames();
    std::size_t next = 0;
    std::int64_t last = -kMusicRate;
    for (std::int64_t i = 0; i < frames; ++i) {
        while (next < kicks.size() && kicks[next] <= i) {
            last = kicks[next++];
        }
        const float t = static_cast<float>(i - last) / kMusicRate;
        const float gain = 1.0f - 0.8f * std::exp(-t / 0.12f);
        samples[static_cast<std::size_t>(i) * 2] *= gain;
        samples[static_cast<std::size_t>(i) * 2 + 1] *= gain;
    }
}

// A ping-pong delay of three sixteenths, each repeat darker than the last.
void Delay(const LoopBuffer& send, LoopBuffer& out) {
    const std::int64_t delay = kStep * 3;
    const std::int64_t frames = send.frames();
    std::vector<float> left(static_cast<std::size_t>(delay), 0.0f);
    std::vector<float> right(static_cast<std::size_t>(delay), 0.0f);
    float toneL = 0.0f;
    float toneR = 0.0f;
    const std::vector<float>& in = send.data();
    // Twice round the loop, so the repeats that run over the end are heard
    // at the start.
    for (std::int64_t i = 0; i < frames * 2; ++i) {
        const std::size_t at = static_cast<std::size_t>(i % frames) * 2;
        const std::size_t slot = static_cast<std::size_t>(i % delay);
        const float echoL = left[slot];
        const float echoR = right[slot];
        toneL += 0.5f * (echoL - toneL);
        toneR += 0.5f * (echoR - toneR);
        const float mono = 0.5f * (in[at] + in[at + 1]);
        left[slot] = mono + toneR * 0.4f;
        right[slot] = toneL * 0.4f;
        if (i >= frames) {
            out.add(i - frames, echoL, echoR);
        }
    }
}

// Sums the buses, sets the level, and removes any offset with a 10 Hz
// high-pass.
std::vector<float> Master(Buses& buses) {
    std::vector<float> mix = buses.drums.data();
    const std::vector<float>& music = buses.music.data();
    for (std::size_t i = 0; i < mix.size(); ++i) {
        mix[i] += music[i];
    }
    // Drive the loudest hits into a soft curve, which lifts the rest of the
    // song by about 5 dB, then set the peak.
    float peak = 0.0f;
    for (float value : mix) {
        peak = std::max(peak, std::fabs(value));
    }
    const float drive = peak > 0.0f ? kSaturation / peak : 1.0f;
    const float gain = kPeak / std::tanh(kSaturation);
    for (float& value : mix) {
        value = std::tanh(value * drive) * gain;
    }
    const float pole = std::exp(-2.0f * 3.14159265f * 10.0f / kMusicRate);
    for (int side = 0; side < 2; ++side) {
        float lastIn = 0.0f;
        float lastOut = 0.0f;
        // Two passes settle the filter across the loop point.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = static_cast<std::size_t>(side); i < mix.size(); i += 2) {
                const float in = mix[i];
                const float value = in - lastIn + pole * lastOut;
                lastIn = in;
                lastOut = value;
                if (pass == 1) {
                    mix[i] = value;
                }
            }
        }
    }
    return mix;
}

// Opens the output before any synthesis, so an unwritable folder fails at
// once.
SNDFILE* OpenMp3(const std::string& path, std::string* error) {
    SF_INFO info{};
    info.samplerate = kMusicRate;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        *error = path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // Variable bitrate at the best quality keeps the hats' top up to 21 kHz,
    // where the beat cubes' third column reads; quiet passages cost less.
    int mode = SF_BITRATE_MODE_VARIABLE;
    double level = 0.0;
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof(mode));
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));
    if (sf_error(file) != SF_ERR_NO_ERROR) {
        *error = path + ": cannot set up the MP3 encoder: " + sf_strerror(file);
        sf_close(file);
        return nullptr;
    }
    return file;
}

bool WriteMp3(SNDFILE* file, const std::string& path, const std::vector<float>& samples,
              std::string* error) {
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / 2);
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    const std::string reason = written ? "" : sf_strerror(file);
    const bool closed = sf_close(file) == 0;
    if (!written || !closed) {
        *error = path + ": cannot write the MP3: " + (written ? "closing failed" : reason);
        return false;
    }
    return true;
}

}  // namespace

bool GenerateMusic(const std::string& root, std::string* error) {
    const std::string path = root + "/music.mp3";
    std::string reason;
    SNDFILE* file = OpenMp3(path, &reason);
    if (file == nullptr) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    }
    std::int64_t bars = 0;
    for (const Section& section : kSong) {
        bars += section.bars;
    }
    Buses buses(bars * kBar);
    int bar = 0;
    for (const Section& section : kSong) {
        for (int b = 0; b < section.bars; ++b, ++bar) {
            const std::int64_t start = kBar * bar;
            const Chord& chord = *(*section.chords)[bar % 4];
            PlayDrums(section, b, start, buses);
            if (section.bass != nullptr) {
                PlayBass(section.bass, chord, start, buses.music);
            }
            if (section.pad > 0.0f) {
                Pad(buses.music, start, kBar, chord.notes, 3, kPadGain * section.pad);
            }
            if (section.stab != nullptr) {
                for (int s = 0; s < 16; ++s) {
                    if (section.stab[s] != '.') {
                        Stab(buses.music, start + kStep * s, chord.notes, 3, kStabGain);
                    }
                }
            }
            if (section.arpRate > 0) {
                PlayArpeggio(section, chord, start, buses);
            }
            if (section.lead != nullptr) {
                PlayLead(*section.lead, bar % 4, start, buses);
            }
        }
    }
    Delay(buses.send, buses.music);
    Duck(buses.music, buses.kicks);
    if (!WriteMp3(file, path, Master(buses), &reason)) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    }
    return true;
}

}  // namespace quor::datagen

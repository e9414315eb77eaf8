// The voices of the demo's music: oscillators, a state-variable filter and a
// seeded noise source put together as drums, bass, chords, plucks and lead.
#include "Instruments.h"

#include <algorithm>
#include <cmath>

namespace quor::datagen {
namespace {

constexpr double kPi = 3.14159265358979323846;
// One sample period, the time step for every oscillator and envelope below.
constexpr float kDt = 1.0f / kMusicRate;

// Note 69 is 440 Hz and each 12 steps double it, so 57 is 220 Hz and 81 is 880 Hz.
float NoteHz(double note) {
    return static_cast<float>(440.0 * std::pow(2.0, (note - 69.0) / 12.0));
}

std::int64_t Frames(double seconds) {
    // Truncates, so 0.011 s at a rate of 48000 would be 528 frames.
    return static_cast<std::int64_t>(seconds * kMusicRate);
}

// xorshift32: our own generator, so the noise does not depend on the
// standard library's distributions.
class Noise {
public:
    // Spreads the seed before use; a zero state would stay zero under xorshift and give silence,
    // so it is forced to 1.
    explicit Noise(std::uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {
        if (state == 0) {
            state = 1;
        }
    }
    // Uniform in -1 to 1.
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The top 24 bits are scaled by 2 / 2^24, giving values from -1 up to just under 1.
        return static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    std::uint32_t state;
};

// Zero-delay-feedback state-variable filter: stable at any cutoff, and the
// cutoff can move every sample without clicks.
class Svf {
public:
    Svf(float hz, float q) { tune(hz, q); }
    void tune(float hz, float q) {
        // The cutoff is capped at 20 kHz and then prewarped with tan, so the filter's response
        // lands at the requested frequency.
        const float g = static_cast<float>(std::tan(kPi * std::min(hz, 20000.0f) / kMusicRate));
        // k is the damping: a higher q gives a smaller k and a sharper resonance.
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Each call advances one sample; callers read low, band and high afterwards.
    void run(float in) {
        const float v3 = in - ic2;
        band = a1 * ic1 + a2 * v3;
        low = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        high = in - k * band - low;
    }
    float low = 0.0f;
    float band = 0.0f;
    float high = 0.0f;

private:
    float k = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1 = 0.0f;
    float ic2 = 0.0f;
};

// A band-limited saw (polyBLEP): a naive saw would alias its harmonics
// back down as a hiss that is not part of the music.
class Saw {
public:
    // step is the fraction of a cycle per sample, and t is the phase in 0 to 1.
    Saw(float hz, float phase) : step(hz * kDt), t(phase) {}
    float next() {
        float value = 2.0f * t - 1.0f;
        // Within one step on either side of the wrap, a polynomial is subtracted to round off the
        // jump from +1 to -1.
        if (t < step) {
            const float x = t / step;
            value -= x + x - x * x - 1.0f;
        } else if (t > 1.0f - step) {
            const float x = (t - 1.0f) / step;
            value -= x * x + x + x + 1.0f;
        }
        t += step;
        if (t >= 1.0f) {
            t -= 1.0f;
        }
        return value;
    }
    // Only the step changes; the phase carries on, so pitch can move without a jump in the
    // waveform.
    void setHz(float hz) { step = hz * kDt; }

private:
    float step;
    float t;
};

// exp(-t / seconds) by recurrence: calling exp for every sample of every
// voice would be most of the synthesis time.
class Decay {
public:
    // next returns 1 first, then factor, factor squared and so on; after `seconds` the value is
    // about 0.37.
    explicit Decay(float seconds) : factor(std::exp(-kDt / seconds)) {}
    float next() {
        const float current = value;
        value *= factor;
        return current;
    }

private:
    float factor;
    float value = 1.0f;
};

// A linear attack, an exponential decay towards `sustain`, and a linear
// release over the last `release` seconds of `length` frames.
class Envelope {
public:
    Envelope(std::int64_t length, float attack, float decay, float sustain, float release)
        : length(length),
          attack(std::max<std::int64_t>(1, Frames(attack))),
          release(std::max<std::int64_t>(1, Frames(release))),
          sustain(sustain),
          fall(decay) {}
    float next() {
        // During the attack the level rises linearly from 0; afterwards it falls from 1 towards
        // sustain.
        float level = i < attack ? static_cast<float>(i) / static_cast<float>(attack)
                                 : sustain + (1.0f - sustain) * fall.next();
        const std::int64_t left = length - i;
        // For example, with length 100 and release 10, at i = 95 left is 5 and the level is
        // halved; past the end left is clamped to 0.
        if (left < release) {
            level *=
                static_cast<float>(std::max<std::int64_t>(0, left)) / static_cast<float>(release);
        }
        ++i;
        return level;
    }

private:
    std::int64_t i = 0;
    std::int64_t length;
    std::int64_t attack;
    std::int64_t release;
    float sustain;
    Decay fall;
};

}  // namespace

void Kick(LoopBuffer& out, std::int64_t at, float gain) {
    const std::int64_t length = Frames(0.45);
    // Seeding from the start position makes each hit reproducible while hits at different
    // positions differ.
    Noise click(static_cast<std::uint32_t>(at));
    Decay sweep(0.03f);
    Decay body(0.11f);
    Decay snap(0.0015f);
    double phase = 0.0;
    for (std::int64_t i = 0; i < length; ++i) {
        // A fast fall from about 170 Hz gives the punch; the body rings at 42 Hz.
        phase += (42.0f + 125.0f * sweep.next()) * kDt;
        // tanh squares off the sine a little for a harder tone.
        const float tone = std::tanh(1.6f * static_cast<float>(std::sin(2.0 * kPi * phase)));
        // A 44-sample fade-in and a 400-sample fade-out keep the start and the cut-off at the end
        // from clicking.
        const float amp = std::min(1.0f, static_cast<float>(i) / 44.0f) * body.next() *
                          std::min(1.0f, static_cast<float>(length - i) / 400.0f);
        // The noise click fades within a few milliseconds.
        const float value = (tone * amp + click.next() * 0.25f * snap.next()) * gain;
        out.add(at + i, value, value);
    }
}

void Clap(LoopBuffer& out, std::int64_t at, float gain, std::uint32_t seed) {
    const std::int64_t length = Frames(0.35);
    const std::int64_t spacing = Frames(0.011);
    Noise noise(seed);
    Svf mid(1400.0f, 1.2f);
    Svf bright(7500.0f, 0.7f);
    Decay tail(0.11f);
    Decay shine(0.07f);
    Decay thump(0.045f);
    float hands = 0.0f;
    const float handFall = std::exp(-kDt / 0.005f);
    double phase = 0.0;
    for (std::int64_t i = 0; i < length; ++i) {
        const float n = noise.next();
        mid.run(n);
        bright.run(n);
        // Three quick hands, then the room.
        if (i % spacing == 0 && i / spacing < 3) {
            hands += 1.0f;
        }
        hands *= handFall;
        phase += 185.0 * kDt;
        const float body = static_cast<float>(std::sin(2.0 * kPi * phase)) * thump.next() * 0.9f;
        const float value =
            (mid.band * (hands + tail.next()) * 1.6f + bright.high * shine.next() * 0.8f + body) *
            gain;
        out.add(at + i, value, value);
    }
}

void Hat(LoopBuffer& out, std::int64_t at, float gain, float decay, float air, std::uint32_t seed) {
    // Six time constants long, by which point the decay has fallen to about 0.25 %.
    const std::int64_t length = Frames(decay * 6.0f);
    Noise noise(seed);
    // The body is kept below 13 kHz so that `air` alone sets the top.
    Svf bodyHigh(7000.0f, 0.8f);
    Svf bodyLow(13000.0f, 0.7f);
    Svf top1(15500.0f, 0.7f);
    Svf top2(15500.0f, 0.7f);
    Decay fall(decay);
    for (std::int64_t i = 0; i < length; ++i) {
        const float n = noise.next();
        bodyHigh.run(n);
        // A high-pass at 7 kHz feeding a low-pass at 13 kHz leaves the band between them.
        bodyLow.run(bodyHigh.high);
        top1.run(n);
        // Two high-passes in series cut below 15.5 kHz more steeply than one.
        top2.run(top1.high);
        const float env =
            fall.next() * std::min(1.0f, static_cast<float>(length - i) / 64.0f) * gain;
        const float value = (bodyLow.low + top2.high * air) * env;
        out.add(at + i, value, value);
    }
}

void Crash(LoopBuffer& out, std::int64_t at, float gain, std::uint32_t seed) {
    const std::int64_t length = Frames(2.5);
    Noise left(seed);
    // Different seeds give uncorrelated noise on each side, which makes the crash wide.
    Noise right(seed + 7);
    Svf hl(5000.0f, 0.7f);
    Svf hr(5000.0f, 0.7f);
    Decay fall(0.6f);
    for (std::int64_t i = 0; i < length; ++i) {
        hl.run(left.next());
        hr.run(right.next());
        const float env =
            fall.next() * std::min(1.0f, static_cast<float>(length - i) / 512.0f) * gain;
        out.add(at + i, hl.high * env, hr.high * env);
    }
}

void Bass(LoopBuffer& out, std::int64_t at, std::int64_t length, int note, float gain) {
    const float hz = NoteHz(note);
    Saw saw(hz, 0.0f);
    Svf filter(400.0f, 1.4f);
    Envelope env(length, 0.003f, 0.25f, 0.7f, 0.012f);
    // The opening decay is advanced only once every 16 samples, so dividing its time by 16 makes
    // it fall over 80 ms in real time.
    Decay opening(0.08f / 16.0f);
    double phase = 0.0;
    for (std::int64_t i = 0; i < length; ++i) {
        // The filter opens with each note and closes over 80 ms: a pluck.
        if ((i & 15) == 0) {
            // The cutoff starts near 1280 Hz and settles towards 180 Hz.
            filter.tune(180.0f + 1100.0f * opening.next(), 1.4f);
        }
        filter.run(saw.next());
        phase += hz * kDt;
        // A pure sine at the note's pitch adds weight under the filtered saw.
        const float sub = static_cast<float>(std::sin(2.0 * kPi * phase));
        const float value = (filter.low * 0.7f + sub * 0.35f) * env.next() * gain;
        out.add(at + i, value, value);
    }
}

void Pad(LoopBuffer& out, std::int64_t at, std::int64_t length, const int* notes, int count,
         float gain) {
    // Each voice rings 0.5 s past the chord's length, for the release.
    const std::int64_t total = length + Frames(0.5);
    for (int n = 0; n < count; ++n) {
        const float hz = NoteHz(notes[n]);
        // Two saws a few cents apart, one on each side, make the width.
        Saw left(hz * 0.996f, 0.13f * static_cast<float>(n));
        Saw right(hz * 1.004f, 0.57f + 0.21f * static_cast<float>(n));
        Svf fl(1600.0f, 0.7f);
        Svf fr(1600.0f, 0.7f);
        // A decay towards a sustain of 1.0 holds the level at 1, so the shape is attack, hold,
        // then release.
        Envelope env(total, 0.25f, 1.0f, 1.0f, 0.5f);
        for (std::int64_t i = 0; i < total; ++i) {
            const float level = env.next() * gain;
            fl.run(left.next());
            fr.run(right.next());
            const float l = fl.low * level;
            const float r = fr.low * level;
            // Each side takes 20 % of the other, narrowing the spread without collapsing it.
            out.add(at + i, l * 0.8f + r * 0.2f, r * 0.8f + l * 0.2f);
        }
    }
}

void Stab(LoopBuffer& out, std::int64_t at, const int* notes, int count, float gain) {
    const std::int64_t length = Frames(0.22);
    for (int n = 0; n < count; ++n) {
        // Played one octave above the given notes.
        const float hz = NoteHz(notes[n] + 12);
        Saw a(hz * 0.997f, 0.0f);
        Saw b(hz * 1.003f, 0.5f);
        Svf fa(3000.0f, 0.9f);
        Svf fb(3000.0f, 0.9f);
        // A sustain of 0 lets each stab die away after its decay.
        Envelope env(length, 0.002f, 0.08f, 0.0f, 0.02f);
        Decay opening(0.05f / 16.0f);
        for (std::int64_t i = 0; i < length; ++i) {
            if ((i & 15) == 0) {
                const float hzCut = 900.0f + 3500.0f * opening.next();
                fa.tune(hzCut, 0.9f);
                fb.tune(hzCut, 0.9f);
            }
            fa.run(a.next());
            fb.run(b.next());
            const float level = env.next() * gain;
            out.add(at + i, fa.low * level, fb.low * level);
        }
    }
}

void Pluck(LoopBuffer& out, std::int64_t at, int note, float gain, float pan) {
    const std::int64_t length = Frames(0.4);
    const float hz = NoteHz(note);
    Saw a(hz, 0.0f);
    Saw b(hz * 2.0f * 1.002f, 0.3f);
    Svf filter(4000.0f, 1.1f);
    Envelope env(length, 0.002f, 0.12f, 0.0f, 0.05f);
    Decay opening(0.06f / 16.0f);
    // Equal-power panning: pan -1 gives the full gain on the left and none on the right, while pan
    // 0 gives about 0.707 of the gain on each side.
    const float left = gain * std::sqrt(0.5f * (1.0f - pan));
    const float right = gain * std::sqrt(0.5f * (1.0f + pan));
    for (std::int64_t i = 0; i < length; ++i) {
        if ((i & 15) == 0) {
            filter.tune(700.0f + 4500.0f * opening.next(), 1.1f);
        }
        filter.run(a.next() + 0.4f * b.next());
        const float value = filter.low * env.next();
        out.add(at + i, value * left, value * right);
    }
}

void Lead(LoopBuffer& out, std::int64_t at, std::int64_t length, int note, float gain) {
    const float hz = NoteHz(note);
    Saw a(hz, 0.0f);
    Saw b(hz, 0.4f);
    Svf filter(2600.0f, 0.9f);
    // The note runs 0.08 s past its length so the release can finish.
    const std::int64_t total = length + Frames(0.08);
    Envelope env(total, 0.01f, 0.4f, 0.75f, 0.08f);
    for (std::int64_t i = 0; i < total; ++i) {
        // Vibrato comes in once the note has settled.
        if ((i & 15) == 0) {
            const float t = static_cast<float>(i) * kDt;
            // Depth is 0 until 0.2 s, then rises to 0.4 % at 0.5 s, wobbling at 5.5 Hz.
            const float depth = std::min(1.0f, std::max(0.0f, (t - 0.2f) / 0.3f)) * 0.004f;
            const float wobble = 1.0f + depth * static_cast<float>(std::sin(2.0 * kPi * 5.5 * t));
            a.setHz(hz * 0.997f * wobble);
            b.setHz(hz * 1.003f * wobble);
        }
        const float sa = a.next();
        const float sb = b.next();
        filter.run(sa + sb);
        const float level = env.next() * gain;
        // Each side mixes the shared filter output with a little of its own raw saw.
        out.add(at + i, (filter.low * 0.8f + sa * 0.05f) * level,
                (filter.low * 0.8f + sb * 0.05f) * level);
    }
}

}  // namespace quor::datagen

// The voices of the demo's music (drums, bass, chords, plucks and a lead),
// each written straight into a stereo buffer that wraps around at its end, so
// tails that run past the last bar land at the start and the track loops
// without a seam. A voice is a pure function of its arguments (its noise
// comes from a seed), so the same song gives the same samples on every run.
#pragma once

#include <cstdint>
#include <vector>

namespace quor::datagen {

constexpr int kMusicRate = 44100;

// Interleaved stereo frames; writes past the end wrap to the start.
class LoopBuffer {
public:
    explicit LoopBuffer(std::int64_t frames) : samples(static_cast<std::size_t>(frames) * 2) {}

    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
    void add(std::int64_t frame, float left, float right) {
        const std::size_t at = static_cast<std::size_t>(frame % frames()) * 2;
        samples[at] += left;
        samples[at + 1] += right;
    }
    std::vector<float>& data() { return samples; }
    const std::vector<float>& data() const { return samples; }

private:
    std::vector<float> samples;
};

// Drums. The kick's body settles near 48 Hz and the clap has a 185 Hz body,
// so both reach the lowest spectrum values the ball scene reads; hats and the
// clap's bright part fill 8 to 20 kHz for the beat cubes' upper columns.
void Kick(LoopBuffer& out, std::int64_t at, float gain);
void Clap(LoopBuffer& out, std::int64_t at, float gain, std::uint32_t seed);
// `decay` in seconds: about 0.04 closed, 0.3 open. `air` is the level of
// the part above 15 kHz.
void Hat(LoopBuffer& out, std::int64_t at, float gain, float decay, float air, std::uint32_t seed);
void Crash(LoopBuffer& out, std::int64_t at, float gain, std::uint32_t seed);

// Pitched voices; notes are MIDI numbers (69 is A 440 Hz), lengths frames.
void Bass(LoopBuffer& out, std::int64_t at, std::int64_t length, int note, float gain);
// A sustained chord of detuned saws, wide in stereo.
void Pad(LoopBuffer& out, std::int64_t at, std::int64_t length, const int* notes, int count,
         float gain);
// A short bright chord hit.
void Stab(LoopBuffer& out, std::int64_t at, const int* notes, int count, float gain);
// A plucked note; pan from -1 (left) to 1 (right).
void Pluck(LoopBuffer& out, std::int64_t at, int note, float gain, float pan);
void Lead(LoopBuffer& out, std::int64_t at, std::int64_t length, int note, float gain);

}  // namespace quor::datagen

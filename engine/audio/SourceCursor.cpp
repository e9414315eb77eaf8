/*
 * Walks a decoded sound's frames in memory, turns them into stereo through ToStereo, and goes back
 * to frame 0 while loops remain.
 */
#include "audio/SourceCursor.h"

#include <algorithm>

#include "audio/Decoder.h"

namespace quor::audio {

MemoryCursor::MemoryCursor(const std::vector<float>* samples, int channels, int loops)
    : samples(samples),
      channels(channels),
      length(static_cast<std::int64_t>(samples->size()) / channels),
      loops(loops) {}

int MemoryCursor::read(float* out, std::int64_t* positions, int count, bool* ended) {
    *ended = false;
    int done = 0;
    while (done < count) {
        // Reached at the end, or after a seek past it. With loops 1 and length 100, a read of 250
        // gives 100 frames, wraps with loops now 0, gives 100 more and ends, returning 200. An
        // empty sound ends at once instead of wrapping forever.
        if (position >= length) {
            if (loops == 0 || length == 0) {
                *ended = true;
                break;
            }
            if (loops > 0) {
                --loops;
            }
            position = 0;
        }
        const int run = static_cast<int>(std::min<std::int64_t>(count - done, length - position));
        ToStereo(samples->data() + position * channels, channels, run, out + done * 2);
        for (int i = 0; i < run; ++i) {
            positions[done + i] = position + i;
        }
        position += run;
        done += run;
    }
    return done;
}

}  // namespace quor::audio

/*
 * Resamples one source to the mix rate with a four-frame cubic window. render pulls source frames
 * as `need` demands, and pull refills a block from the memory or stream cursor and shifts one
 * frame into the window. Each output frame is then interpolated at `frac` between slots 1 and 2.
 * start and seek reset the window so that three pulls fill it before the first output, and past
 * the end silent frames at position -1 flow in until x0 itself is past the end.
 */
#include "audio/Voice.h"

#include <algorithm>

#include "audio/StreamReader.h"

namespace quor::audio {

namespace {

// Catmull-Rom cubic through x0 and x1. At t = 0 it gives x0 exactly, so a
// sound at the mix rate comes out unchanged.
inline float Cubic(float xm1, float x0, float x1, float x2, float t) {
    const float c1 = 0.5f * (x1 - xm1);
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}

}  // namespace

Voice::Voice() : history(static_cast<std::size_t>(kHistoryFrames) * 2, 0.0f) {}

void Voice::start(SoundData* playing, std::unique_ptr<MemoryCursor> memorySource,
                  std::shared_ptr<StreamReader> streamSource, int rate, int outputRate) {
    sound = playing;
    memory = std::move(memorySource);
    stream = std::move(streamSource);
    sourceRate = rate;
    // Source frames per output frame: a 22050 Hz sound mixed at 44100 gives 0.5, so each source
    // frame yields two outputs.
    step = static_cast<double>(rate) / static_cast<double>(outputRate);
    active = true;
    paused = false;
    volume = 1.0f;
    position3D = math::Vector3();
    echo = nullptr;
    gainsValid = false;
    directOcclusion = reverbOcclusion = 0.0f;
    std::fill(history.begin(), history.end(), 0.0f);
    historyWrite = 0;
    resetWindow();
    placedAt = 0;
}

void Voice::finish() {
    active = false;
    paused = false;
    sound = nullptr;
    echo = nullptr;
    if (stream) {
        stream->retire();
    }
}

std::shared_ptr<StreamReader> Voice::takeSource() {
    memory.reset();
    if (stream) {
        stream->retire();
    }
    // Moving out leaves `stream` empty, and `memory` was reset, so source() is null afterwards and
    // pull treats the voice as finished.
    return std::move(stream);
}

SourceCursor* Voice::source() const {
    if (memory) {
        return memory.get();
    }
    return stream.get();
}

void Voice::resetWindow() {
    for (int i = 0; i < 4; ++i) {
        window[i][0] = window[i][1] = 0.0f;
        windowPositions[i] = -1;
    }
    frac = 0.0;
    // x0, x1 and x2 of the first output frame.
    need = 3;
    ended = false;
    sourceDone = false;
    inputCount = inputIndex = 0;
}

bool Voice::pull() {
    float left = 0.0f;
    float right = 0.0f;
    std::int64_t where = -1;
    if (inputIndex == inputCount && !sourceDone) {
        SourceCursor* from = source();
        bool done = from == nullptr;
        inputCount = done ? 0 : from->read(input, inputPositions, kInputFrames, &done);
        inputIndex = 0;
        // No frames but not done means a stream still decoding: the window is left as it was, so
        // the same pull is tried again on the next render.
        if (inputCount == 0 && !done) {
            return false;
        }
        sourceDone = inputCount == 0 && done;
    }
    // When the block is empty because the source is done, left and right stay 0 and where stays
    // -1, so a silent past-the-end frame is shifted in.
    if (inputIndex < inputCount) {
        left = input[inputIndex * 2];
        right = input[inputIndex * 2 + 1];
        where = inputPositions[inputIndex];
        ++inputIndex;
    }
    for (int i = 0; i < 3; ++i) {
        window[i][0] = window[i + 1][0];
        window[i][1] = window[i + 1][1];
        windowPositions[i] = windowPositions[i + 1];
    }
    window[3][0] = left;
    window[3][1] = right;
    windowPositions[3] = where;
    return true;
}

int Voice::render(float* out, int count) {
    if (ended) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        // Owed pulls survive a stall: `need` keeps its count, and the next render resumes where
        // this one returned i.
        while (need > 0) {
            if (!pull()) {
                return i;
            }
            --need;
        }
        // x0 past the end means every real frame has been output; an empty source ends here on the
        // very first frame.
        if (windowPositions[1] < 0) {
            ended = true;
            return i;
        }
        const float f = static_cast<float>(frac);
        out[i * 2] = Cubic(window[0][0], window[1][0], window[2][0], window[3][0], f);
        out[i * 2 + 1] = Cubic(window[0][1], window[1][1], window[2][1], window[3][1], f);
        // frac stays positive, so truncation is the floor.
        frac += step;
        // Example with step 0.91875 (44100 into 48000): after the first frame frac is 0.91875 and
        // need is 0, so the second frame reuses the window at t 0.91875; then frac 1.8375 gives
        // need 1 and frac 0.8375.
        need = static_cast<int>(frac);
        frac -= need;
    }
    return count;
}

void Voice::seek(std::int64_t frame) {
    if (SourceCursor* from = source()) {
        from->seek(frame);
    }
    resetWindow();
    placedAt = frame;
}

std::int64_t Voice::position() const {
    // Until the first frame reaches the window, the frame to come is the
    // one the source was placed at.
    if (windowPositions[1] < 0) {
        return placedAt;
    }
    // The frame the next output starts from: `need` frames further on.
    const int ahead = std::min(need, 2);
    const std::int64_t next = windowPositions[1 + ahead];
    if (next < 0) {
        return windowPositions[1] + need;
    }
    return next + (need - ahead);
}

void Voice::pushHistory(const float* frames, int count, float gain) {
    float* slots = history.data();
    for (int i = 0; i < count; ++i) {
        slots[historyWrite * 2] = frames[i * 2] * gain;
        slots[historyWrite * 2 + 1] = frames[i * 2 + 1] * gain;
        if (++historyWrite == kHistoryFrames) {
            historyWrite = 0;
        }
    }
}

void Voice::copyHistory(float* out, int count, int side) const {
    const float* slots = history.data();
    // Steps back `count` frames from the write slot; with count at most kHistoryFrames the index
    // stays in range, e.g. historyWrite 5 and count 8 start at kHistoryFrames - 3.
    int index = (historyWrite - count + kHistoryFrames) % kHistoryFrames;
    for (int i = 0; i < count; ++i) {
        out[i] = slots[index * 2 + side];
        if (++index == kHistoryFrames) {
            index = 0;
        }
    }
}

}  // namespace quor::audio

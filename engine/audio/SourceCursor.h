// Where a playing channel takes its source frames from: a sound held in
// memory or a stream's ring buffer. Both hand out stereo frames with the
// position of each in the file, so loops and seeks look the same to the
// mixer. Internal to the audio layer; called with the system's lock held.
#pragma once

#include <cstdint>
#include <vector>

namespace quor::audio {

class SourceCursor {
public:
    virtual ~SourceCursor() = default;

    // Up to `count` stereo frames into `out` and their file positions into
    // `positions`. Returns the frames given; *ended is set once no frame
    // will ever come again (a stream that merely has nothing decoded yet
    // returns 0 with *ended false).
    virtual int read(float* out, std::int64_t* positions, int count, bool* ended) = 0;
    // Continues from `frame` of the file.
    virtual void seek(std::int64_t frame) = 0;
    // Loops still to play after the current pass: -1 forever, 0 none.
    virtual void setLoops(int loops) = 0;
};

// A sound loaded whole: interleaved samples of 1 or 2 channels, not owned.
class MemoryCursor : public SourceCursor {
public:
    MemoryCursor(const std::vector<float>* samples, int channels, int loops);

    int read(float* out, std::int64_t* positions, int count, bool* ended) override;
    void seek(std::int64_t frame) override { position = frame; }
    void setLoops(int value) override { loops = value; }

private:
    const std::vector<float>* samples;
    int channels;
    std::int64_t length;
    std::int64_t position = 0;
    int loops;
};

}  // namespace quor::audio

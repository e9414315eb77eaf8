// Streaming from disk: each playing stream owns a decoder and a ring of
// decoded stereo frames. The streaming thread (or, offline, the mix call)
// decodes into the ring; the mixer only copies out of it, so it never waits
// for the disk or the decoder. Internal to the audio layer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioTypes.h"
#include "audio/Decoder.h"
#include "audio/SourceCursor.h"

namespace quor::audio {

class StreamReader : public SourceCursor {
public:
    // About 0.34 s at 48 kHz: the mixer can run that long ahead of a
    // streaming thread that is kept from the processor.
    static constexpr int kRingFrames = 16384;
    // Frames decoded per step; a step holds the ring's lock only to copy.
    static constexpr int kBlockFrames = 2048;

    StreamReader() = default;

    // Opens the file and fills the ring from `startFrame`, so that play
    // starts without a gap. On failure returns null and sets *result.
    static std::shared_ptr<StreamReader> open(const std::string& path, std::int64_t startFrame,
                                              int loops, AudioResult* result, std::string* error);

    // Decodes until the ring is full, the file has ended or the stream was
    // retired. Safe from any thread; returns true when it decoded anything.
    bool service();

    // Consumer side, called by the mixer (SourceCursor).
    int read(float* out, std::int64_t* positions, int count, bool* ended) override;
    // Drops what was decoded and starts again at `frame`; the next service
    // seeks the decoder. Until then the channel is silent and stands still.
    void seek(std::int64_t frame) override;
    void setLoops(int loops) override;

    // The channel let go of the stream: the streaming thread forgets it.
    void retire() { retired.store(true); }
    bool isRetired() const { return retired.load(); }

private:
    static constexpr int kMaxWraps = 64;
    static constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};

    // Only one thread decodes at a time; held while decoding, never by the
    // mixer.
    std::mutex decodeMutex;
    Decoder decoder;
    std::vector<float> decoded;
    std::vector<float> stereo;
    // Set after the decoder went back to the start, cleared by any frame:
    // an empty pass means the file has nothing to loop over.
    bool rewound = false;

    // Everything below is guarded by ringMutex.
    std::mutex ringMutex;
    std::vector<float> ring;
    // Frames written and read since the latest seek; ring index is the count
    // modulo kRingFrames.
    std::uint64_t written = 0;
    std::uint64_t consumed = 0;
    // `written` at the end of the stream, once the decoder has met it for
    // the last time.
    std::uint64_t endAt = kNoEnd;
    // The consumer has read its last frame; nothing more is decoded.
    bool finished = false;
    // `written` counts at which the file starts over (a loop), oldest first.
    std::uint64_t wraps[kMaxWraps] = {};
    int wrapHead = 0;
    int wrapCount = 0;
    // File position of the next frame the consumer reads.
    std::int64_t position = 0;
    // Loops the consumer still has to hear, and loops the decoder may still
    // start; the decoder runs ahead of the consumer.
    int consumerLoops = 0;
    int decoderLoops = 0;
    // A seek waiting for the decoder; epoch tells blocks decoded before it
    // from those decoded after.
    bool seekPending = false;
    std::int64_t seekTarget = 0;
    std::uint64_t epoch = 0;
    bool rewindPending = false;

    std::atomic<bool> retired{false};
};

// The thread that keeps every playing stream's ring full. It wakes every
// few milliseconds, or at once when a stream starts or seeks.
class StreamThread {
public:
    StreamThread() = default;
    ~StreamThread();
    StreamThread(const StreamThread&) = delete;
    StreamThread& operator=(const StreamThread&) = delete;

    void start();
    void stop();
    void add(std::shared_ptr<StreamReader> reader);
    void wake();
    // Services every stream on the calling thread and forgets retired ones:
    // the offline mixer calls it before each block it mixes.
    void serviceAll();
    // Forgets every stream (the system is being released).
    void clear();

private:
    void run();

    std::mutex mutex;
    std::condition_variable signal;
    std::vector<std::shared_ptr<StreamReader>> readers;
    std::vector<std::shared_ptr<StreamReader>> working;
    bool stopping = false;
    bool woken = false;
    std::thread thread;
};

}  // namespace quor::audio

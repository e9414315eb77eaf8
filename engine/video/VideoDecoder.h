// The first video stream of a file, read with FFmpeg: its length and timing,
// and any frame by index, stretched into a 24-bit picture of a chosen size.
// The engine's video textures stand on it; no FFmpeg type leaves this layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Api.h"

namespace quor::video {

// Largest frame side a file may declare or a frame may decode to; anything
// bigger is taken for a corrupt header rather than allocated.
constexpr int kMaxFrameSide = 8192;

class QUOR_API VideoDecoder {
public:
    // Opens the file's first video stream and decodes its first frame, so a
    // file that opens can be shown. Null, with the file and the reason in
    // *error when given, when the file is missing or not a video, has no
    // video stream, no decoder for it, no known length or frame rate, frames
    // larger than kMaxFrameSide, or a first frame that does not decode.
    static std::unique_ptr<VideoDecoder> Open(const std::string& path, std::string* error);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // The stream's length in frames; at least 1.
    std::uint32_t getFrameCount() const { return frameCount; }
    // The time at which frame number getFrameCount() would start, that is
    // the stream's duration, in whole milliseconds (rounded down).
    std::uint32_t getDurationMilliseconds() const { return durationMilliseconds; }
    // Duration divided by frame count, rounded down.
    std::uint32_t getMillisecondsPerFrame() const { return durationMilliseconds / frameCount; }
    // Frames per second, exactly as the stream declares it (29.97 stays
    // 30000 / 1001 rather than 1000 / 33 ms).
    double getFrameRate() const { return frameRate; }
    // The size the stream declares for its frames.
    int getFrameWidth() const { return frameWidth; }
    int getFrameHeight() const { return frameHeight; }

    // Decodes frame `index` (0 is the first) and stretches the whole frame
    // into width x height pixels of three bytes (blue, green, red), rows top
    // first and `pitch` bytes apart. Reading forward decodes on from the
    // last frame; a jump seeks to the key frame before the target and decodes
    // up to it. When the file ends before the frame (a truncated file), the
    // last frame that decoded stands for it. False for an index past the
    // end, a frame that cannot be decoded, or a bad destination.
    bool DrawFrame(std::uint32_t index, std::uint8_t* bgr, int width, int height, int pitch);

    // Seeks made by DrawFrame so far; playing forward adds none.
    std::uint32_t getSeekCount() const { return seekCount; }
    // Why the latest Open or DrawFrame failed.
    const std::string& getLastError() const { return lastError; }

private:
    struct State;
    VideoDecoder();
    bool Initialize(const std::string& path);
    bool Fail(const std::string& reason);
    // Sends the stream's next packet to the decoder, or the end of input.
    void FeedPacket();
    // The next frame out of the decoder into the scratch frame, with its
    // index: 1, or 0 at the end of the stream, -1 on a decoder error.
    int NextFrame(std::int64_t* index);
    // Decodes on until the held frame is the one to show for `target`: 1,
    // or 0 when the first frame decoded already lies past it, -1 when none
    // decodes.
    int DecodeUpTo(std::uint32_t target);
    // Whether decoding on from the held frame reaches `target` sooner than
    // a seek.
    bool DecodeOnTo(std::uint32_t target) const;
    bool Advance(std::uint32_t target);
    // Seeks to the key frame at or before the timestamp; `toStart` when that
    // is the stream's beginning, where frames can be counted from 0.
    bool Seek(std::int64_t timestamp, bool toStart);
    // The earliest timestamp the stream or its index knows.
    std::int64_t StartTimestamp() const;
    std::int64_t IndexOfTimestamp(std::int64_t timestamp) const;
    std::int64_t TimestampOfIndex(std::int64_t index) const;
    // The index of the key frame at or before `target`, or -1 when the file
    // keeps no index.
    std::int64_t KeyFrameBefore(std::uint32_t target) const;

    std::unique_ptr<State> state;
    std::string path;
    std::uint32_t frameCount = 0;
    std::uint32_t durationMilliseconds = 0;
    double frameRate = 0.0;
    int frameWidth = 0;
    int frameHeight = 0;
    std::uint32_t seekCount = 0;
    std::string lastError;
};

}  // namespace quor::video

// One opened video shown as a texture: each requested frame is decoded,
// stretched to 256 x 256 and written into the same texture, so a material
// stage can play it by frame index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Api.h"

namespace quor {
class EngineDevice;
class Timer;
namespace render {
class Texture;
}
namespace video {
class VideoDecoder;
}
}  // namespace quor

namespace quor::graphic {

// Every frame is stretched to this width and height, whatever its own size.
constexpr std::uint32_t kVideoTextureSize = 256;

class QUOR_API VideoStream {
public:
    explicit VideoStream(EngineDevice* device);
    // Closes the stream.
    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    // Opens the first video stream of the file (any container and codec
    // FFmpeg reads). False when it cannot be read; nothing is kept then and
    // getLastError says why.
    bool Open(const std::string& file);
    // The texture showing frame `frame` (0 is the first). The first frame
    // creates it; every later frame is written into the same texture, rows
    // top first like any image. The stream owns the texture until Close.
    // Null when the stream is not open, the frame is past the end or does
    // not decode, or the texture cannot be made (the next call tries again).
    render::Texture* GetFrame(unsigned frame);
    // Frees the decoder and the texture; the stream may be opened again.
    void Close();

    // Moves the playing clock on by the timer's frame time, once for each
    // timer update however many draws ask during it (several materials, a
    // cube map's six faces), and returns the frame the clock has reached:
    // floor(clock x frame rate). The clock runs round the video's length
    // keeping the remainder, so the video neither gains nor loses time.
    std::uint32_t Advance(const Timer& timer);
    // Seconds into the current pass of the video, and into its current frame.
    double getClock() const { return clock; }
    double getTimeIntoFrame() const;

    bool isOpen() const { return decoder != nullptr; }
    // The video's length and timing.
    std::uint32_t getFrameCount() const { return frameCount; }
    std::uint32_t getMillisecondsPerFrame() const { return millisecondsPerFrame; }
    double getFrameRate() const { return frameRate; }
    // The size of the frames in the file.
    int getFrameWidth() const { return frameWidth; }
    int getFrameHeight() const { return frameHeight; }
    // Null until the first frame is made.
    render::Texture* getTexture() const { return texture; }
    const std::string& getLastError() const { return lastError; }

private:
    bool Fail(const std::string& message);
    // Writes the decoded frame into every level of the texture.
    bool Upload();

    EngineDevice* device;
    std::unique_ptr<video::VideoDecoder> decoder;
    // The decoded frame: kVideoTextureSize rows of blue-green-red pixels,
    // top row first.
    std::vector<std::uint8_t> surface;
    render::Texture* texture = nullptr;
    // The frame the texture holds; -1 for none.
    std::int64_t shownFrame = -1;
    std::uint32_t frameCount = 0;
    std::uint32_t millisecondsPerFrame = 0;
    double frameRate = 0.0;
    // The playing clock and the timer update that last moved it.
    static constexpr std::uint64_t kNeverAdvanced = ~std::uint64_t{0};
    double clock = 0.0;
    std::uint64_t clockUpdate = kNeverAdvanced;
    int frameWidth = 0;
    int frameHeight = 0;
    std::string lastError;
};

}  // namespace quor::graphic

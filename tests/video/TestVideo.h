// Small video files for the video tests and benchmark, written with FFmpeg's
// own encoders: frames of flat colours in a pattern that shows which way up
// and which way round a frame is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quor::test {

enum class VideoCodec {
    Mjpeg,
    // Uncompressed blue-green-red frames.
    RawBgr24,
    // MPEG-4 part 2 with B-frames and a key frame every 12 frames: decode
    // order differs from display order.
    Mpeg4BFrames,
};

const char* VideoCodecName(VideoCodec codec);

// Fills one frame: `bgr` holds height rows of width * 3 bytes, top row first.
using FramePainter = std::function<void(unsigned frame, std::uint8_t* bgr)>;

// Writes an AVI of `frames` frames at rateNumerator / rateDenominator frames
// per second. False, with the reason in *error, on failure.
bool WriteVideo(const std::string& path, VideoCodec codec, int width, int height, unsigned frames,
                int rateNumerator, int rateDenominator, const FramePainter& paint,
                std::string* error);

// The test pattern: the top half of the frame in `color` (0xRRGGBB), the
// bottom half white on its left third and black on the rest. Every edge
// falls on a multiple of 16 for frames of 48 x 32, so block codecs keep the
// colours flat.
void PaintPattern(int width, int height, std::uint32_t color, std::uint8_t* bgr);

// A colour per frame index, at least 60 apart in some channel from every
// other of the first 64 indices and from white and black.
std::uint32_t FrameColor(unsigned frame);

// The index of FrameColor nearest to `color` among the first 64.
unsigned NearestFrameColor(std::uint32_t color);

// Largest difference of one channel between two 0xRRGGBB colours.
int ColorDistance(std::uint32_t a, std::uint32_t b);

}  // namespace quor::test

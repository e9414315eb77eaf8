/*
 * Checks VideoDecoder against small AVI clips that the test helpers write on the fly. Each frame
 * is painted with a pattern whose top area takes a per-frame colour, so a decoded picture shows
 * which frame it came from. A parameterised fixture writes and opens a 30-frame clip per codec in
 * SetUp, then draws frames through DrawFrame into a 256 x 256 BGR buffer. Free-standing tests
 * cover the timing arithmetic, argument checks, files that must fail to open, and cut or
 * overwritten files. For those last files ReadEverything only needs every call to return.
 */
#include "video/VideoDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/TempDir.h"
#include "video/TestVideo.h"

namespace quor::video {
namespace {

using test::VideoCodec;

constexpr int kWidth = 48;
constexpr int kHeight = 32;
// At 25 frames per second, 30 frames give the 1200 ms length and 40 ms per frame that
// ReportsLengthTimingAndSize expects.
constexpr unsigned kFrames = 30;
// Side of the square destination buffer; the 48 x 32 clip is stretched to it, so every sample
// point below is in destination pixels.
constexpr int kSide = 256;

// A stretched frame of the test pattern, as DrawFrame leaves it.
struct Picture {
    std::vector<std::uint8_t> bgr = std::vector<std::uint8_t>(kSide * kSide * 3);
    std::uint32_t At(int x, int y) const {
        // Rows are kSide pixels of 3 bytes with no padding, which matches the stride kSide * 3
        // passed to DrawFrame.
        const std::uint8_t* p = &bgr[(std::size_t(y) * kSide + x) * 3];
        // Packs the B, G, R bytes into 0xRRGGBB so the value compares directly with constants such
        // as 0xFFFFFF.
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
};

// Checks the middle of each area of the pattern: frame colour on top, white
// at the bottom left, black at the bottom right.
void ExpectFrame(const Picture& picture, unsigned frame, int tolerance) {
    const std::uint32_t top = picture.At(128, 64);
    // NearestFrameColor must map the sampled colour back to this exact index, so a decoder that
    // returns a neighbouring frame fails here even when the colour is within tolerance.
    EXPECT_EQ(test::NearestFrameColor(top), frame) << std::hex << top;
    EXPECT_LE(test::ColorDistance(top, test::FrameColor(frame)), tolerance) << std::hex << top;
    EXPECT_LE(test::ColorDistance(picture.At(32, 224), 0xFFFFFF), tolerance) << "bottom left";
    EXPECT_LE(test::ColorDistance(picture.At(192, 224), 0x000000), tolerance) << "bottom right";
}

bool WritePatternVideo(const std::string& path, VideoCodec codec, unsigned frames = kFrames) {
    std::string error;
    // The clip runs at a rate of 25/1, and the callback paints frame i with that frame's colour.
    const bool written = test::WriteVideo(
        path, codec, kWidth, kHeight, frames, 25, 1,
        [](unsigned i, std::uint8_t* bgr) {
            test::PaintPattern(kWidth, kHeight, test::FrameColor(i), bgr);
        },
        &error);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; callers assert on the returned flag instead.
    EXPECT_TRUE(written) << error;
    return written;
}

struct CodecCase {
    VideoCodec codec;
    // Largest channel error the codec leaves on flat colours.
    int tolerance;
};

class VideoDecoderCodecTest : public ::testing::TestWithParam<CodecCase> {
protected:
    void SetUp() override {
        path = dir.file("clip.avi");
        // A fatal failure in SetUp stops gtest from running the test body, so the tests can use
        // decoder without checking it.
        ASSERT_TRUE(WritePatternVideo(path, GetParam().codec));
        std::string error;
        decoder = VideoDecoder::Open(path, &error);
        ASSERT_NE(decoder, nullptr) << error;
    }
    void Expect(unsigned frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        Picture picture;
        // kSide * 3 is the smallest stride the decoder accepts;
        // RefusesFramesPastTheEndAndBadDestinations shows that one byte less is refused.
        ASSERT_TRUE(decoder->DrawFrame(frame, picture.bgr.data(), kSide, kSide, kSide * 3))
            << decoder->getLastError();
        ExpectFrame(picture, frame, GetParam().tolerance);
    }

    test::TempDir dir;
    std::string path;
    std::unique_ptr<VideoDecoder> decoder;
};

TEST_P(VideoDecoderCodecTest, ReportsLengthTimingAndSize) {
    EXPECT_EQ(decoder->getFrameCount(), kFrames);
    // 30 frames at 25 per second is 1.2 s, and 1200 / 30 gives the 40 below.
    EXPECT_EQ(decoder->getDurationMilliseconds(), 1200u);
    EXPECT_EQ(decoder->getMillisecondsPerFrame(), 40u);
    EXPECT_EQ(decoder->getFrameWidth(), kWidth);
    EXPECT_EQ(decoder->getFrameHeight(), kHeight);
}

TEST_P(VideoDecoderCodecTest, AnyFrameInAnyOrderComesUpright) {
    // Jumps back and forth across key frames, to the last frame (which an
    // MPEG-4 stream with B-frames leaves without a timestamp) and to the first.
    for (unsigned frame : {0u, 1u, 2u, 17u, 5u, kFrames - 1, kFrames - 2, 12u, 13u, 11u, 0u, 24u}) {
        // Each request goes through the same decoder, so this order exercises its state left over
        // from the previous frame.
        Expect(frame);
    }
}

TEST_P(VideoDecoderCodecTest, PlayingForwardNeverSeeks) {
    for (unsigned frame = 0; frame < kFrames; ++frame) {
        Expect(frame);
    }
    // Reading frames 0 to 29 in order must never need a seek.
    EXPECT_EQ(decoder->getSeekCount(), 0u);
    // A jump back seeks; playing on from there does not again.
    Expect(3);
    const std::uint32_t seeks = decoder->getSeekCount();
    EXPECT_GE(seeks, 1u);
    for (unsigned frame = 4; frame < 20; ++frame) {
        Expect(frame);
    }
    EXPECT_EQ(decoder->getSeekCount(), seeks);
    // Asking for the same frame again decodes nothing new.
    Expect(19);
    EXPECT_EQ(decoder->getSeekCount(), seeks);
}

// Tolerances grow with how lossy the codec is: raw BGR 2, MJPEG 8, MPEG-4 with B-frames 12.
INSTANTIATE_TEST_SUITE_P(Codecs, VideoDecoderCodecTest,
                         ::testing::Values(CodecCase{VideoCodec::Mjpeg, 8},
                                           CodecCase{VideoCodec::RawBgr24, 2},
                                           CodecCase{VideoCodec::Mpeg4BFrames, 12}),
                         [](const auto& info) { return test::VideoCodecName(info.param.codec); });

TEST(VideoDecoderTest, MillisecondsPerFrameIsTheDurationDividedByTheCount) {
    struct Case {
        unsigned frames;
        int rateNumerator, rateDenominator;
        std::uint32_t duration, perFrame;
    };
    const Case cases[] = {
        {250, 25, 1, 10000, 40},     // 10 s of 25 frames per second
        {3, 30, 1, 100, 33},         // 100 / 3 rounds down
        {10, 30000, 1001, 333, 33},  // 333.67 ms rounds down
        {4, 1, 2, 8000, 2000},       // two seconds a frame
        {1, 24, 1, 41, 41},          // a single frame
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.rateNumerator) +
                     "/" + std::to_string(c.rateDenominator));
        // Every case rewrites the same file name and then reopens it.
        const std::string path = dir.file("timing.avi");
        std::string error;
        ASSERT_TRUE(test::WriteVideo(
            path, VideoCodec::Mjpeg, 16, 16, c.frames, c.rateNumerator, c.rateDenominator,
            [](unsigned, std::uint8_t* bgr) { std::memset(bgr, 0x80, 16 * 16 * 3); }, &error))
            << error;
        auto decoder = VideoDecoder::Open(path, &error);
        ASSERT_NE(decoder, nullptr) << error;
        EXPECT_EQ(decoder->getFrameCount(), c.frames);
        EXPECT_EQ(decoder->getDurationMilliseconds(), c.duration);
        EXPECT_EQ(decoder->getMillisecondsPerFrame(), c.perFrame);
    }
}

TEST(VideoDecoderTest, RefusesFramesPastTheEndAndBadDestinations) {
    test::TempDir dir;
    const std::string path = dir.file("clip.avi");
    ASSERT_TRUE(WritePatternVideo(path, VideoCodec::Mjpeg, 3));
    std::string error;
    auto decoder = VideoDecoder::Open(path, &error);
    ASSERT_NE(decoder, nullptr) << error;
    Picture picture;
    // The clip has frames 0 to 2, so index 3 is the first one past the end.
    EXPECT_FALSE(decoder->DrawFrame(3, picture.bgr.data(), kSide, kSide, kSide * 3));
    EXPECT_NE(decoder->getLastError().find("past the end"), std::string::npos);
    // Each of the next three calls breaks one argument: a null buffer, a stride one byte short of
    // width * 3, and a zero width.
    EXPECT_FALSE(decoder->DrawFrame(0, nullptr, kSide, kSide, kSide * 3));
    EXPECT_FALSE(decoder->DrawFrame(0, picture.bgr.data(), kSide, kSide, kSide * 3 - 1));
    EXPECT_FALSE(decoder->DrawFrame(0, picture.bgr.data(), 0, kSide, kSide * 3));
    // Any size of destination is filled.
    std::vector<std::uint8_t> small(10 * 7 * 3);
    // A 10 x 7 destination with stride 30, exactly 10 * 3 bytes per row, is still accepted.
    EXPECT_TRUE(decoder->DrawFrame(2, small.data(), 10, 7, 30));
    // The first pixel is the top left one, which lies in the frame-colour area, so it must match
    // frame 2.
    EXPECT_EQ(test::NearestFrameColor(std::uint32_t(small[2]) << 16 | small[1] << 8 | small[0]),
              2u);
}

// A little-endian 32-bit value at `offset`.
void Put32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // Least significant byte first, as RIFF files store integers.
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
    }
}

// A WAV file of a little silence: a real media file without a video stream.
std::string WaveFile() {
    // The underscores are placeholders that the Put32 calls overwrite; the header is 44 bytes
    // before the sample data.
    std::string bytes = "RIFF____WAVEfmt ________________________data____";
    // fmt chunk size 16, then format tag, channels, 8000 samples a second, 16000 bytes a second
    // (8000 x 2), block alignment 2 and 16 bits a sample.
    Put32(bytes, 16, 16);
    bytes[20] = 1;  // PCM
    bytes[22] = 1;  // mono
    Put32(bytes, 24, 8000);
    Put32(bytes, 28, 16000);
    bytes[32] = 2;
    bytes[34] = 16;
    // 1600 zero bytes are 800 16-bit samples, a tenth of a second of silence.
    bytes.append(1600, '\0');
    // The data chunk's size field follows its tag at offset 36.
    Put32(bytes, 40, 1600);
    // The RIFF size leaves out the first 8 bytes: 44 + 1600 - 8 = 1636.
    Put32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
    return bytes;
}

TEST(VideoDecoderTest, FilesThatAreNotUsableVideosFailCleanly) {
    test::TempDir dir;
    const std::string good = dir.file("good.avi");
    ASSERT_TRUE(WritePatternVideo(good, VideoCodec::RawBgr24, 4));
    const std::string video = test::TempDir::read(good);

    // A raw video whose header claims frames of 100000 x 100000.
    std::string huge = video;
    // Within strf, the 4-byte tag and 4-byte size are followed by a BITMAPINFOHEADER, whose width
    // and height sit at its offsets 4 and 8, which is 12 and 16 from the tag.
    const std::size_t format = huge.find("strf");
    ASSERT_NE(format, std::string::npos);
    Put32(huge, format + 12, 100000);  // width
    Put32(huge, format + 16, 100000);  // height
    const std::size_t header = huge.find("avih");
    // In avih, the main header's width and height are its fields at 32 and 36, which is 40 and 44
    // past the tag.
    Put32(huge, header + 40, 100000);
    Put32(huge, header + 44, 100000);

    std::string noise(4096, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        // A fixed byte pattern rather than random data, so a failure reproduces on every run.
        noise[i] = static_cast<char>(i * 2654435761u >> 13);
    }
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.avi", ""},
        {"text.avi", "This is a text file, not a video.\n"},
        {"noise.avi", noise},
        {"sound.wav", WaveFile()},
        {"header-only.avi", video.substr(0, 64)},
        {"huge.avi", huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.bytes);
        std::string error;
        EXPECT_EQ(VideoDecoder::Open(path, &error), nullptr);
        // Each failure message must name the file it concerns.
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(VideoDecoder::Open(dir.file("missing.avi"), &error), nullptr);
    EXPECT_NE(error.find("missing.avi"), std::string::npos) << error;
    // A directory path must also be refused.
    EXPECT_EQ(VideoDecoder::Open(dir.path(), &error), nullptr);  // a folder
}

// Every frame of a file cut short or damaged either draws or fails; nothing
// crashes, hangs or reads out of bounds (the sanitizers watch).
void ReadEverything(const std::string& path) {
    auto decoder = VideoDecoder::Open(path, nullptr);
    if (decoder == nullptr) {
        return;
    }
    Picture picture;
    // Capped at 64 so a damaged header claiming a huge frame count cannot make the loop run for
    // long. When count is 0, count - 1 below wraps to the largest uint32, which is a request past
    // the end.
    const std::uint32_t count = std::min<std::uint32_t>(decoder->getFrameCount(), 64);
    for (std::uint32_t frame = 0; frame < count; ++frame) {
        decoder->DrawFrame(frame, picture.bgr.data(), kSide, kSide, kSide * 3);
    }
    // After the linear pass, random jumps exercise seeking on the same damaged data.
    for (std::uint32_t frame : {count - 1, 0u, count / 2, 1u}) {
        decoder->DrawFrame(frame, picture.bgr.data(), kSide, kSide, kSide * 3);
    }
}

TEST(VideoDecoderTest, TruncatedFilesNeverCrash) {
    test::TempDir dir;
    for (VideoCodec codec : {VideoCodec::Mjpeg, VideoCodec::Mpeg4BFrames}) {
        SCOPED_TRACE(test::VideoCodecName(codec));
        const std::string whole = dir.file("whole.avi");
        ASSERT_TRUE(WritePatternVideo(whole, codec, 12));
        const std::string video = test::TempDir::read(whole);
        // The step of size / 97 + 1 gives about 98 cut points, starting from the empty file and
        // never reaching the whole file.
        for (std::size_t length = 0; length < video.size(); length += video.size() / 97 + 1) {
            SCOPED_TRACE("cut at " + std::to_string(length));
            ReadEverything(dir.write("cut.avi", video.substr(0, length)));
        }
    }
}

TEST(VideoDecoderTest, ACutFileShowsItsLastFrameForTheMissingOnes) {
    test::TempDir dir;
    const std::string whole = dir.file("whole.avi");
    ASSERT_TRUE(WritePatternVideo(whole, VideoCodec::RawBgr24, 10));
    const std::string video = test::TempDir::read(whole);
    // Keep the headers and the first five frames (each 48 x 32 x 3 bytes
    // and an 8-byte chunk header); the index at the end is lost.
    const std::size_t movie = video.find("movi");
    ASSERT_NE(movie, std::string::npos);
    const std::size_t data = movie + 4;
    // Five frame chunks of 8 + 4608 bytes, 23080 bytes in all, follow the movi tag.
    const std::string path = dir.write("cut.avi", video.substr(0, data + 5 * (8 + 48 * 32 * 3)));
    std::string error;
    auto decoder = VideoDecoder::Open(path, &error);
    ASSERT_NE(decoder, nullptr) << error;
    // The count comes from the header even though only five frames survive.
    EXPECT_EQ(decoder->getFrameCount(), 10u);  // as the header says
    Picture picture;
    for (unsigned frame : {0u, 4u, 9u, 2u, 7u}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_TRUE(decoder->DrawFrame(frame, picture.bgr.data(), kSide, kSide, kSide * 3))
            << decoder->getLastError();
        // Frames 7 and 9 lie past the surviving data and must show frame 4.
        ExpectFrame(picture, std::min(frame, 4u), 2);
    }
}

TEST(VideoDecoderTest, DamagedFramesNeverCrash) {
    test::TempDir dir;
    for (VideoCodec codec : {VideoCodec::Mjpeg, VideoCodec::Mpeg4BFrames}) {
        SCOPED_TRACE(test::VideoCodecName(codec));
        const std::string whole = dir.file("whole.avi");
        ASSERT_TRUE(WritePatternVideo(whole, codec, 12));
        const std::string video = test::TempDir::read(whole);
        // Garbage over a stretch of the frame data, at several places.
        for (std::size_t start = video.size() / 4; start < video.size();
             start += video.size() / 8) {
            std::string damaged = video;
            for (std::size_t i = start; i < std::min(damaged.size(), start + 300); ++i) {
                damaged[i] = static_cast<char>(i * 7919u >> 3);
            }
            ReadEverything(dir.write("damaged.avi", damaged));
        }
    }
}

}  // namespace
}  // namespace quor::video

/*
 * Tests AVIControl and its VideoStreams on AVI files written into a TempDir by the TestVideo
 * helpers. Each test gets a fresh AVIControl on the fixture's engine and opens streams by path. It
 * then asks for frames and reads the texture back one mip level at a time into Texels.
 * ExpectPattern samples the painted pattern to tell which frame colour a level holds and that it
 * is upright. Tests that depend on decoding run once with MJPEG and once with raw BGR frames.
 */
#include "graphic/AVIControl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/Timer.h"
#include "graphic/VideoStream.h"
#include "render/Device.h"
#include "support/EngineFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempDir.h"
#include "video/TestVideo.h"

namespace quor::graphic {
namespace {

using test::VideoCodec;

constexpr int kWidth = 48;
constexpr int kHeight = 32;

// Texels of one level read back from the GPU, as 0xAARRGGBB values, rows top
// first.
struct Texels {
    std::uint32_t size = 0;
    std::vector<std::uint32_t> values;
    // Rows are laid out one after another, so for size 16, At(3, 2) reads values[2 * 16 + 3] =
    // values[35].
    std::uint32_t At(std::uint32_t x, std::uint32_t y) const { return values[y * size + x]; }
    bool operator==(const Texels& other) const { return values == other.values; }
};

// A lock failure records a test failure and returns Texels with size 0, which ExpectPattern then
// skips.
Texels ReadLevel(render::Texture* texture, std::uint32_t level) {
    Texels texels;
    render::LockedRect locked;
    if (!texture->LockRect(level, &locked, nullptr, render::LOCK_READ_ONLY)) {
        ADD_FAILURE() << "level " << level << " cannot be locked";
        return texels;
    }
    // Each level halves the side, so level 4 is a sixteenth of kVideoTextureSize on a side.
    texels.size = kVideoTextureSize >> level;
    texels.values.resize(std::size_t(texels.size) * texels.size);
    for (std::uint32_t y = 0; y < texels.size; ++y) {
        // Locked rows lie locked.pitch bytes apart, which may exceed size * 4, so each row is
        // copied on its own.
        std::memcpy(&texels.values[std::size_t(y) * texels.size],
                    static_cast<const std::uint8_t*>(locked.bits) + std::size_t(y) * locked.pitch,
                    texels.size * 4);
    }
    texture->UnlockRect(level);
    return texels;
}

class AVIControlTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        control = std::make_unique<AVIControl>(engine);
    }
    void TearDown() override {
        // Streams are released before the base fixture tears down, while the engine the control
        // was made with still exists.
        control->Release();
        control.reset();
        test::EngineTest::TearDown();
    }
    // A video of the test pattern; frame i shows FrameColor(i + colorOffset).
    std::string WriteVideo(const std::string& name, VideoCodec codec, unsigned frames,
                           unsigned colorOffset = 0) {
        const std::string path = dir.file(name);
        std::string error;
        // Always 25 frames a second; colorOffset lets two videos in one test show different
        // colours for the same frame index.
        EXPECT_TRUE(test::WriteVideo(
            path, codec, kWidth, kHeight, frames, 25, 1,
            [colorOffset](unsigned i, std::uint8_t* bgr) {
                test::PaintPattern(kWidth, kHeight, test::FrameColor(i + colorOffset), bgr);
            },
            &error))
            << error;
        return path;
    }
    // The texture shows the pattern of FrameColor(color) upright: the colour
    // on top, white at the bottom left, black at the bottom right, opaque.
    static void ExpectPattern(const Texels& texels, unsigned color, int tolerance) {
        // Sample points are fractions of the side, so they fall in the same region at any level: s
        // / 4 down is in the coloured top half, s * 7 / 8 in the bottom half, s / 8 across in the
        // white left third and 3s / 4 in the black rest.
        const std::uint32_t s = texels.size;
        if (s == 0) {
            return;
        }
        const std::uint32_t top = texels.At(s / 2, s / 4);
        EXPECT_EQ(top >> 24, 0xFFu);
        // The nearest-colour check catches a wrong frame; the distance check below catches the
        // right frame decoded too far off.
        EXPECT_EQ(test::NearestFrameColor(top & 0xFFFFFF), color) << std::hex << top;
        EXPECT_LE(test::ColorDistance(top & 0xFFFFFF, test::FrameColor(color)), tolerance);
        EXPECT_LE(test::ColorDistance(texels.At(s / 8, s * 7 / 8) & 0xFFFFFF, 0xFFFFFF), tolerance)
            << "bottom left";
        EXPECT_LE(test::ColorDistance(texels.At(s * 3 / 4, s * 7 / 8) & 0xFFFFFF, 0), tolerance)
            << "bottom right";
    }

    test::TempDir dir;
    std::unique_ptr<AVIControl> control;
};

TEST_F(AVIControlTest, SpellingsThatDifferInCaseShareOneStream) {
    WriteVideo("intro.avi", VideoCodec::Mjpeg, 250);
    // The file was written as intro.avi, yet both other spellings open it and the second returns
    // the first stream.
    VideoStream* stream = control->OpenVideo(dir.path() + "/Intro.AVI");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(control->OpenVideo(dir.path() + "/INTRO.avi"), stream);
    EXPECT_EQ(control->getStreamCount(), 1u);
    EXPECT_EQ(stream->getFrameCount(), 250u);
    // 250 frames at 25 frames a second give 1000 / 25 = 40 milliseconds a frame.
    EXPECT_EQ(stream->getMillisecondsPerFrame(), 40u);
    EXPECT_EQ(stream->getTexture(), nullptr);  // no frame asked for yet
}

TEST_F(AVIControlTest, AFailedOpenShowsTheBoxAndIsNotRemembered) {
    test::MessageBoxRecorder boxes;
    const std::string name = dir.path() + "/later.avi";
    // The file does not exist yet, so the open fails, shows one warning box and adds no stream.
    EXPECT_EQ(control->OpenVideo(name), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_EQ(boxes.boxes[0].text, "Failed To Open The AVI Stream");
    EXPECT_EQ(boxes.boxes[0].icon, platform::MessageBoxIcon::Warning);
    EXPECT_EQ(boxes.boxes[0].buttons, platform::MessageBoxButtons::Ok);
    EXPECT_EQ(control->getStreamCount(), 0u);

    dir.write("garbage.avi", "RIFF....AVI LIST");
    EXPECT_EQ(control->OpenVideo(dir.path() + "/garbage.avi"), nullptr);
    EXPECT_EQ(boxes.boxes.size(), 2u);

    // The file appears: the same name now opens.
    WriteVideo("later.avi", VideoCodec::Mjpeg, 2);
    // The earlier failure was not remembered, so the same name opens once the file exists, and no
    // new box appears.
    EXPECT_NE(control->OpenVideo(name), nullptr);
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

class AVIControlCodecTest : public AVIControlTest,
                            public ::testing::WithParamInterface<VideoCodec> {
protected:
    // Raw frames are stored uncompressed and get 2 steps; MJPEG compression gets 8.
    int Tolerance() const { return GetParam() == VideoCodec::RawBgr24 ? 2 : 8; }
};

TEST_P(AVIControlCodecTest, AStillVideoGivesIdenticalTexelsFromTheFirstAndSecondFrame) {
    const std::string path = dir.file("still.avi");
    std::string error;
    // All three frames show FrameColor(9): red 100, green 160, blue 40, or 0x64A028.
    ASSERT_TRUE(test::WriteVideo(
        path, GetParam(), kWidth, kHeight, 3, 25, 1,
        [](unsigned, std::uint8_t* bgr) {
            test::PaintPattern(kWidth, kHeight, test::FrameColor(9), bgr);
        },
        &error))
        << error;
    VideoStream* stream = control->OpenVideo(path);
    ASSERT_NE(stream, nullptr);
    render::Texture* first = stream->GetFrame(0);
    ASSERT_NE(first, nullptr) << stream->getLastError();
    EXPECT_EQ(first->getWidth(), kVideoTextureSize);
    EXPECT_EQ(first->getHeight(), kVideoTextureSize);
    const Texels created = ReadLevel(first, 0);
    ExpectPattern(created, 9, Tolerance());

    // The second frame reuses the same texture, and because it shows the same picture its texels
    // must match bit for bit.
    EXPECT_EQ(stream->GetFrame(1), first);
    const Texels written = ReadLevel(first, 0);
    EXPECT_TRUE(written == created);
}

TEST_P(AVIControlCodecTest, LaterFramesReplaceTheWholeTextureInPlace) {
    VideoStream* stream = control->OpenVideo(WriteVideo("clip.avi", GetParam(), 8));
    ASSERT_NE(stream, nullptr);
    render::Texture* texture = stream->GetFrame(1);
    ASSERT_NE(texture, nullptr) << stream->getLastError();
    ExpectPattern(ReadLevel(texture, 0), 1, Tolerance());
    // Includes going back from frame 7 to frame 0; every request must rewrite the same texture
    // object.
    for (unsigned frame : {2u, 7u, 0u, 3u}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_EQ(stream->GetFrame(frame), texture);
        ExpectPattern(ReadLevel(texture, 0), frame, Tolerance());
        // The smaller levels follow, so a distant surface shows this frame too.
        ExpectPattern(ReadLevel(texture, 4), frame, Tolerance() + 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, AVIControlCodecTest,
                         ::testing::Values(VideoCodec::Mjpeg, VideoCodec::RawBgr24),
                         [](const auto& info) { return test::VideoCodecName(info.param); });

TEST_F(AVIControlTest, TwoStreamsPlayTogether) {
    VideoStream* a = control->OpenVideo(WriteVideo("a.avi", VideoCodec::Mjpeg, 6));
    // Offset by 20 colours and read backwards: at loop step 0, a shows colour 0 and b shows its
    // frame 5, colour 25.
    VideoStream* b = control->OpenVideo(WriteVideo("b.avi", VideoCodec::Mjpeg, 6, 20));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    for (unsigned frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        render::Texture* ta = a->GetFrame(frame);
        render::Texture* tb = b->GetFrame(5 - frame);
        ASSERT_NE(ta, nullptr);
        ASSERT_NE(tb, nullptr);
        ASSERT_NE(ta, tb);
        ExpectPattern(ReadLevel(ta, 0), frame, 8);
        ExpectPattern(ReadLevel(tb, 0), 20 + 5 - frame, 8);
    }
}

// Timer reads ticks through a plain function pointer, which cannot capture, so the count lives at
// namespace scope and each case resets it.
std::uint64_t clockTicks = 0;
std::uint64_t ReadClockTicks() {
    return clockTicks;
}

TEST_F(AVIControlTest, TheClockAdvancesOnceAnUpdateAtTheVideosOwnRate) {
    // Rates whose whole milliseconds a frame (40, 33, 41) would drift.
    struct Case {
        int numerator, denominator;
    };
    for (const Case& c : {Case{25, 1}, Case{30000, 1001}, Case{24000, 1001}}) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        const std::string path = dir.file("rate" + std::to_string(c.numerator) + ".avi");
        std::string error;
        ASSERT_TRUE(test::WriteVideo(
            path, VideoCodec::Mjpeg, kWidth, kHeight, 160, c.numerator, c.denominator,
            [](unsigned i, std::uint8_t* bgr) {
                // Colours tell apart 64 frames.
                test::PaintPattern(kWidth, kHeight, test::FrameColor(i % 64), bgr);
            },
            &error))
            << error;
        VideoStream* stream = control->OpenVideo(path);
        ASSERT_NE(stream, nullptr);
        clockTicks = 0;
        Timer timer;
        // 300 updates of 10 ticks make 3000 ticks, and the 5.0 seconds checked below then means
        // 600 ticks a second.
        timer.Start(&ReadClockTicks, 600);
        // Five seconds of 60 frames a second, asked for twice a frame.
        std::uint32_t frame = 0;
        for (int update = 0; update < 300; ++update) {
            clockTicks += 10;
            timer.Update();
            frame = stream->Advance(timer);
            // A second Advance without a timer update returns the same frame, so the clock moves
            // once per update, not once per call.
            EXPECT_EQ(stream->Advance(timer), frame);
        }
        EXPECT_NEAR(stream->getClock(), 5.0, 1e-5);
        // Whole frames at the video's rate: 125 at 25/1, 5 * 30000 / 1001 = 149 and 5 * 24000 /
        // 1001 = 119; 33 ms a frame would give 151 instead.
        EXPECT_EQ(frame, static_cast<std::uint32_t>(5 * c.numerator / c.denominator));
        ASSERT_NE(stream->GetFrame(frame), nullptr);
        // Colours repeat every 64 frames, so the shown frame is compared modulo 64.
        ExpectPattern(ReadLevel(stream->getTexture(), 0), frame % 64, 8);
    }
}

TEST_F(AVIControlTest, AFrameThatCannotBeShownGivesNullAndKeepsTheTexture) {
    VideoStream* stream = control->OpenVideo(WriteVideo("clip.avi", VideoCodec::RawBgr24, 4));
    ASSERT_NE(stream, nullptr);
    // Frames run 0 to 3, so 4 is past the end; failing before any frame is decoded leaves no
    // texture.
    EXPECT_EQ(stream->GetFrame(4), nullptr);  // past the end, before any texture
    EXPECT_EQ(stream->getTexture(), nullptr);
    render::Texture* texture = stream->GetFrame(2);
    ASSERT_NE(texture, nullptr);
    // A later failure keeps the last good frame's texture in place and unchanged.
    EXPECT_EQ(stream->GetFrame(100), nullptr);
    EXPECT_EQ(stream->getTexture(), texture);
    ExpectPattern(ReadLevel(texture, 0), 2, 2);
}

TEST_F(AVIControlTest, ReleaseClosesEveryStream) {
    const std::string path = WriteVideo("clip.avi", VideoCodec::Mjpeg, 2);
    VideoStream* stream = control->OpenVideo(path);
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(stream->GetFrame(0), nullptr);
    control->Release();
    EXPECT_EQ(control->getStreamCount(), 0u);
    // Opened afresh afterwards.
    stream = control->OpenVideo(path);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getTexture(), nullptr);
    EXPECT_NE(stream->GetFrame(1), nullptr);
}

}  // namespace
}  // namespace quor::graphic

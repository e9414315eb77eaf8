// Video stages of materials: opened through the video manager and played by
// the stream's clock, which the engine timer moves once a frame however many
// materials and passes draw the video.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/Timer.h"
#include "graphic/AVIControl.h"
#include "graphic/Material.h"
#include "graphic/MaterialControl.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "graphic/VideoStream.h"
#include "render/Texture.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"
#include "support/WorkingDirectory.h"
#include "video/TestVideo.h"

namespace quor::graphic {
namespace {

// A clock the test moves by hand: 600 ticks a second divides evenly into
// the frame times of 60, 50, 30, 25 and 10 frames a second.
constexpr std::int64_t kTicksPerSecond = 600;
std::uint64_t ticks = 0;
std::uint64_t ReadTicks() {
    return ticks;
}

// The video: 40 frames at 25 a second, frame i in FrameColor(i).
constexpr unsigned kVideoFrames = 40;
constexpr unsigned kVideoRate = 25;

class MaterialVideoTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        folder = std::make_unique<test::ScopedWorkingDirectory>(dir.path());
        std::filesystem::create_directories("materials");
        std::filesystem::create_directories("videos");
        std::string error;
        ASSERT_TRUE(test::WriteVideo(
            "videos/clip.avi", test::VideoCodec::Mjpeg, 48, 32, kVideoFrames, kVideoRate, 1,
            [](unsigned frame, std::uint8_t* bgr) {
                test::PaintPattern(48, 32, test::FrameColor(frame), bgr);
            },
            &error))
            << error;
        std::string file = "0 0\n1 0 videos/clip.avi\n";
        for (int stage = 1; stage < 8; ++stage) {
            file += "-1 0 none\n";
        }
        file += "-1 unused none\n0 0 0 0\n1 1 1 1\n";
        dir.write("materials/video.mtl", file);
        // Three materials, three files, one video.
        dir.write("materials/video2.mtl", file);
        dir.write("materials/video3.mtl", file);
        dir.write("materials/index.xml", R"(<Index><Materials>
            <m name="matVideo" file="materials/video.mtl"/>
            <m name="matVideo2" file="materials/video2.mtl"/>
            <m name="matVideo3" file="materials/video3.mtl"/>
            </Materials></Index>)");
        materials = std::make_unique<MaterialControl>(engine);
        ticks = 0;
        engine->getTimer()->Start(&ReadTicks, kTicksPerSecond);
    }
    void TearDown() override {
        materials.reset();
        folder.reset();
        test::EngineTest::TearDown();
    }

    // One engine frame of `frameTicks`: the timer moves, then each material
    // draws `draws` times, as a scene, a cube map's faces or a second pass
    // would.
    void Frame(std::uint64_t frameTicks, const std::vector<Material*>& drawn, int draws) {
        ticks += frameTicks;
        engine->getTimer()->Update();
        for (Material* material : drawn) {
            for (int draw = 0; draw < draws; ++draw) {
                material->Draw(nullptr, nullptr, 0, 0, 0, 72);
            }
        }
    }

    // Materials loaded afresh, on a video opened afresh.
    void Reload() {
        materials.reset();
        engine->getAVIControl()->Release();
        materials = std::make_unique<MaterialControl>(engine);
    }

    // The frame the texture published as g_tex0 shows, told by its colour.
    unsigned ShownFrame() {
        auto* slot =
            engine->getShaderControl()->getConstants()->getGlobal<ShaderDataTexture>("g_tex0");
        if (slot == nullptr || slot->value == nullptr) {
            ADD_FAILURE() << "no texture published";
            return ~0u;
        }
        render::LockedRect locked;
        EXPECT_TRUE(slot->value->LockRect(0, &locked, nullptr, render::LOCK_READ_ONLY));
        std::uint32_t texel = 0;  // the middle of the coloured top half
        std::memcpy(&texel,
                    static_cast<const std::uint8_t*>(locked.bits) +
                        std::size_t(kVideoTextureSize / 4) * locked.pitch + kVideoTextureSize * 2,
                    4);
        slot->value->UnlockRect(0);
        return test::NearestFrameColor(texel & 0xFFFFFF);
    }

    test::TempDir dir;
    std::unique_ptr<test::ScopedWorkingDirectory> folder;
    std::unique_ptr<MaterialControl> materials;
};

TEST_F(MaterialVideoTest, AVideoAdvancesOnceAFrameHoweverManyDrawsShowIt) {
    struct Case {
        int materials;
        // Draws of each material a frame: 7 is a node seen by the camera and
        // by the six faces of a dynamic cube map.
        int draws;
    };
    for (const Case& c : {Case{1, 1}, Case{3, 1}, Case{1, 7}, Case{3, 7}}) {
        SCOPED_TRACE(std::to_string(c.materials) + " materials drawn " + std::to_string(c.draws) +
                     " times a frame");
        Reload();
        std::vector<Material*> drawn;
        for (const char* name : {"matVideo", "matVideo2", "matVideo3"}) {
            if (static_cast<int>(drawn.size()) < c.materials) {
                drawn.push_back(materials->getMaterial(name));
                ASSERT_NE(drawn.back(), nullptr);
                ASSERT_NE(drawn.back()->getStage(0)->video, nullptr);
            }
        }
        VideoStream* video = drawn[0]->getStage(0)->video;
        EXPECT_EQ(video->getMillisecondsPerFrame(), 40u);
        EXPECT_EQ(drawn[0]->getStage(0)->frame, 0u);

        // One second of 60 frames a second: frame 25 of a 25-a-second video.
        for (int frame = 0; frame < 60; ++frame) {
            Frame(kTicksPerSecond / 60, drawn, c.draws);
        }
        for (Material* material : drawn) {
            EXPECT_EQ(material->getStage(0)->video, video);
            EXPECT_EQ(material->getStage(0)->frame, 25u);
        }
        EXPECT_EQ(ShownFrame(), 25u);
    }
}

TEST_F(MaterialVideoTest, EachFrameTimeLandsOnTheFrameTheTimeHasReached) {
    struct Case {
        const char* name;
        std::uint64_t frameTicks;
        int frames;
    };
    const Case cases[] = {
        {"60 fps for 1 s", 10, 60},        {"60 fps for 0.5 s", 10, 30},
        {"50 fps for 1 s", 12, 50},        {"30 fps for 1 s", 20, 30},
        {"30 fps for 1.3 s", 20, 39},      {"25 fps for 1 s", 24, 25},
        {"10 fps for 1 s", 60, 10},        {"uneven 7 ticks, 100 frames", 7, 100},
        {"30 fps for 2 s: wraps", 20, 60}, {"one long frame of 3.1 s: wraps", 1860, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reload();
        Material* material = materials->getMaterial("matVideo");
        ASSERT_NE(material, nullptr);
        for (int frame = 0; frame < c.frames; ++frame) {
            Frame(c.frameTicks, {material}, 1);
        }
        // floor(time x rate), running round the 40 frames; the time is a
        // whole number of ticks, so the division is exact.
        const unsigned expected = static_cast<unsigned>(
            (c.frameTicks * c.frames * kVideoRate / kTicksPerSecond) % kVideoFrames);
        EXPECT_EQ(material->getStage(0)->frame, expected);
        EXPECT_EQ(ShownFrame(), expected);
    }
}

TEST_F(MaterialVideoTest, AVideoThatCannotOpenLeavesTheStageSilent) {
    std::filesystem::remove("videos/clip.avi");
    dir.write("videos/clip.avi", "not a video");
    ::testing::internal::CaptureStderr();  // the manager's box, headless
    materials = std::make_unique<MaterialControl>(engine);
    Material* material = materials->getMaterial("matVideo");
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getStage(0)->video, nullptr);
    Frame(kTicksPerSecond, {material}, 1);  // skipped: no stepping
    EXPECT_EQ(material->getStage(0)->frame, 0u);
    EXPECT_EQ(material->getStage(0)->elapsed, 0.0f);
}

}  // namespace
}  // namespace quor::graphic

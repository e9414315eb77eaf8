// Video stages of materials: opened through the video manager and stepped
// once per draw by the frame time.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Timer.h"
#include "graphic/Material.h"
#include "graphic/MaterialControl.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "graphic/VideoStream.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"
#include "support/WorkingDirectory.h"
#include "video/TestVideo.h"

namespace quor::graphic {
namespace {

class MaterialVideoTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        folder = std::make_unique<test::ScopedWorkingDirectory>(dir.path());
        std::filesystem::create_directories("materials");
        std::filesystem::create_directories("videos");
        // Ten frames at 25 per second: 40 ms a frame.
        std::string error;
        ASSERT_TRUE(test::WriteVideo(
            "videos/clip.avi", test::VideoCodec::Mjpeg, 48, 32, 10, 25, 1,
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
        dir.write(
            "materials/index.xml",
            R"(<Index><Materials><m name="matVideo" file="materials/video.mtl"/></Materials></Index>)");
        materials = std::make_unique<MaterialControl>(engine);
    }
    void TearDown() override {
        materials.reset();
        folder.reset();
        test::EngineTest::TearDown();
    }

    test::TempDir dir;
    std::unique_ptr<test::ScopedWorkingDirectory> folder;
    std::unique_ptr<MaterialControl> materials;
};

TEST_F(MaterialVideoTest, AVideoStageStepsOncePerDrawAndWraps) {
    Material* material = materials->getMaterial("matVideo");
    ASSERT_NE(material, nullptr);
    MaterialStage* stage = material->getStage(0);
    ASSERT_EQ(stage->type, MaterialStage::VIDEO);
    ASSERT_NE(stage->video, nullptr);
    EXPECT_EQ(stage->video->getMillisecondsPerFrame(), 40u);
    EXPECT_EQ(stage->video->getFrameCount(), 10u);
    EXPECT_EQ(stage->frame, 1u);  // the first frame shown is frame 1

    Timer* timer = engine->getTimer();
    timer->deltaTime = 0.015f;
    auto* tex0 = engine->getShaderControl()->getConstants()->getGlobal<ShaderDataTexture>("g_tex0");
    material->Draw(nullptr, nullptr, 0, 0, 0, 72);
    material->Draw(nullptr, nullptr, 0, 0, 0, 72);
    EXPECT_EQ(stage->frame, 1u);  // 0.03 s: not yet
    EXPECT_NE(tex0->value, nullptr);
    material->Draw(nullptr, nullptr, 0, 0, 0, 72);
    EXPECT_EQ(stage->frame, 2u);      // 0.045 s > 0.04 s
    EXPECT_EQ(stage->elapsed, 0.0f);  // restarts from zero, not from the excess

    // Long frames step once per draw and wrap at the frame count.
    timer->deltaTime = 1.0f;
    for (int draw = 0; draw < 8; ++draw) {
        material->Draw(nullptr, nullptr, 0, 0, 0, 72);
    }
    EXPECT_EQ(stage->frame, 0u);
    EXPECT_EQ(tex0->value, stage->video->getTexture());
    timer->deltaTime = 0.0f;
}

TEST_F(MaterialVideoTest, AVideoThatCannotOpenLeavesTheStageSilent) {
    dir.write(
        "materials/index.xml",
        R"(<Index><Materials><m name="matVideo" file="materials/video.mtl"/></Materials></Index>)");
    std::filesystem::remove("videos/clip.avi");
    dir.write("videos/clip.avi", "not a video");
    ::testing::internal::CaptureStderr();  // the manager's box, headless
    materials = std::make_unique<MaterialControl>(engine);
    Material* material = materials->getMaterial("matVideo");
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getStage(0)->video, nullptr);
    material->Draw(nullptr, nullptr, 0, 0, 0, 72);  // skipped: no stepping
    EXPECT_EQ(material->getStage(0)->frame, 1u);
}

}  // namespace
}  // namespace quor::graphic

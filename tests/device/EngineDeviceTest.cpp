/*
 * Checks the engine device from creation to destruction: bad creation parameters are refused, the
 * default camera draws into the render target, and the device starts with known render states and
 * managers. It also covers drawing a frame, storing the screen size, looking up modules, and what
 * Release leaves behind. Every test except the creation checks runs on the fixture's engine.
 */
#include "device/EngineDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <utility>

#include "graph/Camera.h"
#include "io/ZPakControl.h"
#include "render/Device.h"
#include "support/EngineFixture.h"
#include "support/MathMatchers.h"

namespace quor {
namespace {

using test::EngineTest;

class EngineDeviceTest : public EngineTest {};

TEST_F(EngineDeviceTest, WrongSizeStampOrWindowIsRefused) {
    // A size stamp that doesn't match is refused, whether it is zero or some other value; the size
    // is streamed so a failure names which one.
    for (std::uint32_t size : {0u, 28u}) {
        EngineDeviceParameters parameters = Parameters();
        parameters.size = size;
        EXPECT_EQ(EngineCreateDevice(parameters), nullptr) << size;
    }
    EngineDeviceParameters noWindow = Parameters();
    noWindow.window = 0xFFFFFF;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(EngineCreateDevice(noWindow), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("identifier"), std::string::npos);

    // Destroying through a pointer that already holds null reports failure.
    EngineDevice* none = nullptr;
    EXPECT_FALSE(DestroyEngineDevice(&none));
}

TEST_F(EngineDeviceTest, DefaultCameraIsFoundByItsExactName) {
    // Lookup matches only the exact stored name: a differently spelled name and an empty name both
    // find nothing.
    Camera* camera = engine->getCamera("CAMERA_DEFUALT");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(engine->getCamera("CAMERA_DEFAULT"), nullptr);
    EXPECT_EQ(engine->getCamera(""), nullptr);
    EXPECT_FALSE(camera->getAutoDelete());

    // The camera draws into the render target, the post effect's source.
    ASSERT_NE(engine->getRenderTargetTexture(), nullptr);
    render::Surface* target = engine->getRenderTargetTexture()->GetSurfaceLevel(0);
    EXPECT_EQ(camera->getSurface(), target);
    target->Release();
    EXPECT_TRUE(test::Near(*camera->getProj(),
                           math::PerspectiveFovLH(0.7853982f, 64.0f / 48.0f, 0.1f, 1000.0f)));

    // No camera is current until the first Draw, which makes the default camera current.
    EXPECT_EQ(engine->getCurrentCamera(), nullptr);
    engine->Draw();
    EXPECT_EQ(engine->getCurrentCamera(), camera);
}

// Freeing the cameras while the scenes' worlds still list the default camera
// would leave them a freed child; only Release may do it, scenes first.
template <typename Device, typename = void>
struct CanReleaseCameras : std::false_type {};
template <typename Device>
struct CanReleaseCameras<Device, std::void_t<decltype(std::declval<Device&>().ReleaseCameras())>>
    : std::true_type {};
// The build fails if EngineDevice ever exposes a callable ReleaseCameras(), because the void_t
// specialization matches only when that call expression is well-formed.
static_assert(!CanReleaseCameras<EngineDevice>::value,
              "cameras are freed by Release only, after the scenes");

TEST_F(EngineDeviceTest, StartsWithTheEngineRenderStatesAndItsManagers) {
    render::Device* device = engine->getRenderDevice();
    ASSERT_NE(device, nullptr);
    // Lighting starts off, culling is counterclockwise, and depth testing and depth writes are
    // both on.
    EXPECT_EQ(device->GetRenderState(render::RenderState::Lighting), 0u);
    EXPECT_EQ(device->GetRenderState(render::RenderState::CullMode),
              static_cast<std::uint32_t>(render::CullMode::Counterclockwise));
    EXPECT_EQ(device->GetRenderState(render::RenderState::DepthEnable), 1u);
    EXPECT_EQ(device->GetRenderState(render::RenderState::DepthWriteEnable), 1u);
    EXPECT_NE(engine->getTextureControl(), nullptr);
    EXPECT_NE(engine->getShaderControl(), nullptr);
    EXPECT_NE(engine->getPostEffectControl(), nullptr);
    ASSERT_NE(engine->getZPakControl(), nullptr);
    // The pak control exists from the start but has no archive open, and no time has passed before
    // any Draw.
    EXPECT_FALSE(engine->getZPakControl()->IsOpen());
    EXPECT_EQ(engine->getTimer()->deltaTime, 0.0f);
}

TEST_F(EngineDeviceTest, DrawAdvancesTheTimerAndPresentsAClearedFrame) {
    engine->Draw();
    engine->Draw();
    EXPECT_GT(engine->getTimer()->time, 0.0f);
    render::Device* device = engine->getRenderDevice();
    render::Surface* back = device->GetBackBuffer();
    std::vector<std::uint8_t> pixels;
    // The back buffer is read as 4 bytes per pixel; only the first three bytes of each pixel must
    // be zero, so the fourth may hold anything.
    ASSERT_TRUE(device->ReadSurface(back, &pixels, nullptr));
    back->Release();
    ASSERT_EQ(pixels.size(), std::size_t(kWidth) * kHeight * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i] | pixels[i + 1] | pixels[i + 2], 0) << "pixel " << i / 4;
    }
}

// setScreenSize changes only the stored width and height; the render device and render target keep
// the size they were created with.
TEST_F(EngineDeviceTest, ScreenSizeIsStoredOnly) {
    engine->setScreenSize(800, 600);
    EngineDeviceData data;
    engine->getData(&data);
    EXPECT_EQ(data.width, 800);
    EXPECT_EQ(data.height, 600);
    EXPECT_EQ(engine->getWidth(), 800);
    EXPECT_EQ(engine->getRenderDevice()->getWidth(), std::uint32_t(kWidth));
    EXPECT_EQ(engine->getRenderTargetTexture()->getWidth(), std::uint32_t(kWidth));
}

TEST_F(EngineDeviceTest, ModulesAreRegisteredAndFound) {
    // The test never dereferences this pointer; it only checks that FindModule returns the same
    // value and that lookup is case-sensitive.
    auto* module = reinterpret_cast<Module*>(0x1234);
    ModuleRegistration registration{module, "Beat", {}};
    EXPECT_TRUE(engine->RegisterModule(registration));
    EXPECT_EQ(engine->FindModule("Beat"), module);
    EXPECT_EQ(engine->FindModule("beat"), nullptr);
}

TEST_F(EngineDeviceTest, ReleaseLeavesOnlyThePlainGetters) {
    engine->Draw();
    // After Release the device, the cameras and the current camera are gone, but plain stored
    // values such as the width remain; Destroy then nulls the caller's pointer.
    engine->Release();
    EXPECT_EQ(engine->getRenderDevice(), nullptr);
    EXPECT_EQ(engine->getCamera("CAMERA_DEFUALT"), nullptr);
    EXPECT_EQ(engine->getCurrentCamera(), nullptr);
    EXPECT_EQ(engine->getWidth(), kWidth);
    engine->Draw();  // nothing left to draw with; must not fail
    EXPECT_TRUE(DestroyEngineDevice(&engine));
    EXPECT_EQ(engine, nullptr);
}

}  // namespace
}  // namespace quor

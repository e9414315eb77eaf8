#include "render/Device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math/Matrix.h"
#include "support/RenderFixture.h"

namespace quor::render {
namespace {

using math::Matrix;
using math::Vector3;
using test::ColorVertex;
using test::RenderTest;
using test::TexturedVertex;

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr float kHalfPi = 1.57079632679f;

class DeviceTest : public RenderTest {
protected:
    void UseCamera() {
        device->SetTransform(TransformType::World, Matrix::Identity());
        device->SetTransform(TransformType::View, math::LookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
        device->SetTransform(TransformType::Projection,
                             math::PerspectiveFovLH(kHalfPi, 1.0f, 0.1f, 100.0f));
    }
    void UseIdentityTransforms() {
        device->SetTransform(TransformType::World, Matrix::Identity());
        device->SetTransform(TransformType::View, Matrix::Identity());
        device->SetTransform(TransformType::Projection, Matrix::Identity());
    }
    void ClearBlack() { device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_DEPTH, kBlack, 1.0f, 0); }
};

TEST_F(DeviceTest, PerspectiveTriangleLandsWhereTheConventionsPutIt) {
    UseCamera();
    device->SetRenderState(RenderState::CullMode,
                           static_cast<std::uint32_t>(CullMode::Counterclockwise));
    ClearBlack();
    // Up and to the right of the view axis, five units ahead: on screen it is
    // right of centre and above it. Clockwise as seen by the camera.
    ASSERT_TRUE(DrawColored({{1.5f, 2.0f, 0, kRed}, {2.0f, 1.0f, 0, kRed}, {1.0f, 1.0f, 0, kRed}}));
    // Centroid (1.5, 1.33) -> normalised (0.3, 0.27) -> pixel (41, 23).
    EXPECT_EQ(BackBufferPixel(41, 23), kRed);
    EXPECT_EQ(BackBufferPixel(22, 23), kBlack);  // left of centre
    EXPECT_EQ(BackBufferPixel(41, 40), kBlack);  // below centre

    // The same triangle wound counter-clockwise is culled.
    ClearBlack();
    ASSERT_TRUE(DrawColored({{1.5f, 2.0f, 0, kRed}, {1.0f, 1.0f, 0, kRed}, {2.0f, 1.0f, 0, kRed}}));
    EXPECT_EQ(BackBufferPixel(41, 23), kBlack);

    // Without culling both windings draw.
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));
    ASSERT_TRUE(DrawColored({{1.5f, 2.0f, 0, kRed}, {1.0f, 1.0f, 0, kRed}, {2.0f, 1.0f, 0, kRed}}));
    EXPECT_EQ(BackBufferPixel(41, 23), kRed);
}

}  // namespace
}  // namespace quor::render

#include "graph/Camera.h"

#include <gtest/gtest.h>

#include "render/Device.h"
#include "support/EngineFixture.h"
#include "support/MathMatchers.h"

namespace quor {
namespace {

using math::Matrix;
using math::Vector3;
using test::Near;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kHalfPi = 1.57079632679f;

class CameraTest : public test::EngineTest {};

TEST_F(CameraTest, InitRefusesBadArgumentsAndSetsUpViewAndProjection) {
    Camera camera;
    EXPECT_FALSE(camera.Init(nullptr, kQuarterPi, 4.0f / 3.0f, 0.1f, 1000.0f, nullptr));
    EXPECT_FALSE(camera.Init(engine, 0.0f, 4.0f / 3.0f, 0.1f, 1000.0f, nullptr));
    EXPECT_EQ(camera.getSurface(), nullptr);

    ASSERT_TRUE(camera.Init(engine, kQuarterPi, 4.0f / 3.0f, 0.1f, 1000.0f, nullptr));
    // Without a surface the camera takes the current render target.
    render::Device* device = engine->getRenderDevice();
    render::Surface* current = device->GetRenderTarget(0);
    EXPECT_EQ(camera.getSurface(), current);
    current->Release();

    const Matrix proj = math::PerspectiveFovLH(kQuarterPi, 4.0f / 3.0f, 0.1f, 1000.0f);
    const Matrix view = math::LookAtLH({0, 0, -1}, {0, 0, 1}, {0, 1, 0});
    EXPECT_EQ(*camera.getProj(), proj);
    EXPECT_EQ(*camera.getView(), view);
    EXPECT_EQ(device->GetTransform(render::TransformType::Projection), proj);
    EXPECT_EQ(device->GetTransform(render::TransformType::View), view);
}

TEST_F(CameraTest, FullUpdateBuildsTheViewFromTheLocalPosition) {
    Camera camera;
    ASSERT_TRUE(camera.Init(engine, kQuarterPi, 1.0f, 0.1f, 1000.0f, nullptr));
    camera.Update(nullptr, nullptr, nullptr, graph::SCENE_UPDATE_FULL);
    EXPECT_TRUE(Near(*camera.getView(), Matrix::Identity()));

    camera.setPos(0, 0, -10);
    camera.Update(nullptr, nullptr, nullptr, graph::SCENE_UPDATE_FULL);
    Matrix expected;
    expected._43 = 10;
    EXPECT_TRUE(Near(*camera.getView(), expected));
    EXPECT_TRUE(
        Near(engine->getRenderDevice()->GetTransform(render::TransformType::View), expected));
    EXPECT_TRUE(Near(*camera.getViewProj(), expected * *camera.getProj()));

    // A collect-only update leaves the view alone.
    camera.setPos(5, 5, 5);
    camera.Update(nullptr, nullptr, nullptr, graph::SCENE_UPDATE_COLLECT);
    EXPECT_TRUE(Near(*camera.getView(), expected));

    // Under a parent away from the origin the view still uses the local position.
    graph::ISceneNode parent("parent");
    parent.setPos(100, 0, 0);
    parent.AddChild(&camera);
    camera.setPos(0, 0, -10);
    parent.Update(nullptr, nullptr, nullptr, graph::SCENE_UPDATE_FULL);
    EXPECT_TRUE(Near(*camera.getView(), expected));
    parent.RemoveChild(&camera);  // cameras are detached, never freed
}

TEST_F(CameraTest, YawTurnsAboutTheWorldUpAxis) {
    Camera camera;
    camera.Yaw(kHalfPi);
    EXPECT_TRUE(Near(*camera.getAt(), {1, 0, 0}));
    EXPECT_TRUE(Near(*camera.getRight(), {0, 0, -1}));
    EXPECT_TRUE(Near(*camera.getUp(), {0, 1, 0}));
    // Pitched first, the camera still yaws about the world's y axis.
    Camera pitched;
    pitched.Pitch(kHalfPi / 2);
    pitched.Yaw(kHalfPi);
    EXPECT_NEAR(pitched.getRight()->y, 0.0f, 1e-5f);
}

TEST(Frustum, BoxTestIsConservative) {
    Frustum frustum;
    const Matrix viewProj = math::PerspectiveFovLH(kQuarterPi, 1.0f, 0.1f, 100.0f);
    frustum.ExtractPlanes(&viewProj);
    auto box = [](float x, float y, float z, float half) {
        return BoundingBox{x + half, y + half, z + half, x - half, y - half, z - half};
    };
    struct Case {
        const char* name;
        BoundingBox box;
        bool visible;
    };
    const Case cases[] = {
        {"ahead", box(0, 0, 5, 0.5f), true},
        {"behind", box(0, 0, -5, 0.5f), false},
        {"far to the right", box(1000, 0, 5, 0.5f), false},
        {"beyond the far plane", box(0, 0, 200, 0.5f), false},
        {"straddling the left plane", box(-2, 0, 5, 1.0f), true},
        // Outside, beyond the edge where the right and far planes meet, yet
        // not wholly behind either of them.
        {"beyond the far right edge", {60, 1, 105, 43, -1, 95}, true},
        // Corners in either order.
        {"corners swapped", {-0.5f, -0.5f, 4.5f, 0.5f, 0.5f, 5.5f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frustum.BoxTest(&c.box), c.visible) << c.name;
    }
    // The box far to the right lies wholly behind the right plane.
    const math::Plane& right = frustum.getPlane(Frustum::Right);
    EXPECT_LT(math::PlaneDotCoord(right, {999.5f, 0, 5}), 0.0f);
    EXPECT_NEAR(right.a * right.a + right.b * right.b + right.c * right.c, 1.0f, 1e-5f);
    // Near is depth 0: the plane z = 0.1 in view space.
    EXPECT_NEAR(math::PlaneDotCoord(frustum.getPlane(Frustum::Near), {0, 0, 0.1f}), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace quor

/*
 * Checks lights, the light manager and environment maps, each built on the engine that EngineTest
 * provides. A light builds its view from its position and at-point, and its view-projection as
 * view times projection. The light manager sets up its shadow map before any light exists, skips
 * the shadow pass when there is no light or no shadow material, and hands out the first light
 * created. The environment map control either creates or takes a cube texture for each model, adds
 * each model once, and removes textures from models on RemoveNode or ClearRenderList.
 */
#include "graphic/Light.h"

#include <gtest/gtest.h>

#include "graph/Camera.h"
#include "graphic/EnvironmentMapControl.h"
#include "graphic/Model.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "render/Device.h"
#include "support/EngineFixture.h"
#include "support/MathMatchers.h"

namespace quor::graphic {
namespace {

using math::Vector3;

class LightTest : public test::EngineTest {};

TEST_F(LightTest, LightsLookAtTheirAtPoint) {
    Light light(engine, 0.7853982f, 1.0f, 1.0f, 100.0f);
    light.setPos(5, 0, 0);
    light.Update();
    // At (0, 0, 1) taken as a point: the view axis runs from (5, 0, 0) to it.
    EXPECT_TRUE(test::Near(*light.getView(), math::LookAtLH({5, 0, 0}, {0, 0, 1}, {0, 1, 0})));
    // Sending the at-point through the view puts it on the view axis: x is 0 and z is positive, so
    // it lies in front.
    const Vector3 ahead = math::TransformCoord({0, 0, 1}, *light.getView());
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_GT(ahead.z, 0.0f);
    EXPECT_TRUE(test::Near(*light.getViewProj(), *light.getView() * *light.getProj()));

    const LightMaterial defaults;
    EXPECT_EQ(defaults.diffuse, math::Vector4(1, 1, 1, 1));
    EXPECT_EQ(defaults.specular, math::Vector4(1, 1, 1, 1));
    EXPECT_EQ(defaults.power, 8.0f);
}

TEST_F(LightTest, TheManagerHandsOutTheFirstLight) {
    LightControl lights(engine);
    // No light exists yet, but the shadow map is already made at 1024 with format R32F.
    EXPECT_EQ(lights.getLight(), nullptr);
    EXPECT_EQ(lights.getShadowMapSize(), 1024u);
    ASSERT_NE(lights.getShadowMap(), nullptr);
    EXPECT_EQ(lights.getShadowMap()->getFormat(), render::Format::R32F);
    EXPECT_EQ(lights.getShadowMap()->getWidth(), 1024u);

    // Shadows on but no light: nothing is touched.
    auto* constants = engine->getShaderControl()->getConstants();
    auto* shadow = constants->getGlobal<ShaderDataTexture>("g_shadowtex");
    // Shadows are enabled, but with no light the pass leaves g_shadowtex null.
    lights.EnableShadows(true);
    lights.DrawShadowMap();
    EXPECT_EQ(shadow->value, nullptr);

    Light* first = lights.CreateLight(1.0f, 1.0f, 1.0f, 10.0f);
    lights.CreateLight(1.0f, 1.0f, 1.0f, 10.0f);
    // The second light does not displace the first.
    EXPECT_EQ(lights.getLight(), first);
    // Without an "ENGINE_SHADOWMAP" material the pass is skipped quietly.
    lights.DrawShadowMap();
    EXPECT_EQ(shadow->value, nullptr);
    EXPECT_TRUE(lights.IsEnabled());
}

TEST_F(LightTest, EnvironmentMapsStaticAndDynamic) {
    EnvironmentMapControl maps(engine);
    BoundingBox box;
    DynamicModel node(engine, nullptr, 0, nullptr, 0, 0, nullptr, &box);
    // A null texture makes the control create a cube texture with an edge of 256.
    maps.AddNode(&node, nullptr);
    render::CubeTexture* made = node.getCubeTexture();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getEdgeLength(), 256u);
    maps.AddNode(&node, nullptr);  // once only
    EXPECT_EQ(node.getCubeTexture(), made);

    DynamicModel other(engine, nullptr, 0, nullptr, 0, 0, nullptr, &box);
    render::CubeTexture* supplied = engine->getRenderDevice()->CreateCubeTexture(
        8, 1, render::USAGE_RENDER_TARGET, render::Format::A8R8G8B8);
    // A supplied texture is given to the node as it is.
    maps.AddNode(&other, supplied);
    EXPECT_EQ(other.getCubeTexture(), supplied);
    maps.RemoveNode(&other);
    EXPECT_EQ(other.getCubeTexture(), nullptr);
    // AddRef returns 2, so the caller's reference survived RemoveNode; the two Releases balance
    // the creation and this AddRef.
    EXPECT_EQ(supplied->AddRef(), 2u);  // still alive: the caller's
    supplied->Release();
    supplied->Release();

    // Drawing the faces leaves the camera's view as it was.
    engine->Draw();
    Camera* camera = engine->getCurrentCamera();
    const math::Matrix view = *camera->getView();
    maps.Draw();
    EXPECT_EQ(*camera->getView(), view);

    // Face 2 looks along +Y with -Z as up, and face 3 looks along -Y with +Z as up.
    const math::Matrix up = EnvironmentMapControl::getCubeViewMatrix(2);
    EXPECT_TRUE(test::Near(up, math::LookAtLH({0, 0, 0}, {0, 1, 0}, {0, 0, -1})));
    const math::Matrix down = EnvironmentMapControl::getCubeViewMatrix(3);
    EXPECT_TRUE(test::Near(down, math::LookAtLH({0, 0, 0}, {0, -1, 0}, {0, 0, 1})));
    maps.ClearRenderList();
    EXPECT_EQ(node.getCubeTexture(), nullptr);
}

}  // namespace
}  // namespace quor::graphic

/*
 * Exercises the table of shader constants, keyed by an owner pointer and a name, and the engine
 * globals that ShaderControl registers under a null owner. The first test drives ShaderConstants
 * directly, covering adds, duplicate refusals, lookups by owner identity, and removal by owner or
 * all at once. The fixture-based tests check that the globals exist once the engine starts, that
 * ShaderControl::Update fills them from the current camera, the device's world transform and the
 * timer, and that Update after Release leaves an empty table alone.
 */
#include "graphic/ShaderConstants.h"

#include <gtest/gtest.h>

#include "device/EngineDevice.h"
#include "graph/Camera.h"
#include "graphic/ShaderControl.h"
#include "render/Device.h"
#include "support/EngineFixture.h"
#include "support/MathMatchers.h"

namespace quor::graphic {
namespace {

using math::Matrix;

TEST(ShaderConstants, OwnersKeepTheirOwnNamesAndRefuseDuplicates) {
    ShaderConstants constants;
    // Made-up addresses serve only as owner keys, so no real shader, material or node is needed.
    auto* shader = reinterpret_cast<Shader*>(0x1000);
    auto* material = reinterpret_cast<Material*>(0x1000);  // the same identity
    auto* node = reinterpret_cast<IRenderNode*>(0x2000);

    auto* power =
        static_cast<ShaderDataFloat*>(constants.AddConstant(shader, "g_power", SSD_FLOAT));
    ASSERT_NE(power, nullptr);
    power->value = 0.75f;
    // A second add under the same owner and name returns null whatever the kind, and the first
    // constant keeps its value.
    EXPECT_EQ(constants.AddConstant(shader, "g_power", SSD_VECTOR), nullptr);
    EXPECT_EQ(power->value, 0.75f);
    // Lookup is by identity alone: the material at the same address sees it.
    EXPECT_EQ(constants.getConstant(material, "g_power"), power);
    EXPECT_EQ(constants.getConstant(node, "g_power"), nullptr);
    // A null owner is the globals' key, and no global of this name exists in a bare table.
    EXPECT_EQ(constants.getConstant(nullptr, "g_power"), nullptr);

    // Each name is "v" plus the kind's number, so the lookups below read v2 as the matrix and v3
    // as the texture; that assumes the kinds are numbered 0 to 4 in this order.
    for (SSDTYPE kind : {SSD_FLOAT, SSD_VECTOR, SSD_MATRIX, SSD_TEXTURE, SSD_CUBETEXTURE}) {
        IShaderData* value = constants.AddConstant(node, "v" + std::to_string(kind), kind);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getKind(), kind);
    }
    // A new matrix constant starts as the identity and a new texture constant starts as null.
    EXPECT_EQ(static_cast<ShaderDataMatrix*>(constants.getConstant(node, "v2"))->value,
              Matrix::Identity());
    EXPECT_EQ(static_cast<ShaderDataTexture*>(constants.getConstant(node, "v3"))->value, nullptr);

    // An unknown kind takes the name and holds nothing.
    EXPECT_EQ(constants.AddConstant(node, "odd", static_cast<SSDTYPE>(9)), nullptr);
    // The refused add still claimed "odd", so a later add of a valid kind under that name fails
    // too.
    EXPECT_EQ(constants.AddConstant(node, "odd", SSD_FLOAT), nullptr);

    // RemoveOwner drops only the shader's constants; Release then empties the table, the node's
    // included.
    constants.RemoveOwner(shader);
    EXPECT_EQ(constants.getConstant(shader, "g_power"), nullptr);
    constants.Release();
    EXPECT_EQ(constants.getConstant(node, "v0"), nullptr);
}

// Fixture that reaches the live engine's constant table through its ShaderControl.
class ShaderControlTest : public test::EngineTest {
protected:
    ShaderConstants* Constants() { return engine->getShaderControl()->getConstants(); }
};

// The globals live under the null owner from engine start-up, and each name in the list must
// resolve there.
TEST_F(ShaderControlTest, EngineGlobalsExistFromTheStart) {
    auto* tex3 = Constants()->getGlobal<ShaderDataTexture>("g_tex3");
    ASSERT_NE(tex3, nullptr);
    EXPECT_EQ(tex3->value, nullptr);
    for (const char* name : {"g_world_matrix", "g_worldit_matrix", "g_view_projection_matrix",
                             "g_light_view_projection_matrix", "g_camera_eye_vector",
                             "g_camera_pos_vector", "g_tex0", "g_tex7", "g_shadowtex", "g_envMap",
                             "g_diffuse_mtrl", "g_ambient_mtrl", "g_delta_time", "g_random"}) {
        EXPECT_NE(Constants()->getConstant(nullptr, name), nullptr) << name;
    }
    auto* random = Constants()->getGlobal<ShaderDataFloat>("g_random");
    random->value = 0.25f;
    // Re-adding an engine global fails just like any duplicate and leaves its current value
    // untouched.
    EXPECT_EQ(Constants()->AddConstant(nullptr, "g_random", SSD_FLOAT), nullptr);
    EXPECT_EQ(random->value, 0.25f);
}

TEST_F(ShaderControlTest, UpdateFeedsTheCameraGlobals) {
    Camera* camera = engine->getCamera("CAMERA_DEFUALT");
    engine->Draw();  // makes it the current camera
    // With no rotation, the view's translation row is the negated position, (-1, -2, 10), which
    // the x and z checks below read back.
    camera->setPos(1, 2, -10);
    camera->Update(nullptr, nullptr, nullptr, graph::SCENE_UPDATE_FULL);  // runs Update

    auto* world = Constants()->getGlobal<ShaderDataMatrix>("g_world_matrix");
    auto* worldIT = Constants()->getGlobal<ShaderDataMatrix>("g_worldit_matrix");
    EXPECT_EQ(world->value, Matrix::Identity());
    EXPECT_TRUE(test::Near(worldIT->value, Matrix::Identity()));
    EXPECT_TRUE(
        test::Near(Constants()->getGlobal<ShaderDataMatrix>("g_view_projection_matrix")->value,
                   *camera->getView() * *camera->getProj()));
    const math::Vector4 position =
        Constants()->getGlobal<ShaderDataVector>("g_camera_pos_vector")->value;
    EXPECT_NEAR(position.x, -1.0f, 1e-5f);  // the view's translation row
    EXPECT_NEAR(position.z, 10.0f, 1e-5f);
    EXPECT_EQ(position.w, 1.0f);
    EXPECT_EQ(Constants()->getGlobal<ShaderDataVector>("g_camera_eye_vector")->value.z, 1.0f);

    // A scaled world transform: its inverse transposed.
    engine->getRenderDevice()->SetTransform(render::TransformType::World, math::Scaling(2, 4, 8));
    // Two updates each draw a fresh g_random that must stay within 0.5 to 0.999.
    for (int i = 0; i < 2; ++i) {
        engine->getShaderControl()->Update();
        const float random = Constants()->getGlobal<ShaderDataFloat>("g_random")->value;
        EXPECT_GE(random, 0.5f);
        EXPECT_LE(random, 0.999f);
    }
    EXPECT_TRUE(test::Near(worldIT->value, math::Scaling(0.5f, 0.25f, 0.125f)));
    EXPECT_EQ(Constants()->getGlobal<ShaderDataFloat>("g_delta_time")->value,
              engine->getTimer()->deltaTime);
}

// After Release the globals are gone, and Update must return without touching them; the test
// passes by not crashing.
TEST_F(ShaderControlTest, UpdateAfterReleaseDoesNothing) {
    engine->getShaderControl()->Release();
    EXPECT_EQ(Constants()->getConstant(nullptr, "g_world_matrix"), nullptr);
    engine->getShaderControl()->Update();
}

}  // namespace
}  // namespace quor::graphic

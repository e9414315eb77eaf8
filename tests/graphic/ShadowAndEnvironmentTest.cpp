// The shadow pass and dynamic environment maps, drawn through the engine's
// frame from scenes and models made with the file writers.
#include <gtest/gtest.h>

#include <cstring>

#include "graph/Scene.h"
#include "graph/SceneControl.h"
#include "graphic/EnvironmentMapControl.h"
#include "graphic/Light.h"
#include "graphic/Model.h"
#include "graphic/ModelControl.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "render/Device.h"
#include "support/SceneFixture.h"

namespace quor::graphic {
namespace {

constexpr float kHalfPi = 1.57079632679f;

class ShadowAndEnvironmentTest : public test::SceneFilesTest {
protected:
    // A world of one red wall ten units ahead along +z, filling the view.
    void LoadWall() {
        formats::SceneFile scene;
        scene.materials = {"matRed"};
        scene.world.geometry = test::Quad(-20, 20, 20, -20, 10, 0);
        std::string error;
        ASSERT_EQ(Scenes()->LoadScene(Write("wall.lvl", formats::EncodeScene(scene)), &error), 0)
            << error;
    }
    // A model of a wall of that material, turned about y so that its face
    // lies ten units from the origin along the turned axis.
    Model* Wall(const std::string& name, const std::string& material, float turn) {
        formats::MeshFile mesh;
        mesh.materials = {material};
        mesh.geometry = test::Quad(-20, 20, 20, -20, 10, 0);
        std::string error;
        Model* model = Models()->CreateDynamicModel(Write(name + ".lvl", formats::EncodeMesh(mesh)),
                                                    name, &error);
        EXPECT_NE(model, nullptr) << error;
        if (model != nullptr) {
            model->RotateY(turn);
        }
        return model;
    }
    std::uint32_t FaceCentre(render::CubeTexture* cube, render::CubeFace face) {
        render::Surface* surface = cube->GetCubeMapSurface(face, 0);
        const std::uint32_t value = PixelAt(surface, 128, 128);
        surface->Release();
        return value;
    }
};

TEST_F(ShadowAndEnvironmentTest, TheShadowPassWritesDepthSeenFromTheLight) {
    LoadWall();
    LightControl* lights = engine->getLightControl();
    lights->CreateLight(kHalfPi, 1.0f, 1.0f, 100.0f);  // at the origin, looking along +z
    lights->EnableShadows(true);
    engine->Draw();

    auto* shadowTexture =
        engine->getShaderControl()->getConstants()->getGlobal<ShaderDataTexture>("g_shadowtex");
    ASSERT_NE(shadowTexture->value, nullptr);
    EXPECT_EQ(shadowTexture->value, lights->getShadowMap());
    render::Surface* surface = shadowTexture->value->GetSurfaceLevel(0);
    std::vector<std::uint8_t> pixels;
    std::uint32_t pitch = 0;
    ASSERT_TRUE(engine->getRenderDevice()->ReadSurface(surface, &pixels, &pitch));
    surface->Release();
    float depth = 0;
    std::memcpy(&depth, pixels.data() + 512 * pitch + 512 * 4, 4);
    // Depth 0..1 of z = 10 between the planes 1 and 100.
    EXPECT_NEAR(depth, (100.0f / 99.0f) * (1.0f - 1.0f / 10.0f), 1e-3f);
}

TEST_F(ShadowAndEnvironmentTest, ADynamicCubeMapShowsTheSceneButNotItsOwnNode) {
    LoadWall();
    Model* own = Wall("own", "matBlue", -kHalfPi);      // towards +x
    Model* other = Wall("other", "matGreen", kHalfPi);  // towards -x
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    graph::ISceneNode* world = Scenes()->getActiveScene()->getRoot();
    world->AddChild(own);
    world->AddChild(other);
    EnvironmentMapControl* maps = engine->getEnvironmentMapControl();
    maps->AddNode(own, nullptr);
    render::CubeTexture* cube = own->getCubeTexture();
    ASSERT_NE(cube, nullptr);

    // The maps are drawn before the scene's update in a frame: the second
    // frame sees the models where the first one put them.
    engine->Draw();
    engine->Draw();
    EXPECT_EQ(FaceCentre(cube, render::CubeFace::PositiveZ), test::kRed);
    EXPECT_EQ(FaceCentre(cube, render::CubeFace::NegativeX), test::kGreen);
    EXPECT_EQ(FaceCentre(cube, render::CubeFace::PositiveX), test::kBlack);  // itself: left out

    maps->RemoveNode(own);
    world->RemoveChild(own);
    world->RemoveChild(other);
}

}  // namespace
}  // namespace quor::graphic

// The shadow pass and dynamic environment maps, drawn through the engine's
// frame from scenes and models made with the file writers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graph/Camera.h"
#include "graph/Scene.h"
#include "graph/SceneControl.h"
#include "graphic/EnvironmentMapControl.h"
#include "graphic/Light.h"
#include "graphic/Model.h"
#include "graphic/ModelControl.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "render/Device.h"
#include "support/MathMatchers.h"
#include "support/Pictures.h"
#include "support/SceneFixture.h"

namespace quor::graphic {
namespace {

constexpr float kHalfPi = 1.57079632679f;
constexpr float kDegree = 0.0174532925f;

using math::Vector3;

// The walls of the coloured box, outwards: +x, -x, +y, -y, +z, -z, in the
// order of its materials.
enum Side { PlusX, MinusX, PlusY, MinusY, PlusZ, MinusZ };
constexpr Vector3 kWallDirections[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                        {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
const char* const kSideNames[6] = {"+x", "-x", "+y", "-y", "+z", "-z"};

// A node whose per-frame logic runs on the frame's full update, as a demo
// scene's does: it counts how often that logic ran.
class FrameCounter : public graph::ISceneNode {
public:
    using graph::ISceneNode::Update;
    void Update(graph::HashTable* queue, Frustum* frustum, std::vector<IRenderNode*>* renderNodes,
                graph::SceneUpdateType type) override {
        if (type == graph::SCENE_UPDATE_FULL) {
            ++frames;
        }
        ISceneNode::Update(queue, frustum, renderNodes, type);
    }
    int frames = 0;
};

// Reads a cube map along a direction as a reflective shader does.
const char* const kCubeSampleVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
void main() { gl_Position = vec4(position, 1.0); }
)";
const char* const kCubeSampleFragment = R"(#version 330 core
uniform samplerCube cube;
uniform vec4 direction;
out vec4 color;
void main() { color = texture(cube, direction.xyz); }
)";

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
    void TearDown() override {
        for (render::Resource* resource :
             {static_cast<render::Resource*>(sampler), static_cast<render::Resource*>(triangle),
              static_cast<render::Resource*>(triangleIndices),
              static_cast<render::Resource*>(positionOnly)}) {
            if (resource != nullptr) {
                resource->Release();
            }
        }
        test::SceneFilesTest::TearDown();
    }
    // A world that is a closed box 20 units wide around the origin, each of
    // its six walls in a colour of its own, seen from inside.
    void LoadColouredBox() {
        formats::SceneFile scene;
        scene.materials = {"matRed", "matGreen", "matBlue", "matYellow", "matCyan", "matMagenta"};
        for (std::uint16_t wall = 0; wall < 6; ++wall) {
            const Vector3 out = kWallDirections[wall];
            // Two axes across the wall.
            const Vector3 across(out.y != 0 ? 1.0f : 0.0f, out.y != 0 ? 0.0f : 1.0f, 0.0f);
            const Vector3 other = math::Cross(out, across);
            const auto first = static_cast<std::uint16_t>(scene.world.geometry.vertices.size());
            for (const auto& [a, b] :
                 {std::pair{-1, -1}, std::pair{1, -1}, std::pair{-1, 1}, std::pair{1, 1}}) {
                const Vector3 corner = (out + across * float(a) + other * float(b)) * 10.0f;
                formats::Vertex vertex;
                vertex.position[0] = corner.x;
                vertex.position[1] = corner.y;
                vertex.position[2] = corner.z;
                scene.world.geometry.vertices.push_back(vertex);
            }
            scene.world.geometry.subsets.push_back(formats::TriangleList(
                wall,
                {first, std::uint16_t(first + 1), std::uint16_t(first + 2),
                 std::uint16_t(first + 2), std::uint16_t(first + 1), std::uint16_t(first + 3)}));
        }
        std::string error;
        ASSERT_EQ(Scenes()->LoadScene(Write("box.lvl", formats::EncodeScene(scene)), &error), 0)
            << error;
    }
    // The colour a reflective shader finds along `direction` in the cube map.
    std::uint32_t Sample(render::CubeTexture* cube, const Vector3& direction) {
        render::Device* device = engine->getRenderDevice();
        if (sampler == nullptr) {
            std::string log;
            sampler = device->CreateShaderProgram(kCubeSampleVertex, kCubeSampleFragment, &log);
            EXPECT_NE(sampler, nullptr) << log;
            const render::VertexElement elements[] = {
                {0, 0, render::DeclType::Float3, 0, render::DeclUsage::Position, 0},
                render::kDeclarationEnd,
            };
            positionOnly = device->CreateVertexDeclaration(elements, 2);
            // One triangle over the whole back buffer.
            const float corners[9] = {-1, -1, 0.5f, -1, 3, 0.5f, 3, -1, 0.5f};
            const std::uint16_t indices[3] = {0, 1, 2};
            triangle = device->CreateVertexBuffer(sizeof corners);
            triangleIndices = device->CreateIndexBuffer(sizeof indices);
            void* data = nullptr;
            triangle->Lock(0, 0, &data);
            std::memcpy(data, corners, sizeof corners);
            triangle->Unlock();
            triangleIndices->Lock(0, 0, &data);
            std::memcpy(data, indices, sizeof indices);
            triangleIndices->Unlock();
        }
        if (sampler == nullptr) {
            return 0;
        }
        render::Surface* back = device->GetBackBuffer();
        device->SetRenderTarget(0, back);
        const std::uint32_t cull = device->GetRenderState(render::RenderState::CullMode);
        device->SetRenderState(render::RenderState::CullMode,
                               static_cast<std::uint32_t>(render::CullMode::None));
        device->Clear(0, nullptr, render::CLEAR_TARGET | render::CLEAR_DEPTH, 0, 1.0f, 0);
        device->SetShaderProgram(sampler);
        sampler->SetInt(sampler->getUniformLocation("cube"), 0);
        sampler->SetVector(sampler->getUniformLocation("direction"),
                           {direction.x, direction.y, direction.z, 0});
        device->SetTexture(0, cube);
        device->SetVertexDeclaration(positionOnly);
        device->SetStreamSource(0, triangle, 0, 12);
        device->SetIndices(triangleIndices);
        EXPECT_TRUE(
            device->DrawIndexedPrimitive(render::PrimitiveType::TriangleList, 0, 0, 3, 0, 1));
        device->SetShaderProgram(nullptr);
        device->SetTexture(0, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetRenderState(render::RenderState::CullMode, cull);
        const std::uint32_t value = PixelAt(back, kWidth / 2, kHeight / 2);
        back->Release();
        return value;
    }
    std::uint32_t FaceCentre(render::CubeTexture* cube, render::CubeFace face) {
        render::Surface* surface = cube->GetCubeMapSurface(face, 0);
        const std::uint32_t value = PixelAt(surface, 128, 128);
        surface->Release();
        return value;
    }

    render::ShaderProgram* sampler = nullptr;
    render::VertexDeclaration* positionOnly = nullptr;
    render::VertexBuffer* triangle = nullptr;
    render::IndexBuffer* triangleIndices = nullptr;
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

TEST_F(ShadowAndEnvironmentTest, CubeMapsSeeTheWallInEachDirectionFromWhereTheNodeIs) {
    LoadColouredBox();
    formats::MeshFile mesh;
    mesh.materials = {"matRed"};
    mesh.geometry = test::Quad(-1, 1, 1, -1, 0, 0);
    std::string error;
    Model* probe = Models()->CreateDynamicModel(Write("probe.lvl", formats::EncodeMesh(mesh)),
                                                "probe", &error);
    ASSERT_NE(probe, nullptr) << error;
    graph::ISceneNode* world = Scenes()->getActiveScene()->getRoot();
    world->AddChild(probe);
    EnvironmentMapControl* maps = engine->getEnvironmentMapControl();
    maps->AddNode(probe, nullptr);
    render::CubeTexture* cube = probe->getCubeTexture();
    ASSERT_NE(cube, nullptr);

    const std::uint32_t colours[6] = {test::kRed,    test::kGreen, test::kBlue,
                                      test::kYellow, test::kCyan,  test::kMagenta};
    // A direction `degrees` off the axis of one wall towards another's,
    // from a node at `at`, finds the wall a ray from there meets: near the
    // edges of a face and away from the box's centre, where only a square
    // 90-degree face seen from the node itself gets it right.
    const struct {
        Vector3 at;
        Side axis, towards;
        float degrees;
        Side seen;
    } cases[] = {
        {{0, 0, 0}, PlusZ, PlusX, 42, PlusZ},      {{0, 0, 0}, PlusY, MinusZ, 42, PlusY},
        {{0, 0, 0}, MinusX, MinusY, 29, MinusX},   {{6, 0, 0}, PlusZ, PlusX, 29, PlusX},
        {{6, 0, 0}, PlusZ, PlusX, 42, PlusX},      {{6, 0, 0}, PlusY, PlusX, 35, PlusX},
        {{6, 0, 0}, MinusX, PlusY, 35, PlusY},     {{6, 0, 0}, MinusX, MinusZ, 42, MinusZ},
        {{0, -6, 0}, PlusY, PlusZ, 35, PlusZ},     {{0, -6, 0}, MinusZ, MinusY, 29, MinusY},
        {{0, -6, 0}, PlusX, MinusY, 42, MinusY},   {{-4, 5, -3}, PlusX, PlusY, 35, PlusY},
        {{-4, 5, -3}, MinusY, MinusX, 42, MinusX}, {{-4, 5, -3}, PlusZ, MinusX, 29, MinusX},
        {{-4, 5, -3}, PlusX, MinusZ, 42, MinusZ},
    };
    Camera* camera = engine->getCamera("CAMERA_DEFUALT");
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "node at (" << row.at.x << ", " << row.at.y << ", " << row.at.z << "), "
                     << row.degrees << " degrees off " << kSideNames[row.axis] << " towards "
                     << kSideNames[row.towards]);
        probe->setPos(row.at);
        engine->Draw();
        // The pass leaves the camera as it found it.
        const math::Matrix view = *camera->getView();
        const math::Matrix projection = *camera->getProj();
        maps->Draw();
        EXPECT_TRUE(test::Near(*camera->getView(), view));
        EXPECT_TRUE(test::Near(*camera->getProj(), projection));

        const float angle = row.degrees * kDegree;
        const Vector3 direction = kWallDirections[row.axis] * std::cos(angle) +
                                  kWallDirections[row.towards] * std::sin(angle);
        EXPECT_EQ(Sample(cube, direction), colours[row.seen]);

        for (int face = 0; face < 6; ++face) {
            render::Surface* surface =
                cube->GetCubeMapSurface(static_cast<render::CubeFace>(face), 0);
            test::SavePicture(engine->getRenderDevice(), surface,
                              "cube-from-" + std::to_string(int(row.at.x)) + "_" +
                                  std::to_string(int(row.at.y)) + "_" +
                                  std::to_string(int(row.at.z)) + "-face" + std::to_string(face));
            surface->Release();
        }
    }

    maps->RemoveNode(probe);
    world->RemoveChild(probe);
}

TEST_F(ShadowAndEnvironmentTest, PerFrameLogicRunsOncePerFrameWhateverPassesRun) {
    LoadWall();
    auto* counter = new FrameCounter;  // owned by the world from here on
    graph::ISceneNode* world = Scenes()->getActiveScene()->getRoot();
    world->AddChild(counter);
    LightControl* lights = engine->getLightControl();
    lights->CreateLight(kHalfPi, 1.0f, 1.0f, 100.0f);
    Model* mirror = Wall("mirror", "matBlue", 0);
    ASSERT_NE(mirror, nullptr);
    world->AddChild(mirror);
    EnvironmentMapControl* maps = engine->getEnvironmentMapControl();

    const struct {
        const char* passes;
        bool shadows, cubeMap;
    } cases[] = {
        {"scene only", false, false},
        {"shadow map", true, false},
        {"cube map", false, true},
        {"shadow map and cube map", true, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.passes);
        lights->EnableShadows(row.shadows);
        if (row.cubeMap) {
            maps->AddNode(mirror, nullptr);
        }
        const int before = counter->frames;
        for (int frame = 0; frame < 3; ++frame) {
            engine->Draw();
        }
        EXPECT_EQ(counter->frames - before, 3);
        maps->RemoveNode(mirror);
    }
    world->RemoveChild(mirror);
}

}  // namespace
}  // namespace quor::graphic

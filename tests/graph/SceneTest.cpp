// Scene files through the scene manager: the quadtree and material table,
// the node records, every error site, damaged files, the active-scene rules
// and the draw into the camera's surface.
#include "graph/Scene.h"

#include <gtest/gtest.h>

#include <functional>

#include "graph/Camera.h"
#include "graph/SceneControl.h"
#include "graphic/Geometry.h"
#include "graphic/Mesh.h"
#include "graphic/PostEffectControl.h"
#include "graphic/RenderToTexture.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "graphic/World.h"
#include "render/Device.h"
#include "support/MessageBoxRecorder.h"
#include "support/SceneFixture.h"

namespace quor::graph {
namespace {

using formats::SceneFile;
using formats::TreeNode;
using test::Quad;

TreeNode Leaf(formats::GeometryBlock block, float id = 0) {
    TreeNode node;
    node.box.maxX = id;
    node.geometry = std::move(block);
    return node;
}

TreeNode Sector(std::vector<TreeNode> children, float id = 0) {
    TreeNode node;
    node.box.maxX = id;
    node.children = std::move(children);
    return node;
}

// A block of `vertexCount` vertices (the count tells the blocks apart) and
// one triangle per listed material.
formats::GeometryBlock Block(std::uint16_t vertexCount, std::vector<std::uint16_t> materials) {
    formats::GeometryBlock block;
    block.vertices.resize(vertexCount);
    for (std::uint16_t material : materials) {
        block.subsets.push_back(formats::TriangleList(material, {0, 1, 2}));
    }
    return block;
}

// A small valid scene: two materials, a sector of four leaves, records.
SceneFile SmallScene() {
    SceneFile file;
    file.materials = {"matRed", "matGreen"};
    file.world =
        Sector({Leaf(Quad(-2.5f, 1, -0.5f, -1, 5, 0), 1), Leaf(Quad(0.5f, 1, 2.5f, -1, 5, 1), 2),
                Leaf({}, 3), Leaf(Quad(-0.3f, 0.3f, 0.3f, -0.3f, 5, 9), 4)});
    file.nodes = {{1, 0}, {6, 0}};
    return file;
}

std::string Message(int site, const std::string& path, const std::string& reason) {
    return "Scene->LoadFromFile (Line: " + std::to_string(site) + ")\n\nFile: '" + path +
           "'\nError: " + reason;
}

class SceneTest : public test::SceneFilesTest {
protected:
    Camera* DefaultCamera() { return engine->getCamera(kDefaultCameraName); }

    // Loads the small scene and runs one frame, which makes the default
    // camera current; returns it (null, with a failure, when the load fails).
    Camera* LoadSmallSceneAndDraw() {
        std::string error;
        const int index =
            Scenes()->LoadScene(Write("world.lvl", formats::EncodeScene(SmallScene())), &error);
        EXPECT_EQ(index, 0) << error;
        if (index != 0) {
            return nullptr;
        }
        engine->Draw();
        return engine->getCurrentCamera();
    }

    // A render-to-texture target of the screen's size.
    bool InitializeScreenSized(graphic::RenderToTexture* target) {
        graphic::RenderToTextureFlags flags;
        flags.width = kWidth;
        flags.height = kHeight;
        flags.format = render::Format::A8R8G8B8;
        flags.viewport = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
        return target->Initialize(&flags);
    }
    test::MessageBoxRecorder boxes;
};

TEST_F(SceneTest, QuadtreeLoadsDepthFirstAndQueuesItsMeshesBeforeTheNodes) {
    SceneFile file;
    file.materials = {"matRed", "matGreen"};
    // Slot order: a leaf, a sector of four leaves, a leaf of two subsets, an
    // empty leaf. Vertex counts name the blocks; material 7 is not in the
    // table.
    file.world = Sector({Leaf(Block(3, {0}), 1),
                         Sector({Leaf(Block(4, {1}), 21), Leaf(Block(5, {0}), 22),
                                 Leaf(Block(6, {7}), 23), Leaf(Block(7, {1}), 24)},
                                2),
                         Leaf(Block(8, {1, 0}), 3), Leaf({}, 4)},
                        0);
    std::string error;
    ASSERT_EQ(Scenes()->LoadScene(Write("tree.lvl", formats::EncodeScene(file)), &error), 0)
        << error;
    Scene* scene = Scenes()->getActiveScene();
    ASSERT_NE(scene, nullptr);
    auto* world = dynamic_cast<graphic::World*>(scene->getRoot());
    ASSERT_NE(world, nullptr);

    // The boxes sit where the file put them.
    using Sector = data::QuadTreeSector<graphic::Geometry*>;
    using Leaf = data::QuadTreeLeaf<graphic::Geometry*>;
    auto* root = dynamic_cast<Sector*>(world->getQuadTree());
    ASSERT_NE(root, nullptr);
    auto* inner = dynamic_cast<Sector*>(root->children[1]);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->box->maxX, 2);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(dynamic_cast<Leaf*>(inner->children[i]), nullptr);
        EXPECT_EQ(inner->children[i]->box->maxX, 21 + i);
    }
    EXPECT_EQ(root->children[3]->box->maxX, 4);
    EXPECT_TRUE(static_cast<Leaf*>(root->children[3])->payload->getMeshes().empty());

    // One update queues the meshes depth-first, then the world and its
    // camera.
    scene->Update(scene->getQueue(), nullptr);
    ASSERT_EQ(scene->getQueue()->getRows().size(), 1u);
    std::vector<std::pair<unsigned short, graphic::Material*>> meshes;
    std::vector<ISceneNode*> others;
    for (ISceneNode* node = scene->getQueue()->getRows()[0].getHead(); node != nullptr;
         node = node->getNextInRow()) {
        if (auto* mesh = dynamic_cast<graphic::Mesh*>(node)) {
            unsigned short count = 0;
            mesh->getVertexBuffer(&count);
            meshes.emplace_back(count, mesh->getMaterial());
        } else {
            others.push_back(node);
        }
    }
    scene->getQueue()->Clear();
    graphic::Material* red = MaterialNamed("matRed");
    graphic::Material* green = MaterialNamed("matGreen");
    const std::vector<std::pair<unsigned short, graphic::Material*>> expected = {
        {3, red}, {4, green}, {5, red}, {6, nullptr}, {7, green}, {8, green}, {8, red}};
    EXPECT_EQ(meshes, expected);
    EXPECT_EQ(others, (std::vector<ISceneNode*>{world, DefaultCamera()}));

    // The camera hangs under the world; its node name is empty.
    EXPECT_EQ(world->getChildren(), std::vector<ISceneNode*>{DefaultCamera()});
    EXPECT_EQ(DefaultCamera()->getParent(), world);
    EXPECT_EQ(world->getNodeFromName(kDefaultCameraName), nullptr);
}

TEST_F(SceneTest, NodeRecordsAreReadAndSoundNodesShowABoxOncePerLoad) {
    SceneFile file = SmallScene();
    file.nodes = {{1, 7}, {6, 0}, {3, 0}, {6, 0}};
    // The box blocks until answered: a file of many sound nodes shows it once.
    file.nodes.resize(2000, {6, 0});
    std::string error;
    ASSERT_EQ(Scenes()->LoadScene(Write("nodes.lvl", formats::EncodeScene(file)), &error), 0)
        << error;
    EXPECT_EQ(boxes.boxes.size(), 1u);
    ASSERT_EQ(Scenes()->LoadScene("nodes.lvl", &error), 1) << error;
    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const platform::MessageBoxRequest& box : boxes.boxes) {
        EXPECT_EQ(box.text, "SoundNode found!");
        EXPECT_EQ(box.caption, "");
        EXPECT_EQ(box.buttons, platform::MessageBoxButtons::Ok);
    }
    // No record builds a node.
    EXPECT_EQ(Scenes()->getActiveScene()->getRoot()->getChildren(),
              std::vector<ISceneNode*>{DefaultCamera()});
}

TEST_F(SceneTest, EachFailureHasItsSiteAndMessage) {
    const std::string longName(32, 'm');
    TreeNode deep = Leaf(Block(3, {0}));
    for (int level = 0; level < graphic::World::kMaxTreeDepth; ++level) {
        deep = Sector({std::move(deep), Leaf({}), Leaf({}), Leaf({})});
    }
    const struct {
        const char* name;
        std::function<void(SceneFile*)> change;
        int site;
        std::string reason;
    } cases[] = {
        {"missing.lvl", nullptr, 39, "Could not open the file"},
        {"version.lvl", [](SceneFile* f) { f->version = 2; }, 52, "Wrong file version"},
        {"material.lvl", [](SceneFile* f) { f->materials.push_back("matNowhere"); }, 68,
         "Material, 'matNowhere', not found in material index file"},
        // A field without a NUL is a name of all 32 bytes.
        {"fullname.lvl", [&](SceneFile* f) { f->materials = {longName}; }, 68,
         "Material, '" + longName + "', not found in material index file"},
        {"index.lvl", [](SceneFile* f) { f->world.children[1].geometry.subsets[0].indices[4] = 4; },
         86, "Subset index past the vertices of its block"},
        {"primitives.lvl",
         [](SceneFile* f) { f->world.children[0].geometry.subsets[0].primitiveCount = 3; }, 88,
         "Subset has fewer indices than its triangles need"},
        {"deep.lvl", [&](SceneFile* f) { f->world = deep; }, 92, "Quadtree deeper than 64 levels"},
    };
    // An earlier scene and its active index stay as they were.
    ASSERT_EQ(Scenes()->LoadScene(Write("good.lvl", formats::EncodeScene(SmallScene())), nullptr),
              0);
    Scene* good = Scenes()->getActiveScene();
    boxes.boxes.clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.change) {
            SceneFile file = SmallScene();
            c.change(&file);
            Write(c.name, formats::EncodeScene(file));
        }
        std::string error = "untouched";
        EXPECT_EQ(Scenes()->LoadScene(c.name, nullptr), -1);
        EXPECT_EQ(Scenes()->LoadScene(c.name, &error), -1);
        EXPECT_EQ(error, Message(c.site, c.name, c.reason));
        EXPECT_EQ(Scenes()->getSceneCount(), 1u);
        EXPECT_EQ(Scenes()->getActiveScene(), good);
        EXPECT_EQ(DefaultCamera()->getParent(), good->getRoot());
    }
    // Nothing of a failed file got as far as its records.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SceneTest, ATruncatedFileFailsAtEveryLength) {
    const SceneFile file = SmallScene();
    const std::string bytes = formats::EncodeScene(file);
    const std::size_t headerEnd = 8 + 32 * file.materials.size();
    const std::size_t treeEnd = bytes.size() - 4 - 8 * file.nodes.size();
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        std::string error;
        EXPECT_EQ(Scenes()->LoadScene(Write("cut.lvl", bytes.substr(0, length)), &error), -1);
        const int site = length < headerEnd ? 47 : length < treeEnd ? 84 : 97;
        EXPECT_EQ(error, Message(site, "cut.lvl", "Unexpected end of file"));
        EXPECT_EQ(DefaultCamera()->getParent(), nullptr);
    }
    EXPECT_EQ(Scenes()->getSceneCount(), 0u);
    EXPECT_EQ(Scenes()->LoadScene(Write("whole.lvl", bytes), nullptr), 0);
}

// The version word is checked as soon as it could be read, so a short file
// with the wrong version says so rather than that it ended early.
TEST_F(SceneTest, AShortFileReportsAWrongVersionOnceTheVersionCouldBeRead) {
    const std::string wrongVersion("\x02\x00\x00\x00\x00\x00\x00", 7);
    const std::string rightVersion("\x01\x00\x00\x00\x00\x00\x00", 7);
    const struct {
        std::string bytes;
        int site;
        const char* reason;
    } cases[] = {
        {wrongVersion.substr(0, 3), 47, "Unexpected end of file"},
        {wrongVersion.substr(0, 4), 52, "Wrong file version"},
        {wrongVersion, 52, "Wrong file version"},
        {rightVersion.substr(0, 4), 47, "Unexpected end of file"},
        {rightVersion, 47, "Unexpected end of file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        std::string error;
        EXPECT_EQ(Scenes()->LoadScene(Write("short.lvl", c.bytes), &error), -1);
        EXPECT_EQ(error, Message(c.site, "short.lvl", c.reason));
    }
}

TEST_F(SceneTest, EveryLoadMakesTheFirstSceneActive) {
    // Nothing to update or draw yet.
    EXPECT_EQ(Scenes()->getActiveScene(), nullptr);
    Scenes()->Update();
    Scenes()->Draw();

    const std::string bytes = formats::EncodeScene(SmallScene());
    EXPECT_EQ(Scenes()->LoadScene(Write("a.lvl", bytes), nullptr), 0);
    EXPECT_EQ(Scenes()->LoadScene(Write("b.lvl", bytes), nullptr), 1);
    EXPECT_EQ(Scenes()->getActiveScene(), Scenes()->getSceneById(0));
    EXPECT_TRUE(Scenes()->setActiveScene(1));
    EXPECT_EQ(Scenes()->getActiveScene(), Scenes()->getSceneById(1));
    EXPECT_FALSE(Scenes()->setActiveScene(5));
    EXPECT_EQ(Scenes()->getActiveScene(), Scenes()->getSceneById(1));
    EXPECT_EQ(Scenes()->getSceneById(2), nullptr);

    // A failed load changes nothing; a good one makes scene 0 active again.
    EXPECT_EQ(Scenes()->LoadScene(Write("cut.lvl", bytes.substr(0, bytes.size() - 1)), nullptr),
              -1);
    EXPECT_EQ(Scenes()->getActiveIndex(), 1);
    EXPECT_EQ(DefaultCamera()->getParent(), Scenes()->getSceneById(1)->getRoot());
    EXPECT_EQ(Scenes()->LoadScene(Write("c.lvl", bytes), nullptr), 2);
    EXPECT_EQ(Scenes()->getActiveIndex(), 0);
    // The camera's parent is the latest world.
    EXPECT_EQ(DefaultCamera()->getParent(), Scenes()->getSceneById(2)->getRoot());
}

// A caller's queue that draws nothing, or goes away undrawn, must not keep
// the scene's nodes: they would be refused by the frame's own queue and the
// screen would stay black.
TEST_F(SceneTest, AQueueThatDrawsNothingOrGoesAwayLeavesTheFrameItsScene) {
    Camera* camera = LoadSmallSceneAndDraw();
    ASSERT_NE(camera, nullptr);
    render::Surface* surface = camera->getSurface();
    graphic::Material* material = MaterialNamed("matBlue");
    ASSERT_NE(material, nullptr);
    const struct {
        const char* title;
        std::function<void(HashTable*)> draw;
    } cases[] = {
        {"null material", [&](HashTable* q) { Scenes()->Draw(q, nullptr, surface); }},
        {"null surface",
         [&](HashTable* q) {
             Scenes()->Draw(q, material, static_cast<render::Surface*>(nullptr));
         }},
        {"null texture target",
         [&](HashTable* q) {
             Scenes()->Draw(q, material, static_cast<graphic::RenderToTexture*>(nullptr));
         }},
        {"never drawn", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        {
            HashTable own;
            Scenes()->Update(&own, camera->getFrustum());
            if (c.draw) {
                c.draw(&own);
                EXPECT_TRUE(own.getRows().empty());
            }
        }
        engine->Draw();
        EXPECT_EQ(PixelAt(surface, 14, 24), test::kRed);
        EXPECT_EQ(PixelAt(surface, 50, 24), test::kGreen);
    }
}

TEST_F(SceneTest, DrawsTheWorldGeometryThroughItsMaterials) {
    Camera* camera = LoadSmallSceneAndDraw();
    ASSERT_NE(camera, nullptr);
    render::Surface* surface = camera->getSurface();

    // Red on the left, green on the right; the subset without a material in
    // the middle is not drawn.
    Scenes()->Update();
    Scenes()->Draw();
    EXPECT_EQ(PixelAt(surface, 14, 24), test::kRed);
    EXPECT_EQ(PixelAt(surface, 50, 24), test::kGreen);
    EXPECT_EQ(PixelAt(surface, 32, 24), test::kBlack);
    EXPECT_EQ(PixelAt(surface, 14, 2), test::kBlack);
    EXPECT_TRUE(Scenes()->getActiveScene()->getQueue()->getRows().empty());

    render::Device* device = engine->getRenderDevice();
    render::Texture* texture =
        device->CreateTexture(kWidth, kHeight, 1, render::USAGE_RENDER_TARGET,
                              render::Format::A8R8G8B8, render::Pool::Default);
    ASSERT_NE(texture, nullptr);
    render::Surface* other = texture->GetSurfaceLevel(0);
    HashTable queue;

    // Without an override material nothing is drawn.
    Scenes()->Update(&queue, camera->getFrustum());
    device->SetRenderTarget(0, other);
    device->Clear(0, nullptr, render::CLEAR_TARGET, test::kGreen, 1.0f, 0);
    device->SetRenderTarget(0, surface);
    Scenes()->Draw(&queue, nullptr, other);
    EXPECT_EQ(PixelAt(other, 14, 24), test::kGreen);
    queue.Clear();

    // The override material draws every mesh, the one without a material
    // too, into the surface; the render target is put back.
    Scenes()->Update(&queue, camera->getFrustum());
    Scenes()->Draw(&queue, MaterialNamed("matBlue"), other);
    EXPECT_EQ(PixelAt(other, 14, 24), test::kBlue);
    EXPECT_EQ(PixelAt(other, 50, 24), test::kBlue);
    EXPECT_EQ(PixelAt(other, 32, 24), test::kBlue);
    EXPECT_EQ(PixelAt(other, 32, 2), test::kBlack);
    EXPECT_TRUE(queue.getRows().empty());
    render::Surface* current = device->GetRenderTarget(0);
    EXPECT_EQ(current, surface);
    current->Release();
    other->Release();
    texture->Release();

    // Into a render-to-texture target, with the nodes' own materials.
    graphic::RenderToTexture target(engine);
    ASSERT_TRUE(InitializeScreenSized(&target));
    Scenes()->Update(&queue, camera->getFrustum());
    Scenes()->Draw(&queue, nullptr, &target);
    render::Surface* level = target.GetTexture()->GetSurfaceLevel(0);
    EXPECT_EQ(PixelAt(level, 14, 24), test::kRed);
    EXPECT_EQ(PixelAt(level, 50, 24), test::kGreen);
    EXPECT_EQ(PixelAt(level, 32, 24), test::kBlack);
    level->Release();
}

// World geometry is stored in world coordinates: a model drawn before it
// must not move it with the world matrix it published.
TEST_F(SceneTest, WorldGeometryIgnoresTheWorldMatrixAModelLeft) {
    Camera* camera = LoadSmallSceneAndDraw();
    ASSERT_NE(camera, nullptr);
    graphic::RenderToTexture target(engine);
    ASSERT_TRUE(InitializeScreenSized(&target));
    auto* world = engine->getShaderControl()->getConstants()->getGlobal<graphic::ShaderDataMatrix>(
        "g_world_matrix");
    ASSERT_NE(world, nullptr);

    HashTable queue;
    Scenes()->Update(&queue, camera->getFrustum());
    world->value = math::Translation(100.0f, 0.0f, 0.0f);  // as a model far away would leave it
    Scenes()->Draw(&queue, nullptr, &target);
    render::Surface* level = target.GetTexture()->GetSurfaceLevel(0);
    EXPECT_EQ(PixelAt(level, 14, 24), test::kRed);
    EXPECT_EQ(PixelAt(level, 50, 24), test::kGreen);
    level->Release();
}

// The whole frame: the active scene drawn into the render target and put on
// screen by a post effect that copies it.
TEST_F(SceneTest, EngineDrawShowsTheActiveSceneOnScreen) {
    Write("shaders/copy.fx", R"(uniform sampler2D g_tex0;
#sampler g_tex0 filter=point mip=none address=clamp
#vertex quad
layout(location = 0) in vec3 position;
layout(location = 3) in vec2 texcoord0;
out vec2 uv;
void main() { uv = texcoord0; gl_Position = vec4(position, 1.0); }
#fragment copy
in vec2 uv;
out vec4 color;
void main() { color = texture(g_tex0, uv); }
#technique Default
pass cull=none depth_test=off depth_write=off
)");
    Write("shaders/copy.xml", R"(<Post file="shaders/copy.fx">
  <GlobalVariables><g name="g_tex0"/></GlobalVariables>
  <Techniques><t name="Default"/></Techniques>
</Post>)");
    std::string error;
    ASSERT_EQ(engine->getSceneControl()->LoadScene(
                  Write("world.lvl", formats::EncodeScene(SmallScene())), &error),
              0)
        << error;
    engine->getPostEffectControl()->SetEffect("shaders/copy.xml", "Default");
    ASSERT_NE(engine->getPostEffectControl()->getEffect(), nullptr);

    engine->Draw();
    render::Surface* back = engine->getRenderDevice()->GetBackBuffer();
    EXPECT_EQ(PixelAt(back, 14, 24) | 0xFF000000u, test::kRed);
    EXPECT_EQ(PixelAt(back, 50, 24) | 0xFF000000u, test::kGreen);
    EXPECT_EQ(PixelAt(back, 32, 24) & 0x00FFFFFFu, 0u);
    back->Release();
}

}  // namespace
}  // namespace quor::graph

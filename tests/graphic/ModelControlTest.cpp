// Mesh-file models through the model manager: subsets as children of one
// registered root, name rules, every load failure, damaged files, and a
// model drawn where its node puts it.
#include "graphic/ModelControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "graph/Camera.h"
#include "graph/Scene.h"
#include "graph/SceneControl.h"
#include "graphic/Model.h"
#include "render/Device.h"
#include "support/SceneFixture.h"

namespace quor::graphic {
namespace {

using formats::MeshFile;

// Two quads in one vertex buffer: subsets of materials 1, 0 and 9 (not in
// the table of two).
MeshFile ThreeSubsets() {
    MeshFile file;
    file.materials = {"matRed", "matGreen"};
    formats::GeometryBlock top = test::Quad(-0.5f, 0.5f, 0.5f, -0.5f, 5, 0);
    formats::GeometryBlock bottom = test::Quad(-0.5f, -1.0f, 0.5f, -1.5f, 5, 0);
    // The top quad's four vertices come first, so the bottom quad's are 4 to 7, which are the
    // indices the second subset names; the buffer holds 8 in all.
    file.geometry.vertices = top.vertices;
    file.geometry.vertices.insert(file.geometry.vertices.end(), bottom.vertices.begin(),
                                  bottom.vertices.end());
    // Subset order matters: the first, with material 1 (matGreen), becomes the root, and the other
    // two become its children in this order. Material 9 lies past the two-entry table, so the
    // third child gets no material; it reuses vertices 0 to 2 for its one triangle.
    file.geometry.subsets = {formats::TriangleList(1, {0, 1, 2, 2, 1, 3}),
                             formats::TriangleList(0, {4, 5, 6, 6, 5, 7}),
                             formats::TriangleList(9, {0, 1, 2})};
    // The box is taken over all eight vertices, so it reaches down to the bottom quad. That is why
    // the root reports minY -1.5 though its own subset draws the top quad.
    file.box = formats::BoundsOf(file.geometry.vertices);
    return file;
}

// Rebuilds the manager's error text: the place and site number as a heading, a blank line, then
// the File and Error lines, e.g. Scene->LoadFromFile, 48, version.lvl, Wrong file version.
std::string Message(const char* where, int site, const std::string& path,
                    const std::string& reason) {
    return std::string(where) + " (Line: " + std::to_string(site) + ")\n\nFile: '" + path +
           "'\nError: " + reason;
}

class ModelControlTest : public test::SceneFilesTest {};

TEST_F(ModelControlTest, SubsetsBecomeChildrenOfOneRegisteredRoot) {
    const MeshFile file = ThreeSubsets();
    std::string error;
    DynamicModel* root = Models()->CreateDynamicModel(
        Write("jumpbox.lvl", formats::EncodeMesh(file)), "box", &error);
    ASSERT_NE(root, nullptr) << error;
    // Only the root is registered, so the count is 1 and lookup by name returns the root, not a
    // child.
    EXPECT_EQ(Models()->getNumModels(), 1u);
    EXPECT_EQ(Models()->getModel("box"), root);
    EXPECT_EQ(root->getType(), Model::MESH_FILE);
    EXPECT_EQ(root->getMaterial(), MaterialNamed("matGreen"));
    EXPECT_EQ(root->getBoundingBox().maxX, 0.5f);
    EXPECT_EQ(root->getBoundingBox().minY, -1.5f);

    ASSERT_EQ(root->getChildren().size(), 2u);
    auto* second = dynamic_cast<DynamicModel*>(root->getChildren()[0]);
    auto* third = dynamic_cast<DynamicModel*>(root->getChildren()[1]);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(second->getParent(), root);
    EXPECT_EQ(second->getMaterial(), MaterialNamed("matRed"));
    EXPECT_EQ(third->getMaterial(), nullptr);

    // One vertex buffer for all, an index buffer each.
    unsigned short vertices = 0, indices = 0, triangles = 0;
    EXPECT_EQ(third->getVertexBuffer(&vertices), root->getVertexBuffer(nullptr));
    EXPECT_EQ(vertices, 8);
    EXPECT_NE(third->getIndexBuffer(&indices, &triangles), root->getIndexBuffer(nullptr, nullptr));
    EXPECT_EQ(indices, 3);
    EXPECT_EQ(triangles, 1);
}

TEST_F(ModelControlTest, NamesMustBeNewAndNotEmpty) {
    const std::string path = Write("a.lvl", formats::EncodeMesh(ThreeSubsets()));
    const std::string other = Write("b.lvl", formats::EncodeMesh(ThreeSubsets()));
    ASSERT_NE(Models()->CreateDynamicModel(path, "box"), nullptr);
    // A second file under a name already taken is refused, so the first model stays the only one.
    EXPECT_EQ(Models()->CreateDynamicModel(other, "box"), nullptr);
    EXPECT_EQ(Models()->CreateDynamicModel("", "empty"), nullptr);
    EXPECT_EQ(Models()->CreateDynamicModel(path, ""), nullptr);
    EXPECT_EQ(Models()->getNumModels(), 1u);
    EXPECT_EQ(Models()->CreateModelFromX("box.x", "x", "matRed"), nullptr);
}

TEST_F(ModelControlTest, EachFailureHasItsSiteAndMessage) {
    const char* const mesh = "MeshObject->CreateDynamicMesh";
    const char* const scene = "Scene->LoadFromFile";
    // Each case names the file, the change made to ThreeSubsets and the expected message parts.
    // Setting index 1 of the third subset to 8 points one past the eight vertices. A primitive
    // count of 3 on the second subset needs 9 indices where it has 6.
    const struct {
        const char* name;
        std::function<void(MeshFile*)> change;
        const char* where;
        int site;
        std::string reason;
    } cases[] = {
        {"missing.lvl", nullptr, mesh, 33, "Could not open the file"},
        {"version.lvl", [](MeshFile* f) { f->version = 2; }, scene, 48, "Wrong file version"},
        {"material.lvl", [](MeshFile* f) { f->materials[1] = "matNowhere"; }, scene, 68,
         "Material, 'matNowhere', not found in material index file"},
        {"index.lvl", [](MeshFile* f) { f->geometry.subsets[2].indices[1] = 8; }, mesh, 77,
         "Subset index past the vertices of the mesh"},
        {"primitives.lvl", [](MeshFile* f) { f->geometry.subsets[1].primitiveCount = 3; }, mesh, 79,
         "Subset has fewer indices than its triangles need"},
        {"noindices.lvl",
         [](MeshFile* f) { f->geometry.subsets[1] = formats::TriangleList(0, {}); }, mesh, 83,
         "Could not create the index buffer"},
        {"nosubsets.lvl", [](MeshFile* f) { f->geometry.subsets.clear(); }, mesh, 85,
         "The file holds no subsets"},
    };
    // Each file is loaded twice, first without an error string and then with one. The second
    // message must match the table, and after both tries no model may be registered.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.change) {
            MeshFile file = ThreeSubsets();
            c.change(&file);
            Write(c.name, formats::EncodeMesh(file));
        }
        std::string error;
        EXPECT_EQ(Models()->CreateDynamicModel(c.name, "first"), nullptr);
        EXPECT_EQ(Models()->CreateDynamicModel(c.name, "second", &error), nullptr);
        EXPECT_EQ(error, Message(c.where, c.site, c.name, c.reason));
        EXPECT_EQ(Models()->getNumModels(), 0u);
    }
}

TEST_F(ModelControlTest, ATruncatedFileFailsAtEveryLength) {
    const MeshFile file = ThreeSubsets();
    const std::string bytes = formats::EncodeMesh(file);
    // The header is 8 bytes plus 32 per material name, which is 72 here with two names. Cuts
    // shorter than that fail at site 41, and longer ones fail at site 75.
    const std::size_t headerEnd = 8 + 32 * file.materials.size();
    // Every length short of the whole file is tried, including 0, and each must fail with the same
    // reason.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        std::string error;
        EXPECT_EQ(
            Models()->CreateDynamicModel(Write("cut.lvl", bytes.substr(0, length)), "box", &error),
            nullptr);
        EXPECT_EQ(error, Message("MeshObject->CreateDynamicMesh", length < headerEnd ? 41 : 75,
                                 "cut.lvl", "Unexpected end of file"));
    }
    EXPECT_EQ(Models()->getNumModels(), 0u);
    // The uncut bytes load, so the failures above come from the cut alone and not from the mesh.
    EXPECT_NE(Models()->CreateDynamicModel(Write("whole.lvl", bytes), "box"), nullptr);
}

TEST_F(ModelControlTest, AModelUnderTheWorldDrawsWhereItsNodePutsIt) {
    formats::SceneFile world;
    // An empty scene is loaded first so that there is an active scene whose root can take the
    // model; 0 is the result expected from that load.
    ASSERT_EQ(Scenes()->LoadScene(Write("empty.lvl", formats::EncodeScene(world)), nullptr), 0);
    DynamicModel* root =
        Models()->CreateDynamicModel(Write("box.lvl", formats::EncodeMesh(ThreeSubsets())), "box");
    ASSERT_NE(root, nullptr);
    graph::ISceneNode* scene = Scenes()->getActiveScene()->getRoot();
    scene->AddChild(root);
    root->setPos(-1.5f, 0, 0);

    engine->Draw();  // makes the default camera current
    Scenes()->Update();
    Scenes()->Draw();
    render::Surface* surface = engine->getCurrentCamera()->getSurface();
    // The root's green quad and its child's red quad below it both moved
    // left; the middle of the view is empty.
    EXPECT_EQ(PixelAt(surface, 14, 24), test::kGreen);
    EXPECT_EQ(PixelAt(surface, 14, 38), test::kRed);
    EXPECT_EQ(PixelAt(surface, 32, 24), test::kBlack);

    // Released before the scenes, as the engine does: the model leaves the
    // world first, so the world's release never meets it.
    Models()->Release();
    // The root no longer appears among the world root's children, so releasing the models took it
    // out of the world.
    EXPECT_EQ(std::count(scene->getChildren().begin(), scene->getChildren().end(), root), 0);
    EXPECT_EQ(Models()->getNumModels(), 0u);
}

TEST_F(ModelControlTest, BoundingBoxOfXVerticesStaysInsideTheBuffer) {
    // Three 32-byte vertices; asking for ten reads the three.
    const float positions[3][3] = {{1, -2, 3}, {-4, 5, 0}, {2, 2, -6}};
    std::vector<std::uint8_t> bytes(3 * 32, 0);
    for (int i = 0; i < 3; ++i) {
        std::memcpy(bytes.data() + i * 32, positions[i], sizeof positions[i]);
    }
    render::VertexBuffer* buffer = engine->getRenderDevice()->CreateVertexBuffer(96);
    void* data = nullptr;
    ASSERT_TRUE(buffer->Lock(0, 0, &data));
    std::memcpy(data, bytes.data(), bytes.size());
    buffer->Unlock();
    BoundingBox box;
    Models()->CalculateBBoxFromVB(buffer, 10, &box);
    buffer->Release();
    // The expected box is exactly the extremes of the three written positions: x from -4 to 2, y
    // from -2 to 5, and z from -6 to 3.
    EXPECT_EQ(box.maxX, 2);
    EXPECT_EQ(box.maxY, 5);
    EXPECT_EQ(box.maxZ, 3);
    EXPECT_EQ(box.minX, -4);
    EXPECT_EQ(box.minY, -2);
    EXPECT_EQ(box.minZ, -6);
}

}  // namespace
}  // namespace quor::graphic

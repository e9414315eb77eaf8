/*
 * Checks how the material manager reads an XML index and its .mtl files and how a material
 * publishes to shader globals. The fixture moves the working directory into a temporary folder and
 * writes a one-pixel PNG and wall.mtl there, so relative paths in the index resolve inside it.
 * Catalogue writes index.xml and then builds a new MaterialControl, so any .mtl file it names must
 * be written before the call. Name lookups load on demand and ignore case, and a failed load
 * reports its reason through LoadMaterial. The last test checks that models, unlike plain nodes,
 * take their parent's full transform.
 */
#include "graphic/Material.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "graph/HashTable.h"
#include "graphic/MaterialControl.h"
#include "graphic/Model.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "render/Image.h"
#include "support/EngineFixture.h"
#include "support/MathMatchers.h"
#include "support/TempDir.h"
#include "support/WorkingDirectory.h"

namespace quor::graphic {
namespace {

// Stage lines: eight headers, the first two with state lines.
const char* const kMaterialFile =
    "0.5 0.25\n"
    "0 2 textures/wall.png\n"
    "D3DTSS_COLOROP D3DTOP_MODULATE\n"
    "D3DTSS_COLORARG1 D3DTA_TEXTURE\n"
    "2 1 nothing\n"
    "D3DTSS_NOT_A_STATE D3DTOP_SELECTARG2\n"
    "-1 0 none\n"
    "0 0 textures/missing.png\n"
    "7 0 odd\n"
    "-1 0 none\n"
    "-1 0 none\n"
    "-1 0 none\n"
    "-1 unused shaders/none.xml\n"
    "0.1 0.2 0.3 0.4\n"
    "0.5 0.6 0.7 0.8\n";

class MaterialTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        // Kept in a unique_ptr so that TearDown can restore the previous directory before the
        // engine's own teardown.
        folder = std::make_unique<test::ScopedWorkingDirectory>(dir.path());
        std::filesystem::create_directories("materials");
        std::filesystem::create_directories("textures");
        const std::uint32_t red = 0xFFFF0000;
        // One pixel, with a row pitch of 4 bytes.
        render::WritePng("textures/wall.png", 1, 1, reinterpret_cast<const std::uint8_t*>(&red), 4,
                         nullptr);
        dir.write("materials/wall.mtl", kMaterialFile);
    }
    void TearDown() override {
        // The manager goes first, while the engine and the folder still exist; then the directory
        // is restored; then the engine is torn down.
        materials.reset();
        folder.reset();
        test::EngineTest::TearDown();
    }
    // A manager reading the catalogue written in the test folder.
    MaterialControl* Catalogue(const std::string& entries) {
        dir.write("materials/index.xml", "<Index><Materials>" + entries + "</Materials></Index>");
        // Replaces any earlier manager, so each call starts from the index that was just written.
        materials = std::make_unique<MaterialControl>(engine);
        return materials.get();
    }

    test::TempDir dir;
    std::unique_ptr<test::ScopedWorkingDirectory> folder;
    std::unique_ptr<MaterialControl> materials;
};

TEST_F(MaterialTest, NamesIgnoreCaseAndTheFirstEntryWins) {
    dir.write("materials/other.mtl", kMaterialFile);
    MaterialControl* control = Catalogue(
        R"(<m name="matWall" file="materials/wall.mtl"/><!-- between entries: fine -->
           <m name="MATWALL" file="materials/other.mtl"/>)");
    Material* material = control->getMaterial("matWall");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(control->getMaterial("MATWALL"), material);
    EXPECT_EQ(control->getMaterial("mAtWaLl"), material);
    // Only the loaded material is counted, not each index entry.
    EXPECT_EQ(control->getMaterialCount(), 1u);
    // The catalogue path comes back upper-cased.
    EXPECT_EQ(control->getCataloguePath("MATWALL"), "MATERIALS/WALL.MTL");
    EXPECT_EQ(control->getMaterial(0u), material);
    EXPECT_EQ(control->getMaterial(1u), nullptr);

    control->UnloadMaterials();
    // After unloading, a name lookup loads the material again and it takes index 0 once more.
    Material* again = control->getMaterial("matwall");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(control->getMaterial(0u), again);
}

TEST_F(MaterialTest, ACommentFirstHidesTheWholeCatalogue) {
    MaterialControl* control =
        Catalogue(R"(<!-- first --><m name="matWall" file="materials/wall.mtl"/>)");
    EXPECT_EQ(control->getMaterial("matWall"), nullptr);
    std::string error;
    EXPECT_FALSE(control->LoadMaterial("matWall", &error));
    // A comment placed before the first entry makes the whole index unreadable, not just that
    // entry.
    EXPECT_EQ(error, "Material index not found");
}

TEST_F(MaterialTest, FileLinesFillStagesStatesColoursAndOcclusion) {
    MaterialControl* control = Catalogue(R"(<m name="matWall" file="materials/wall.mtl"/>)");
    Material* material = control->getMaterial("matWall");
    ASSERT_NE(material, nullptr);
    // The first line of the file holds the two occlusion values, direct then reverb.
    EXPECT_FLOAT_EQ(material->getDirectOcclusion(), 0.5f);
    EXPECT_FLOAT_EQ(material->getReverbOcclusion(), 0.25f);

    const MaterialStage* stage0 = material->getStage(0);
    EXPECT_EQ(stage0->type, MaterialStage::TEXTURE);
    ASSERT_NE(stage0->texture, nullptr);
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(stage0->states, (Pairs{{1, 4}, {2, 2}}));
    // The line after the state lines is the next header; unknown words are 0.
    EXPECT_EQ(material->getStage(1)->type, MaterialStage::MARKED);
    EXPECT_EQ(material->getStage(1)->states, (Pairs{{0, 3}}));
    EXPECT_EQ(material->getStage(2)->type, MaterialStage::UNUSED);
    // A stage keeps its texture type when its file cannot be loaded, and its texture is null.
    EXPECT_EQ(material->getStage(3)->type, MaterialStage::TEXTURE);  // a missing texture
    EXPECT_EQ(material->getStage(3)->texture, nullptr);
    EXPECT_EQ(material->getStage(4)->type, MaterialStage::UNUSED);  // type 7
    EXPECT_EQ(material->getStage(0)->frame, 0u);  // a video starts on its first frame
    // The shader line begins with -1, so no shader is loaded and its path is not used.
    EXPECT_EQ(material->getShader(), nullptr);    // flag -1
    EXPECT_EQ(material->getAmbient(), math::Vector4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(material->getDiffuse(), math::Vector4(0.5f, 0.6f, 0.7f, 0.8f));
}

TEST_F(MaterialTest, MissingFilesAndOverlongWordsFailSafely) {
    const std::string longWord(200, 'x');
    std::string file = kMaterialFile;
    // Replaces the 20-character path of stage 3 with a 200-character word.
    file.replace(file.find("textures/missing.png"), 20, longWord);
    dir.write("materials/long.mtl", file);
    MaterialControl* control = Catalogue(R"(<m name="matGone" file="materials/gone.mtl"/>
                                            <m name="matLong" file="materials/long.mtl"/>)");
    std::string error;
    EXPECT_FALSE(control->LoadMaterial("matGone", &error));
    // The reported path is upper-cased, and the failed load adds nothing to the count.
    EXPECT_EQ(error, "Material file: 'MATERIALS/GONE.MTL' not found");
    EXPECT_EQ(control->getMaterialCount(), 0u);
    // A 200-character word is cut to 63 and the line read on as usual.
    Material* material = control->getMaterial("matLong");
    ASSERT_NE(material, nullptr);
    // The colour lines are still read correctly, which shows that the cut word did not shift the
    // reading of later lines.
    EXPECT_EQ(material->getDiffuse(), math::Vector4(0.5f, 0.6f, 0.7f, 0.8f));
}

TEST_F(MaterialTest, DrawPublishesTexturesAndColours) {
    MaterialControl* control = Catalogue(R"(<m name="matWall" file="materials/wall.mtl"/>)");
    Material* material = control->getMaterial("matWall");
    ASSERT_NE(material, nullptr);
    ShaderConstants* constants = engine->getShaderControl()->getConstants();
    auto* tex1 = constants->getGlobal<ShaderDataTexture>("g_tex1");
    auto* sentinel = reinterpret_cast<render::Texture*>(0x1234);
    // The sentinel is only compared, never dereferenced.
    tex1->value = sentinel;  // a marked stage leaves its slot alone
    material->Draw(nullptr, nullptr, 0, 0, 0, 72);
    EXPECT_EQ(constants->getGlobal<ShaderDataTexture>("g_tex0")->value,
              material->getStage(0)->texture);
    EXPECT_EQ(tex1->value, sentinel);
    // Stage 3's missing texture is published as null.
    EXPECT_EQ(constants->getGlobal<ShaderDataTexture>("g_tex3")->value, nullptr);
    EXPECT_EQ(constants->getGlobal<ShaderDataVector>("g_diffuse_mtrl")->value,
              math::Vector4(0.5f, 0.6f, 0.7f, 0.8f));
    EXPECT_EQ(constants->getGlobal<ShaderDataVector>("g_ambient_mtrl")->value,
              math::Vector4(0.1f, 0.2f, 0.3f, 0.4f));
    // Resets the global so that the sentinel does not remain in the engine's shared constants.
    tex1->value = nullptr;
}

TEST_F(MaterialTest, ModelsTakeTheWholeParentTransformAndPublishTheirWorld) {
    constexpr float kHalfPi = 1.57079632679f;
    graph::ISceneNode parent("parent");
    parent.setPos(10, 0, 0);
    parent.RotateY(kHalfPi);
    BoundingBox box{1, 2, 3, -1, -2, -3};
    // Allocated on the heap, because parent owns it and frees it at the end.
    auto* model = new DynamicModel(engine, nullptr, 0, nullptr, 0, 0, nullptr, &box);
    graph::ISceneNode plain("plain");
    plain.setAutoDelete(false);
    parent.AddChild(model);
    parent.AddChild(&plain);
    model->setPos(0, 0, 5);
    plain.setPos(0, 0, 5);
    graph::HashTable queue;
    parent.Update(&queue, nullptr, nullptr, graph::SCENE_UPDATE_FULL);
    // Both land at (5, 0, 0); only the model turns with its parent.
    EXPECT_TRUE(test::Near(*model->getPos(), {5, 0, 0}));
    EXPECT_TRUE(test::Near(*plain.getPos(), {5, 0, 0}));
    // The model's x axis turns onto z with the parent's quarter turn, while the plain node keeps
    // the identity orientation.
    EXPECT_TRUE(test::Near(math::TransformNormal({1, 0, 0}, *model->getMatrix()), {0, 0, 1}));
    EXPECT_TRUE(test::Near(math::TransformNormal({1, 0, 0}, *plain.getMatrix()), {1, 0, 0}));
    // The box passed at construction is kept as it is, with maxZ equal to 3.
    EXPECT_EQ(model->getBoundingBox().maxZ, 3.0f);
    EXPECT_EQ(model->getType(), Model::MESH_FILE);

    queue.Draw(nullptr);  // the model draws: its world matrix is published
    auto* world =
        engine->getShaderControl()->getConstants()->getGlobal<ShaderDataMatrix>("g_world_matrix");
    // The matrix that was published is exactly the model's composed matrix.
    EXPECT_EQ(world->value, *model->getMatrix());
    parent.Release();  // frees the model, detaches the plain node
}

}  // namespace
}  // namespace quor::graphic

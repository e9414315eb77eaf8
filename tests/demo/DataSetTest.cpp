// The demo's data set as the build leaves it: every file loads through the
// engine's own loaders, with the engine running inside the data tree as the
// demo does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/EngineDevice.h"
#include "formats/GeometryFiles.h"
#include "graph/Camera.h"
#include "graph/Scene.h"
#include "graph/SceneControl.h"
#include "graphic/Geometry.h"
#include "graphic/Light.h"
#include "graphic/Material.h"
#include "graphic/MaterialControl.h"
#include "graphic/Model.h"
#include "graphic/ModelControl.h"
#include "graphic/PostEffectControl.h"
#include "graphic/Shader.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "graphic/TextureControl.h"
#include "math/Matrix.h"
#include "platform/Window.h"
#include "render/Buffer.h"
#include "render/Device.h"
#include "render/Texture.h"
#include "support/EngineFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/Pictures.h"
#include "support/TempDir.h"
#include "support/WorkingDirectory.h"

namespace quor {
namespace {

// An engine of Width x Height started with `folder` (the data tree unless a
// fixture says otherwise) as its working directory; any message box it shows
// is recorded, so a broken file fails the test instead of a dialogue.
template <int Width, int Height>
class EngineInFolder : public ::testing::Test {
protected:
    // The template sizes again as constants, so tests can use them in arithmetic and as texture
    // sizes.
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;

    // The working directory changes before the engine starts, so every relative path the engine
    // opens resolves inside `path`; StartEngine fills `window` and `engine`.
    void StartIn(const std::string& path) {
        folder = std::make_unique<test::ScopedWorkingDirectory>(path);
        test::StartEngine("demo data", kWidth, kHeight, &window, &engine);
    }
    // QUOR_DATA_DIR is a build-time macro holding the data tree's path; fixtures that need another
    // folder override SetUp and call StartIn themselves.
    void SetUp() override { StartIn(QUOR_DATA_DIR); }
    // The engine stops while still inside the folder; the previous working directory comes back
    // only after that.
    void TearDown() override {
        test::StopEngine(&window, &engine);
        folder.reset();
    }
    // One line per recorded box as "[caption] text", for appending to failure messages; empty when
    // no box was shown.
    std::string Boxes() const {
        std::string text;
        for (const auto& box : boxes.boxes) {
            text += "[" + box.caption + "] " + box.text + "\n";
        }
        return text;
    }

    // A member, so it exists before SetUp starts the engine and records boxes shown during
    // start-up as well.
    test::MessageBoxRecorder boxes;
    std::unique_ptr<test::ScopedWorkingDirectory> folder;
    std::unique_ptr<platform::Window> window;
    // Filled in by StartEngine; null until SetUp has run.
    EngineDevice* engine = nullptr;
};

// The hand-written files, loaded inside the data tree.
using DemoDataTest = EngineInFolder<64, 48>;

// The hand-written files: materials, shader descriptions and effects.

// Every material the demo's scenes and mesh files name, with the shader
// description it draws through.
const struct {
    // The name passed to LoadMaterial and getMaterial.
    const char* name;
    // Path of the shader description the material must end up using.
    const char* shader;
} kMaterials[] = {
    {"mat2006", "shaders/orvid_scene1.xml"},
    {"matQuor", "shaders/orvid_scene1.xml"},
    {"matValdrun", "shaders/orvid_scene1.xml"},
    {"matSnowflake", "shaders/orvid_scene1.xml"},
    {"matBanana", "shaders/orvid_scene1.xml"},
    {"matLoef", "shaders/orvid_sepiabasic.xml"},
    {"matHill", "shaders/orvid_sepiabasic.xml"},
    {"matSkyline", "shaders/skyline.xml"},
    {"matHouse", "shaders/orvid_sepiahouse.xml"},
    {"matCityBox", "shaders/citybox.xml"},
    {"matTunnel", "shaders/tunnel.xml"},
    {"matWhiteBox", "shaders/whitebox.xml"},
    {"matWhiteBox1", "shaders/whitebox.xml"},
    {"matWhiteBox2", "shaders/whitebox.xml"},
    {"matWhiteBox3", "shaders/whitebox.xml"},
    {"matWhiteBox4", "shaders/whitebox.xml"},
    {"matWhiteBox5", "shaders/whitebox.xml"},
    {"matWhiteBox6", "shaders/whitebox.xml"},
    {"matWhiteBox7", "shaders/whitebox.xml"},
    {"PLIXFLOOR", "shaders/floor.xml"},
    {"ENGINE_SHADOWMAP", "shaders/shadowmap.xml"},
    {"matJumpBox", "shaders/beatbox.xml"},
    {"matMirrorBall", "shaders/mirrorball.xml"},
    {"matOutSky", "shaders/sky.xml"},
    {"matKula", "shaders/kula.xml"},
};

// For each material, loading by name must succeed and the material must hold the same Shader
// object that the shader control returns for its description path.
TEST_F(DemoDataTest, EveryMaterialLoadsWithItsShader) {
    graphic::MaterialControl* materials = engine->getMaterialControl();
    graphic::ShaderControl* shaders = engine->getShaderControl();
    for (const auto& entry : kMaterials) {
        SCOPED_TRACE(entry.name);
        std::string error;
        // LoadMaterial writes its reason into `error` on failure, which goes into the message.
        ASSERT_TRUE(materials->LoadMaterial(entry.name, &error)) << entry.name << ": " << error;
        graphic::Material* material = materials->getMaterial(entry.name);
        ASSERT_NE(material, nullptr) << entry.name;
        graphic::Shader* shader = shaders->getShader(entry.shader);
        ASSERT_NE(shader, nullptr) << entry.shader << " (of " << entry.name << ")\n" << Boxes();
        // Pointer equality: the material must share the control's instance for that file, not hold
        // a separate copy.
        EXPECT_EQ(material->getShader(), shader) << entry.name;
        // Checked after each entry, so the first material that raises a box is the one named.
        ASSERT_TRUE(boxes.boxes.empty()) << entry.name << "\n" << Boxes();
    }
}

// Every shader description, the techniques drawn with it and the constants
// the demo writes into it: each constant is the shader's own and reaches a
// parameter the effect really uses.
const struct {
    // Description file path, also the key getShader takes.
    const char* file;
    // Technique names that must appear in the description and have an effect handle.
    std::vector<std::string> techniques;
    // Constants the demo writes, each checked both as registered for this shader and as a
    // parameter the effect uses.
    std::vector<std::string> constants;
} kShaders[] = {
    {"shaders/post.xml", {"Default"}, {"g_power"}},
    {"shaders/sepia_post.xml", {"Default"}, {"g_power", "g_pan"}},
    {"shaders/city_post.xml", {"Default"}, {"g_power"}},
    {"shaders/orvid_scene1.xml", {"normal"}, {"g_sinf", "g_pow"}},
    {"shaders/orvid_sepiahouse.xml", {"normal"}, {"g_sinf"}},
    {"shaders/orvid_sepiabasic.xml", {"normal"}, {}},
    {"shaders/skyline.xml", {"normal"}, {}},
    {"shaders/tunnel.xml", {"normal"}, {"g_blend"}},
    {"shaders/floor.xml", {"normal"}, {"g_EyePosW", "g_LightPosW", "g_LightDirW"}},
    {"shaders/shadowmap.xml", {"normal"}, {}},
    {"shaders/citybox.xml", {"normal"}, {}},
    {"shaders/whitebox.xml", {"normal"}, {}},
    {"shaders/beatbox.xml", {"normal"}, {}},
    {"shaders/mirrorball.xml", {"normal"}, {}},
    {"shaders/sky.xml", {"normal"}, {}},
    {"shaders/kula.xml", {"normal"}, {}},
};

// Besides loading each description, this checks that names in the description match what the
// compiled effect exposes: techniques by handle, constants by parameter.
TEST_F(DemoDataTest, EveryShaderDescriptionLoadsWithItsTechniquesAndConstants) {
    graphic::ShaderControl* shaders = engine->getShaderControl();
    for (const auto& entry : kShaders) {
        SCOPED_TRACE(entry.file);
        graphic::Shader* shader = shaders->getShader(entry.file);
        ASSERT_NE(shader, nullptr) << entry.file << "\n" << Boxes();
        ASSERT_TRUE(boxes.boxes.empty()) << entry.file << "\n" << Boxes();
        for (const std::string& name : entry.techniques) {
            bool found = false;
            // The search goes on after a match, so every technique with that name must have a
            // handle.
            for (const graphic::ShaderTechnique* technique : shader->getTechniques()) {
                if (technique->getName() == name) {
                    found = true;
                    EXPECT_NE(technique->getHandle(), render::kNoHandle)
                        << entry.file << ": the effect has no technique " << name;
                }
            }
            EXPECT_TRUE(found) << entry.file << ": no technique " << name;
        }
        // getConstant looks in the shared constant store, getVariable in the shader's
        // declarations; a declared variable whose parameter is kNoHandle is one the effect never
        // reads.
        for (const std::string& name : entry.constants) {
            EXPECT_NE(shaders->getConstants()->getConstant(shader, name), nullptr)
                << entry.file << ": no constant " << name;
            const graphic::ShaderVariable* variable = shader->getVariable(name);
            ASSERT_NE(variable, nullptr) << entry.file << ": " << name << " is not declared";
            EXPECT_NE(variable->parameter, render::kNoHandle)
                << entry.file << ": the effect does not use " << name;
        }
    }
    // The floor's shadows come from the engine's globals.
    graphic::Shader* floor = shaders->getShader("shaders/floor.xml");
    // These two are the floor's shadow inputs, supplied by the engine rather than by the demo.
    for (const char* global : {"g_shadowtex", "g_light_view_projection_matrix"}) {
        const graphic::ShaderVariable* variable = floor->getVariable(global);
        ASSERT_NE(variable, nullptr) << global;
        // A null owner asks for the global; the floor's variable must point at that same object,
        // not at a constant of its own.
        EXPECT_EQ(variable->constant, shaders->getConstants()->getConstant(nullptr, global))
            << global;
        EXPECT_NE(variable->parameter, render::kNoHandle) << global;
    }
}

// The test picture: four upright bars, red, green, blue and mid grey.
constexpr std::uint32_t kBars[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080};

// Channel values 0 to 255, summed by several checks as a brightness.
struct Rgb {
    int r, g, b;
};

// Takes bits 16–23 as red, 8–15 as green and 0–7 as blue; the top byte is ignored.
Rgb ColorOf(std::uint32_t pixel) {
    return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
}

// How a post effect shows each bar at g_power 0 (with its other constants
// set as given), checked at the bar's middle.
const struct {
    // Scope label for the run and part of the saved picture names.
    const char* name;
    const char* file;
    // Constants of the effect set before each draw, besides g_power.
    std::vector<std::pair<std::string, float>> settings;
    // Judges the colour at a bar's centre at power 0; `bar` runs 0 to 3 in kBars order.
    bool (*looksRight)(int bar, Rgb color);
    // Description of the wanted result, printed when looksRight fails.
    const char* expected;
} kPostEffects[] = {
    {"post",
     "shaders/post.xml",
     {},
     [](int bar, Rgb c) {
         // Each channel may differ from the source bar by up to 24.
         const Rgb want = ColorOf(kBars[bar]);
         return std::abs(c.r - want.r) <= 24 && std::abs(c.g - want.g) <= 24 &&
                std::abs(c.b - want.b) <= 24;
     },
     "the picture as it is"},
    {"sepia-before-pan",
     "shaders/sepia_post.xml",
     {{"g_pan", 0.0f}},
     [](int bar, Rgb c) {
         // With g_pan at 0 the tolerance is 4 per channel, much tighter than for the plain post
         // effect.
         const Rgb want = ColorOf(kBars[bar]);
         return std::abs(c.r - want.r) <= 4 && std::abs(c.g - want.g) <= 4 &&
                std::abs(c.b - want.b) <= 4;
     },
     "the picture as it is, before the sepia pans in"},
    {"sepia-panned",
     "shaders/sepia_post.xml",
     {{"g_pan", 1.0f}},
     [](int, Rgb c) { return c.r >= c.g && c.g >= c.b && c.r - c.b >= 12 && c.r >= 20; },
     "brown tones: red above green above blue"},
    {"city",
     "shaders/city_post.xml",
     {},
     [](int bar, Rgb c) {
         // The bar's own colour still leads.
         const int channel[] = {c.r, c.g, c.b};
         // The grey bar has no leading channel, so it only has to stay visibly lit in all three.
         if (bar == 3) {
             return c.r > 40 && c.g > 40 && c.b > 40;
         }
         // Every other channel must be at least 60 below the bar's own: for the green bar, {30,
         // 150, 40} passes, while red at 95 fails since 95 + 60 > 150.
         for (int other = 0; other < 3; ++other) {
             if (other != bar && channel[other] + 60 > channel[bar]) {
                 return false;
             }
         }
         return true;
     },
     "each bar keeps its colour, graded"},
};

// A four-bar picture goes through each post effect at powers 0, 0.5 and 1, and the three frames
// are checked for the effect's look, darkening and full black.
TEST_F(DemoDataTest, PostEffectsShowThePictureAtPowerZeroAndFadeToBlackAtOne) {
    render::Device* device = engine->getRenderDevice();
    render::Texture* picture =
        device->CreateTexture(kWidth, kHeight, 1, 0, render::Format::A8R8G8B8);
    ASSERT_NE(picture, nullptr);
    render::LockedRect locked;
    ASSERT_TRUE(picture->LockRect(0, &locked));
    // Rows are addressed through `pitch`, which may exceed width × 4.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Bar index x × 4 / kWidth: at a width of 64, columns 0–15 get bar 0, 16–31 bar 1,
            // 32–47 bar 2 and 48–63 bar 3.
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4,
                        &kBars[x * 4 / kWidth], 4);
        }
    }
    // Unlocked before any draw samples the texture.
    picture->UnlockRect(0);

    graphic::PostEffectControl* post = engine->getPostEffectControl();
    graphic::ShaderConstants* constants = engine->getShaderControl()->getConstants();
    // Draws `source` through the current effect, copies the back buffer, saves a picture and
    // releases the surface before returning a sampler over the copy.
    const auto draw = [&](const std::string& picture_name, render::Texture* source) {
        post->Draw(source);
        render::Surface* back = device->GetBackBuffer();
        std::vector<std::uint8_t> pixels;
        std::uint32_t pitch = 0;
        EXPECT_TRUE(device->ReadSurface(back, &pixels, &pitch));
        test::SavePicture(device, back, picture_name);
        back->Release();
        // The sampler owns its copy of the pixels, so samplers from earlier draws stay valid after
        // later draws overwrite the back buffer.
        return [pixels, pitch](int x, int y) {
            std::uint32_t value = 0;
            std::memcpy(&value, pixels.data() + y * pitch + x * 4, 4);
            return ColorOf(value);
        };
    };

    for (const auto& effect : kPostEffects) {
        SCOPED_TRACE(effect.name);
        // "Default" is the one technique listed for every post description in kShaders.
        post->SetEffect(effect.file, "Default");
        ASSERT_NE(post->getEffect(), nullptr) << effect.file << "\n" << Boxes();
        // Other constants go in first; the cast treats each as a float constant.
        for (const auto& [name, value] : effect.settings) {
            auto* constant = static_cast<graphic::ShaderDataFloat*>(
                constants->getConstant(post->getEffect(), name));
            ASSERT_NE(constant, nullptr) << name;
            constant->value = value;
        }
        // Looked up per effect, since each post description has its own g_power.
        auto* power = static_cast<graphic::ShaderDataFloat*>(
            constants->getConstant(post->getEffect(), "g_power"));
        ASSERT_NE(power, nullptr);

        // Three draws in a row at powers 0, 0.5 and 1, each kept as its own sampler for the checks
        // below.
        power->value = 0.0f;
        const auto shown = draw(std::string("demo-post-") + effect.name + "-power-0", picture);
        power->value = 0.5f;
        const auto halfway = draw(std::string("demo-post-") + effect.name + "-power-0.5", picture);
        power->value = 1.0f;
        const auto faded = draw(std::string("demo-post-") + effect.name + "-power-1", picture);
        for (int bar = 0; bar < 4; ++bar) {
            SCOPED_TRACE("bar " + std::to_string(bar));
            // The centre column of a bar: with a width of 64, bar 2 gives 32 + 8 = 40, inside its
            // columns 32–47.
            const int x = bar * kWidth / 4 + kWidth / 8;
            const Rgb at0 = shown(x, kHeight / 2);
            EXPECT_TRUE(effect.looksRight(bar, at0))
                << "want " << effect.expected << ", got " << at0.r << " " << at0.g << " " << at0.b;
            // Halfway the picture is darker, not yet black.
            const Rgb half = halfway(x, kHeight / 2);
            // Darker is judged by the channel sum; halfway must lie strictly between the power-0
            // frame and black.
            EXPECT_LT(half.r + half.g + half.b, at0.r + at0.g + at0.b);
            EXPECT_GT(half.r + half.g + half.b, 0);
        }
        // At 1 the whole screen is black: the peak of the demo's transition.
        for (int y = 0; y < kHeight; y += 5) {
            // Every fifth pixel both ways: at 64 × 48 that is 13 columns by 10 rows, 130 points,
            // all of which must be pure black.
            for (int x = 0; x < kWidth; x += 5) {
                const Rgb c = faded(x, y);
                ASSERT_EQ(c.r + c.g + c.b, 0) << "at " << x << ", " << y;
            }
        }
        // This effect's power goes back to 0 before the next effect is set.
        power->value = 0.0f;
    }
    EXPECT_TRUE(boxes.boxes.empty()) << Boxes();
    // Released only after every effect has drawn from it.
    picture->Release();
}

// A ball of radius 1.5 around the origin, in the engine's vertex.
void Ball(std::vector<formats::Vertex>* vertices, std::vector<std::uint16_t>* indices) {
    // 21 rings of 33 vertices give 693 vertices and 32 × 20 × 6 = 3840 indices, both within
    // uint16.
    const int slices = 32, stacks = 20;
    for (int j = 0; j <= stacks; ++j) {
        // Theta runs from 0 at the top pole (y = cos 0 = 1) to π at the bottom.
        const float theta = 3.14159265f * float(j) / float(stacks);
        for (int i = 0; i <= slices; ++i) {
            // The column i = slices repeats the i = 0 column, giving the seam its own vertices so
            // quads never wrap round.
            const float phi = 6.2831853f * float(i) / float(slices);
            formats::Vertex v;
            // The normal is a unit vector, so the position at 1.5 × normal lies on the radius-1.5
            // sphere.
            v.normal[0] = std::sin(theta) * std::cos(phi);
            v.normal[1] = std::cos(theta);
            v.normal[2] = std::sin(theta) * std::sin(phi);
            for (int k = 0; k < 3; ++k) {
                v.position[k] = 1.5f * v.normal[k];
            }
            vertices->push_back(v);
        }
    }
    for (int j = 0; j < stacks; ++j) {
        for (int i = 0; i < slices; ++i) {
            // `a` is vertex (ring j, column i) and `b` the same column one ring lower; for j = 0,
            // i = 0 the triangles are (0, 1, 33) and (33, 1, 34), and this winding decides which
            // faces survive culling.
            const auto a = std::uint16_t(j * (slices + 1) + i);
            const auto b = std::uint16_t(a + slices + 1);
            indices->insert(indices->end(), {a, std::uint16_t(a + 1), b, b, std::uint16_t(a + 1),
                                             std::uint16_t(b + 1)});
        }
    }
}

// The scene materials on a ball in front of the camera, with the constants
// their scenes write (the shadow map draws only into its own target).
const struct {
    // Scope label and part of the saved picture name.
    const char* picture;
    const char* material;
    // Float constants of the material's shader set before the draw.
    std::vector<std::pair<std::string, float>> settings;
    // Exactly four values or none; any other size leaves the material's ambient as it is.
    std::vector<float> ambient;  // the colour a scene sets before drawing, if any
} kSceneMaterials[] = {
    {"2006", "mat2006", {{"g_sinf", 0.0f}}, {}},
    {"quor-morphing", "matQuor", {{"g_sinf", 1.5f}, {"g_pow", 1.4f}}, {}},
    {"leaf", "matLoef", {}, {}},
    {"hill", "matHill", {}, {}},
    {"skyline", "matSkyline", {}, {}},
    {"house", "matHouse", {{"g_sinf", 3.0f}}, {}},
    {"citybox", "matCityBox", {}, {}},
    {"tunnel", "matTunnel", {{"g_blend", 0.0f}}, {}},
    {"tunnel-white", "matTunnel", {{"g_blend", 1.0f}}, {}},
    {"whitebox", "matWhiteBox3", {}, {}},
    {"floor", "PLIXFLOOR", {}, {}},
    {"jumpbox", "matJumpBox", {}, {}},
    {"mirrorball", "matMirrorBall", {}, {}},
    {"sky", "matOutSky", {}, {}},
    {"kula-silent", "matKula", {}, {1.0f, 0.4f, 0.95f, 0.0f}},
    {"kula-on-a-beat", "matKula", {}, {1.0f, 0.4f, 0.95f, 2.0f}},
};

// Each scene material draws the same ball into the engine's render-target texture, which must show
// a lit centre and a clear corner.
TEST_F(DemoDataTest, SceneMaterialsShadeABall) {
    render::Device* device = engine->getRenderDevice();
    std::vector<formats::Vertex> vertices;
    std::vector<std::uint16_t> indices;
    Ball(&vertices, &indices);
    // 693 vertices of sizeof(formats::Vertex) bytes, and 3840 two-byte indices, 7680 bytes.
    const auto vertexBytes = std::uint32_t(vertices.size() * sizeof(formats::Vertex));
    const auto indexBytes = std::uint32_t(indices.size() * 2);
    render::VertexBuffer* vertexBuffer = device->CreateVertexBuffer(vertexBytes);
    render::IndexBuffer* indexBuffer = device->CreateIndexBuffer(indexBytes);
    ASSERT_NE(vertexBuffer, nullptr);
    ASSERT_NE(indexBuffer, nullptr);
    void* data = nullptr;
    // Each buffer is locked over its whole size, filled and unlocked before any draw uses it.
    ASSERT_TRUE(vertexBuffer->Lock(0, vertexBytes, &data));
    std::memcpy(data, vertices.data(), vertexBytes);
    vertexBuffer->Unlock();
    ASSERT_TRUE(indexBuffer->Lock(0, indexBytes, &data));
    std::memcpy(data, indices.data(), indexBytes);
    indexBuffer->Unlock();

    graphic::ShaderConstants* constants = engine->getShaderControl()->getConstants();
    constants->getGlobal<graphic::ShaderDataMatrix>("g_world_matrix")->value = math::Matrix();
    // The eye at (0, 1.5, −5) looks at the origin with a π/4 field of view, the window's aspect
    // ratio and depth 0.5 to 100; view is multiplied before projection.
    constants->getGlobal<graphic::ShaderDataMatrix>("g_view_projection_matrix")->value =
        math::LookAtLH({0.0f, 1.5f, -5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}) *
        math::PerspectiveFovLH(0.7853982f, float(kWidth) / float(kHeight), 0.5f, 100.0f);
    // The previous target is kept so it can be restored and released after the loop.
    render::Surface* target = engine->getRenderTargetTexture()->GetSurfaceLevel(0);
    render::Surface* previous = device->GetRenderTarget(0);

    for (const auto& entry : kSceneMaterials) {
        SCOPED_TRACE(entry.picture);
        graphic::Material* material = engine->getMaterialControl()->getMaterial(entry.material);
        ASSERT_NE(material, nullptr) << entry.material;
        ASSERT_NE(material->getShader(), nullptr) << entry.material;
        for (const auto& [name, value] : entry.settings) {
            auto* constant = static_cast<graphic::ShaderDataFloat*>(
                constants->getConstant(material->getShader(), name));
            ASSERT_NE(constant, nullptr) << name;
            constant->value = value;
        }
        // The two kula entries share matKula; the second one's ambient replaces the first's.
        if (entry.ambient.size() == 4) {
            material->setAmbient(
                {entry.ambient[0], entry.ambient[1], entry.ambient[2], entry.ambient[3]});
        }

        // The target is set and cleared to colour 0 and depth 1 on every entry, so no earlier ball
        // shows through.
        device->SetRenderTarget(0, target);
        device->Clear(0, nullptr, render::CLEAR_TARGET | render::CLEAR_DEPTH, 0, 1.0f, 0);
        device->BeginScene();
        // The declaration for formats::Vertex, matching the stride passed to Draw.
        device->SetVertexDeclaration(graphic::Geometry::getVertexDeclaration(device));
        // Counts narrowed to uint16: 693 vertices, 3840 indices and 3840 / 3 = 1280 triangles.
        material->Draw(vertexBuffer, indexBuffer, std::uint16_t(vertices.size()),
                       std::uint16_t(indices.size()), std::uint16_t(indices.size() / 3),
                       sizeof(formats::Vertex));
        device->EndScene();
        test::SavePicture(device, target, std::string("demo-material-") + entry.picture);

        std::vector<std::uint8_t> pixels;
        std::uint32_t pitch = 0;
        ASSERT_TRUE(device->ReadSurface(target, &pixels, &pitch));
        const auto at = [&](int x, int y) {
            std::uint32_t value = 0;
            std::memcpy(&value, pixels.data() + y * pitch + x * 4, 4);
            return ColorOf(value);
        };
        // The ball is drawn and shaded; the corners stay clear.
        const Rgb middle = at(kWidth / 2, kHeight / 2);
        // The screen centre falls on the ball, whose radius of 1.5 seen from about 5.2 away fills
        // the middle of the frame.
        EXPECT_GT(middle.r + middle.g + middle.b, 40)
            << entry.material << ": " << middle.r << " " << middle.g << " " << middle.b;
        // Pixel (1, 1) lies outside the ball, so it must keep the clear colour 0.
        const Rgb corner = at(1, 1);
        EXPECT_EQ(corner.r + corner.g + corner.b, 0) << entry.material;
    }
    device->SetRenderTarget(0, previous);
    previous->Release();
    target->Release();
    vertexBuffer->Release();
    indexBuffer->Release();
    EXPECT_TRUE(boxes.boxes.empty()) << Boxes();
}

// The beat scene's floor under the beat scene's light: a cube above the floor
// throws a shadow the floor shows, and the floor itself throws none.
TEST_F(DemoDataTest, TheFloorShowsTheShadowOfACubeAboveIt) {
    std::string error;
    graph::SceneControl* scenes = engine->getSceneControl();
    // LoadScene returns a negative index on failure and writes the reason into `error`.
    const int scene = scenes->LoadScene("scenes/plixfloor.lvl", &error);
    ASSERT_GE(scene, 0) << error;
    scenes->setActiveScene(unsigned(scene));
    graphic::DynamicModel* cube =
        engine->getModelControl()->CreateDynamicModel("models/jumpbox.lvl", "CUBE", &error);
    ASSERT_NE(cube, nullptr) << error;
    // The cube hangs 6 units above the floor at the origin.
    cube->setPos(0.0f, 6.0f, 0.0f);
    scenes->getSceneById(unsigned(scene))->getRoot()->AddChild(cube);

    graphic::LightControl* lights = engine->getLightControl();
    graphic::Light* light = lights->CreateLight(0.7853982f, 1.0f, 1.0f, 1000.0f);
    light->setPos(0.0f, 70.0f, 20.0f);
    // The light is first tilted, then its direction is set straight down.
    light->RotateX(-25.0f);
    const math::Vector3 down{0.0f, -1.0f, 0.0f};
    light->setAt(&down);
    lights->EnableShadows(true);

    // The camera name as the engine registers it.
    Camera* camera = engine->getCamera("CAMERA_DEFUALT");
    const math::Vector3 eye{0.0f, 25.0f, -30.0f};
    const math::Vector3 forward = math::Normalize(math::Vector3{0.0f, -25.0f, 30.0f});
    const math::Vector3 up{0.0f, 1.0f, 0.0f};
    camera->setPos(eye);
    camera->setAt(&forward);
    camera->setUp(&up);
    graphic::Shader* floor = engine->getShaderControl()->getShader("shaders/floor.xml");
    ASSERT_NE(floor, nullptr);
    // The floor reads the eye position from this constant, which the test writes itself with w set
    // to 0.
    static_cast<graphic::ShaderDataVector*>(
        engine->getShaderControl()->getConstants()->getConstant(floor, "g_EyePosW"))
        ->value = {eye, 0.0f};
    // Later frames draw the shadow of the cube where the previous one left it.
    for (int frame = 0; frame < 3; ++frame) {
        // Three frames, so the shadow pass has seen the cube where the earlier frame left it.
        engine->Draw();
    }

    render::Device* device = engine->getRenderDevice();
    render::Surface* back = device->GetBackBuffer();
    test::SavePicture(device, back, "demo-floor-shadow");
    std::vector<std::uint8_t> pixels;
    std::uint32_t pitch = 0;
    ASSERT_TRUE(device->ReadSurface(back, &pixels, &pitch));
    back->Release();
    // The same view-then-projection order the engine draws with.
    const math::Matrix viewProjection = *camera->getView() * *camera->getProj();
    const auto brightness = [&](const math::Vector3& world) {
        const math::Vector3 ndc = math::TransformCoord(world, viewProjection);
        // NDC to pixel with y flipped: NDC (0, 0) lands on pixel (32, 24) at 64 × 48.
        const int x = int((ndc.x + 1.0f) * 0.5f * kWidth);
        const int y = int((1.0f - ndc.y) * 0.5f * kHeight);
        EXPECT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << ", " << y;
        std::uint32_t value = 0;
        std::memcpy(&value, pixels.data() + std::size_t(y) * pitch + std::size_t(x) * 4, 4);
        const Rgb c = ColorOf(value);
        return c.r + c.g + c.b;
    };
    // The light at (0, 70, 20) throws the cube at height 6 onto z = -1.9.
    const int shadow = brightness({0.0f, 0.0f, -1.9f});
    // The ray from the light through the cube centre (0, 6, 0) reaches y = 0 at z = 20 − 20 × 70 /
    // 64 ≈ −1.875; six units to the side at the same z the floor is in full light.
    const int lit = brightness({6.0f, 0.0f, -1.9f});
    EXPECT_GT(lit, 60);
    // The shadowed point must be less than half as bright as the lit one.
    EXPECT_LT(shadow * 2, lit) << "shadow " << shadow << ", lit " << lit;
    EXPECT_TRUE(boxes.boxes.empty()) << Boxes();
}

// Generated files (meshes, scenes, logos): the demo mesh loader's rules,
// sizes, the same bytes on every run, and pictures of every mesh and of each
// scene's set of meshes drawn with plain lit materials.

// Every generated mesh with the material its file names.
const std::map<std::string, std::string> kMeshes = {
    {"models/2006.lvl", "mat2006"},       {"models/quor.lvl", "matQuor"},
    {"models/valdrun.lvl", "matValdrun"}, {"models/snowflake.lvl", "matSnowflake"},
    {"models/banana.lvl", "matBanana"},   {"models/Box.lvl", "matCityBox"},
    {"models/jumpbox.lvl", "matJumpBox"}, {"models/tunnel.lvl", "matTunnel"},
    {"models/kula.lvl", "matKula"},       {"models/envsphere.lvl", "matMirrorBall"},
    {"models/outsky.lvl", "matOutSky"},   {"models/Loef.lvl", "matLoef"},
    {"models/hill.lvl", "matHill"},       {"models/Skyline.lvl", "matSkyline"},
    {"models/House.lvl", "matHouse"},
};

// Scene files the generator writes, copied into the picture fixture's folder.
const char* const kScenes[] = {"scenes/empty.lvl", "scenes/plixfloor.lvl"};
// Logos the generator writes, each checked for transparent and opaque texels.
const char* const kLogos[] = {"textures/plix.png", "textures/morlo.png", "textures/veb.png",
                              "textures/oblen.png"};

// The whole file as bytes in a string.
std::string ReadAll(const std::string& path) {
    return test::TempDir::read(path);
}

// An absolute path under the data tree, so the GeneratedData tests, which start no engine, do not
// depend on the working directory.
std::string DataFile(const std::string& name) {
    return std::string(QUOR_DATA_DIR) + "/" + name;
}

// What the demo's mesh loader takes from a file, read the way it reads it;
// `error` stays empty when the file holds exactly what it needs.
struct DemoMesh {
    // The name stored in the file's fixed 32-byte field.
    std::string material;
    std::vector<float> positions;  // x, y, z per vertex
    // Counts exactly as the file stores them.
    std::uint16_t vertexCount = 0, primitiveCount = 0, indexCount = 0;
    // Empty unless reading stopped short or a rule failed; holds the last failure found.
    std::string error;
};

// Reads in order: version, material count, 32-byte name, one kind byte, six box floats, vertex
// count, 72 bytes per vertex, then subset count, material, primitive and index counts and the
// indices; fields are copied in host byte order.
DemoMesh ReadDemoMesh(const std::string& bytes) {
    DemoMesh mesh;
    std::size_t at = 0;
    // Checks the bytes left before copying; on a short file it records where the data ended and
    // leaves `at` unchanged.
    const auto take = [&](void* out, std::size_t size) {
        if (at + size > bytes.size()) {
            mesh.error = "ends at byte " + std::to_string(bytes.size());
            return false;
        }
        std::memcpy(out, bytes.data() + at, size);
        at += size;
        return true;
    };
    std::uint32_t version = 0, materials = 0;
    // One byte beyond the field stays zero, so a name filling all 32 bytes still ends.
    char name[33] = {};
    std::uint8_t kind = 0;
    float box[6];
    std::uint16_t subsets = 0, material = 0;
    if (!take(&version, 4) || !take(&materials, 4) || !take(name, 32) || !take(&kind, 1) ||
        !take(box, 24) || !take(&mesh.vertexCount, 2)) {
        return mesh;
    }
    // The name ends at its first zero byte.
    mesh.material = name;
    for (std::uint16_t v = 0; v < mesh.vertexCount; ++v) {
        float vertex[18];
        // Each vertex is 18 floats; only the first three, the position, are kept.
        if (!take(vertex, 72)) {
            return mesh;
        }
        mesh.positions.insert(mesh.positions.end(), vertex, vertex + 3);
    }
    if (!take(&subsets, 2) || !take(&material, 2) || !take(&mesh.primitiveCount, 2) ||
        !take(&mesh.indexCount, 2)) {
        return mesh;
    }
    std::vector<std::uint16_t> indices(mesh.indexCount);
    if (!take(indices.data(), indices.size() * 2)) {
        return mesh;
    }
    // Only the first rule that fails is reported: one material and one subset, then three indices
    // per primitive and at least one vertex (12 triangles need 36 indices), then no bytes left
    // over.
    if (materials != 1 || subsets != 1 || material != 0) {
        mesh.error = "not one material and one subset";
    } else if (mesh.indexCount != mesh.primitiveCount * 3 || mesh.vertexCount == 0) {
        mesh.error = "counts do not agree";
    } else if (at != bytes.size()) {
        mesh.error = "bytes after the subset";
    }
    // Runs after the rules above, so an out-of-range index replaces any earlier message, the last
    // such index winning.
    for (std::uint16_t index : indices) {
        if (index >= mesh.vertexCount) {
            mesh.error = "index " + std::to_string(index) + " outside the vertices";
        }
    }
    return mesh;
}

// The lowest and highest coordinate of a mesh along one axis.
std::pair<float, float> Extent(const std::string& file, int axis) {
    // For a file that yields no positions the pair stays (1e9, −1e9).
    const DemoMesh mesh = ReadDemoMesh(ReadAll(DataFile(file)));
    float low = 1e9f, high = -1e9f;
    for (std::size_t i = std::size_t(axis); i < mesh.positions.size(); i += 3) {
        low = std::fmin(low, mesh.positions[i]);
        high = std::fmax(high, mesh.positions[i]);
    }
    return {low, high};
}

// Each generated mesh must read cleanly under the demo loader's rules and name the material
// kMeshes pairs with it.
TEST(GeneratedData, EveryMeshHasOneMaterialAndOneSubsetForTheDemoLoader) {
    for (const auto& [file, material] : kMeshes) {
        SCOPED_TRACE(file);
        const DemoMesh mesh = ReadDemoMesh(ReadAll(DataFile(file)));
        // An empty error means the file was read to its last byte and every rule held.
        EXPECT_EQ(mesh.error, "");
        EXPECT_EQ(mesh.material, material);
    }
}

TEST(GeneratedData, SizesFitWhereTheScenesPutTheMeshes) {
    // The tunnel's chain steps by 20 along z.
    EXPECT_NEAR(Extent("models/tunnel.lvl", 2).first, 0.0f, 1e-4f);
    // A 20-unit length fits segments placed 20 apart, as the tunnel scene does at z = 20 k.
    EXPECT_NEAR(Extent("models/tunnel.lvl", 2).second, 20.0f, 1e-4f);
    // Jump boxes stack 3.26352 apart and stand half of that above the floor.
    EXPECT_NEAR(Extent("models/jumpbox.lvl", 1).second * 2, 3.26352f, 1e-4f);
    // City boxes two apart must not touch.
    EXPECT_LT(Extent("models/Box.lvl", 2).second * 2, 2.0f);
    // Houses stand on y = 0 and hide when buried 22 deep.
    EXPECT_NEAR(Extent("models/House.lvl", 1).first, 0.0f, 1e-4f);
    // The top must stay under 22, the depth a house is buried to hide.
    EXPECT_LT(Extent("models/House.lvl", 1).second, 22.0f);
    // The opening's meshes are centred where the camera looks and fit its
    // view from 15 units.
    for (const char* file : {"models/2006.lvl", "models/quor.lvl", "models/valdrun.lvl",
                             "models/snowflake.lvl", "models/banana.lvl"}) {
        SCOPED_TRACE(file);
        for (int axis = 0; axis < 2; ++axis) {
            const auto [low, high] = Extent(file, axis);
            // Extremes summing to about zero on x and y mean the mesh is centred; under 13 units
            // wide fits the view from 15 units.
            EXPECT_NEAR(low + high, 0.0f, 0.1f);
            EXPECT_LT(high - low, 13.0f);
        }
    }
}

// Runs the generator into two fresh folders and compares every file of the first with the file of
// the same relative path in the second.
TEST(GeneratedData, TheGeneratorWritesTheSameBytesEveryRun) {
    test::TempDir first, second;
    for (const test::TempDir* dir : {&first, &second}) {
        // The tool and folder are wrapped in single quotes for the shell, and stderr is merged
        // into the output.
        const std::string command =
            std::string("'") + QUOR_DATAGEN_TOOL + "' '" + dir->path() + "' 2>&1";
        // std::system returns 0 only when the command exits cleanly.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(first.path())) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string relative = std::filesystem::relative(entry.path(), first.path()).string();
        EXPECT_EQ(ReadAll(entry.path().string()), ReadAll(second.file(relative))) << relative;
        ++files;
    }
    // At least 15 meshes, 2 scenes and 4 logos, 21 files, must have been compared.
    EXPECT_GE(files, kMeshes.size() + std::size(kScenes) + std::size(kLogos));
}

// Lit flat colours from the engine vertex's normal. Back faces are culled,
// so a wrongly wound face shows as a hole.
const char* const kLitEffect = R"(uniform mat4 g_world_matrix;
uniform mat4 g_view_projection_matrix;
uniform vec4 g_diffuse_mtrl;

#vertex engine
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
out vec3 worldNormal;
void main() {
    worldNormal = mat3(g_world_matrix) * normal;
    gl_Position = g_view_projection_matrix * g_world_matrix * vec4(position, 1.0);
}

#fragment lit
in vec3 worldNormal;
out vec4 result;
void main() {
    float light = 1.0;
    if (length(worldNormal) > 1e-6) {
        light = 0.3 + 0.7 * max(dot(normalize(worldNormal), normalize(vec3(-0.4, 0.7, -0.6))), 0.0);
    }
    result = vec4(g_diffuse_mtrl.rgb * light, 1.0);
}

#technique normal
pass cull=ccw
)";

// Declares the effect's three uniforms as engine globals, so world, view-projection and the
// material's diffuse colour are supplied without any constant of its own.
const char* const kLitDescription = R"(<Shader file="shaders/lit.fx">
<GlobalVariables>
  <g name="g_world_matrix"/>
  <g name="g_view_projection_matrix"/>
  <g name="g_diffuse_mtrl"/>
</GlobalVariables>
<Techniques><t name="normal"/></Techniques>
</Shader>
)";

// Material text in the layout this fixture writes: a header line, eight identical stage lines, a
// line naming shaders/lit.xml, a white line, the diffuse colour and four empty lines.
std::string LitMaterial(const std::string& diffuse) {
    std::string text = "0.5 0.25\n";
    for (int stage = 0; stage < 8; ++stage) {
        text += "-1 0 none\n";
    }
    return text + "0 unused shaders/lit.xml\n1 1 1 1\n" + diffuse + "\n\n\n\n\n";
}

// A point in world space, used for camera positions and targets.
struct Eye {
    float x, y, z;
};

// The generated files in a folder of their own, with a catalogue of lit flat
// colours under the names the files use, and an engine of 256 × 192.
class GeneratedDataPictures : public EngineInFolder<256, 192> {
protected:
    // Builds a complete tree in a temporary folder and starts the engine there instead of in the
    // data tree, so every mesh draws with the lit material rather than its demo shader.
    void SetUp() override {
        for (const char* folder : {"models", "scenes", "textures", "materials", "shaders"}) {
            std::filesystem::create_directories(dir.file(folder));
        }
        std::vector<std::string> files(std::begin(kScenes), std::end(kScenes));
        files.insert(files.end(), std::begin(kLogos), std::end(kLogos));
        // PLIXFLOOR has no entry in kMeshes, so it is added by hand to get a material too.
        std::vector<std::string> names = {"PLIXFLOOR"};
        for (const auto& [file, material] : kMeshes) {
            files.push_back(file);
            names.push_back(material);
        }
        for (const std::string& file : files) {
            std::filesystem::copy_file(DataFile(file), dir.file(file));
        }
        dir.write("shaders/lit.fx", kLitEffect);
        dir.write("shaders/lit.xml", kLitDescription);
        // Colours cycle by position: PLIXFLOOR gets the first, then meshes in kMeshes' key order
        // (alphabetical by path), the sixth name returning to the first colour.
        const char* const colours[] = {"1 0.8 0.3 1", "0.4 0.8 1 1", "0.9 0.5 0.9 1", "0.6 1 0.5 1",
                                       "1 1 1 1"};
        std::string index = "<Index><Materials>\n";
        for (std::size_t n = 0; n < names.size(); ++n) {
            const std::string file = "materials/" + names[n] + ".mtl";
            dir.write(file, LitMaterial(colours[n % std::size(colours)]));
            // The index maps each material name to the file just written for it.
            index += "  <m name=\"" + names[n] + "\" file=\"" + file + "\"/>\n";
        }
        dir.write("materials/index.xml", index + "</Materials></Index>\n");
        // Started last, once every file the engine will read is in place.
        StartIn(dir.path());
    }

    // A fresh scene from `file`, made active.
    void NewScene(const char* file) {
        // A failed ASSERT returns from this helper only; the calling test goes on with whatever
        // scene is active.
        std::string error;
        const int index = engine->getSceneControl()->LoadScene(file, &error);
        ASSERT_GE(index, 0) << file << ": " << error;
        engine->getSceneControl()->setActiveScene(index);
    }

    // A model of `file` through the model manager, under the active scene.
    graphic::DynamicModel* Place(const std::string& file, float x, float y, float z,
                                 float sx = 1.0f, float sy = 1.0f, float sz = 1.0f) {
        std::string error;
        graphic::DynamicModel* model = engine->getModelControl()->CreateDynamicModel(
            file, "model" + std::to_string(++models), &error);
        EXPECT_NE(model, nullptr) << file << ": " << error;
        if (model == nullptr) {
            return nullptr;
        }
        // One subset: the root alone, no child models.
        EXPECT_TRUE(model->getChildren().empty()) << file;
        model->setPos(x, y, z);
        model->setScale(sx, sy, sz);
        engine->getSceneControl()->getActiveScene()->getRoot()->AddChild(model);
        return model;
    }

    // Draws the active scene seen from `eye` towards `target`, saves the
    // picture and returns the share of pixels drawn.
    float Shoot(const std::string& name, Eye eye, Eye target) {
        // Draws once so the default camera is current, then orients it, draws again and updates
        // and draws the scenes before reading the camera's surface.
        engine->Draw();  // makes the default camera current
        Camera* camera = engine->getCurrentCamera();
        EXPECT_NE(camera, nullptr);
        if (camera == nullptr) {
            return 0;
        }
        const math::Vector3 at =
            math::Normalize(math::Vector3(target.x - eye.x, target.y - eye.y, target.z - eye.z));
        const math::Vector3 right = math::Normalize(math::Cross(math::Vector3(0, 1, 0), at));
        // Recomputed from `at` and `right` so the three axes are at right angles.
        const math::Vector3 up = math::Cross(at, right);
        camera->setAt(&at);
        camera->setUp(&up);
        camera->setRight(&right);
        camera->setPos(eye.x, eye.y, eye.z);
        engine->Draw();
        engine->getSceneControl()->Update();
        engine->getSceneControl()->Draw();
        render::Surface* surface = camera->getSurface();
        test::SavePicture(engine->getRenderDevice(), surface, "dataset-" + name);
        std::vector<std::uint8_t> pixels;
        std::uint32_t pitch = 0;
        EXPECT_TRUE(engine->getRenderDevice()->ReadSurface(surface, &pixels, &pitch));
        int drawn = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                std::uint32_t value = 0;
                std::memcpy(&value, pixels.data() + std::size_t(y) * pitch + std::size_t(x) * 4, 4);
                // Only the low 24 bits count: any non-zero colour channel marks a pixel drawn,
                // whatever its alpha.
                drawn += (value & 0xFFFFFF) != 0 ? 1 : 0;
            }
        }
        // A share from 0 to 1: at 256 × 192, 49152 pixels, a least of 0.05 needs at least 2458
        // drawn.
        return float(drawn) / float(kWidth * kHeight);
    }

    // Constructed with the fixture, before SetUp fills it.
    test::TempDir dir;
    int models = 0;
};

TEST_F(GeneratedDataPictures, EveryMeshLoadsAsAModelAndDraws) {
    // Viewpoints that show each mesh whole, from inside for the tunnel and
    // the sky.
    const struct {
        const char* file;
        Eye eye, target;
        // Share of the 256 × 192 frame that must be drawn.
        float least;  // share of the picture the mesh must cover
    } cases[] = {
        {"models/2006.lvl", {0, 0, -15}, {0, 0, 0}, 0.05f},
        {"models/quor.lvl", {3, 3, -16}, {0, 0, 0}, 0.05f},
        {"models/valdrun.lvl", {0, 0, -15}, {0, 0, 0}, 0.05f},
        {"models/snowflake.lvl", {3, -3, -14}, {0, 0, 0}, 0.05f},
        {"models/banana.lvl", {-3, 3, -12}, {0, 0, 0}, 0.05f},
        {"models/Box.lvl", {1.5f, 1.2f, -2.5f}, {0, 0, 0}, 0.1f},
        {"models/jumpbox.lvl", {5, 4, -8}, {0, 0, 0}, 0.1f},
        {"models/tunnel.lvl", {0, 0, 1}, {0, 0, 20}, 0.3f},
        {"models/kula.lvl", {0, 0.5f, -2.5f}, {0, 0, 0}, 0.1f},
        {"models/envsphere.lvl", {0, 3, -10}, {0, 0, 0}, 0.1f},
        {"models/outsky.lvl", {0, 0, 0}, {0, 0.4f, 1}, 0.99f},
        {"models/Loef.lvl", {0, 0, -14}, {0, 0.5f, 0}, 0.05f},
        {"models/hill.lvl", {0, 12, -26}, {0, 0, 0}, 0.3f},
        {"models/Skyline.lvl", {0, 1.2f, -6}, {0, 1.2f, 0}, 0.2f},
        {"models/House.lvl", {8, 6, -10}, {0, 3, 0}, 0.05f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh scene per case, so only this mesh is in view.
        NewScene("scenes/empty.lvl");
        ASSERT_NE(Place(c.file, 0, 0, 0), nullptr);
        // "models/Box.lvl" gives "Box", saved as dataset-Box.
        const std::string name = std::filesystem::path(c.file).stem().string();
        EXPECT_GE(Shoot(name, c.eye, c.target), c.least);
    }
}

// Several meshes per scene, placed as the demo's scenes place them, must together cover a set
// share of the frame.
TEST_F(GeneratedDataPictures, EachScenesMeshesDrawTogetherWhereTheScenePutsThem) {
    // The opening's first mesh as the scene starts.
    NewScene("scenes/empty.lvl");
    Place("models/2006.lvl", 0, 0, 0);
    EXPECT_GE(Shoot("scene0-opening", {0, 0, -15}, {0, 0, 0}), 0.05f);

    // The chill valley with the houses half risen and the camera at 30.
    NewScene("scenes/empty.lvl");
    Place("models/hill.lvl", 0, 0, 0, 5, 5, 5);
    // A z scale of 0 flattens the skyline into a backdrop.
    Place("models/Skyline.lvl", 0, 0, 35, 11.5f, 23, 0);
    const float houses[][2] = {{-15, 21}, {15, 9}, {1, 15}, {-7, 19}, {10, 14}, {7, 23}};
    for (const auto& house : houses) {
        Place("models/House.lvl", house[0], -3, house[1]);
    }
    Place("models/Loef.lvl", 1, 27.5f, 0, 0.25f, 0.25f, 0.25f);
    EXPECT_GE(Shoot("scene1-chill", {0, 30, -15}, {0, 30, 0}), 0.3f);

    // The city midway: boxes on their way out along z, drifting right.
    NewScene("scenes/empty.lvl");
    for (int i = 0; i < 10; ++i) {
        // Boxes at z = 6, 8.5, … up to 28.5, drifting right as x = z / 8, from 0.75 to about 3.56.
        const float z = 6 + 2.5f * float(i);
        Place("models/Box.lvl", 0.125f * z, std::sin(float(i)) * 0.5f + 0.5f, z);
    }
    EXPECT_GE(Shoot("scene2-city", {2, 0, 0}, {2, 0, 1}), 0.02f);

    // The tunnel: ten segments and the panel at the end.
    NewScene("scenes/empty.lvl");
    for (int k = 0; k < 10; ++k) {
        // Segments at z = 0, 20, … 180; the panel at 175 closes the view from inside.
        Place("models/tunnel.lvl", 0, 0, 20.0f * float(k));
    }
    Place("models/Box.lvl", 0, 0, 175, 15, 15, 1);
    EXPECT_GE(Shoot("scene3-tunnel", {0, 0, 5}, {0, 0, 6}), 0.9f);

    // The beat floor with both sets of cubes, the mirror ball risen and the
    // sky, seen from where the camera ends its climb.
    NewScene("scenes/plixfloor.lvl");
    for (float side : {-1.0f, 1.0f}) {
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) {
                // Columns at x = ±11, ±15, ±19 and z = 0, −2.5, −5; rows 4 apart starting at the
                // 1.632 floor height.
                Place("models/jumpbox.lvl", side * (11.0f + 4.0f * float(column)),
                      1.632f + 4.0f * float(row), -2.5f * float(column));
            }
        }
    }
    Place("models/envsphere.lvl", 0, 5.632f, 0);
    Place("models/outsky.lvl", 0, 0, 0, 20, 20, 20);
    EXPECT_GE(Shoot("scene4-beats", {0, 14, -48}, {0, 4, 0}), 0.9f);

    // The ball grid on its wave.
    NewScene("scenes/empty.lvl");
    for (int i = -10; i < 10; ++i) {
        for (int j = -10; j < 10; ++j) {
            // 20 × 20 = 400 balls, x and z from −20 to 18 in steps of 2.
            const float x = 2.0f * float(j), z = 2.0f * float(i);
            Place("models/kula.lvl", x, (std::sin(0.5f * x) + std::cos(0.5f * z)) * 0.9f, z);
        }
    }
    EXPECT_GE(Shoot("scene5-kulor", {0, 6, -26}, {0, 0, 0}), 0.1f);
}

// Each logo must load as A8R8G8B8 with more than 1000 fully transparent and more than 1000 fully
// opaque texels.
TEST_F(GeneratedDataPictures, EveryLogoIsATextureWithTransparentAndOpaqueTexels) {
    for (const char* file : kLogos) {
        SCOPED_TRACE(file);
        render::Texture* texture = engine->getTextureControl()->getTexture(file);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->getFormat(), render::Format::A8R8G8B8);
        render::LockedRect locked;
        ASSERT_TRUE(texture->LockRect(0, &locked));
        int clear = 0, solid = 0;
        for (std::uint32_t y = 0; y < texture->getHeight(); ++y) {
            for (std::uint32_t x = 0; x < texture->getWidth(); ++x) {
                std::uint32_t texel = 0;
                std::memcpy(&texel,
                            static_cast<const std::uint8_t*>(locked.bits) +
                                std::size_t(y) * std::size_t(locked.pitch) + x * 4,
                            4);
                // The top byte is alpha: 0 counts as clear, 255 as solid, values in between as
                // neither.
                clear += (texel >> 24) == 0 ? 1 : 0;
                solid += (texel >> 24) == 255 ? 1 : 0;
            }
        }
        texture->UnlockRect(0);
        EXPECT_GT(clear, 1000);
        EXPECT_GT(solid, 1000);
    }
}

// One frame of each of the demo's scenes, drawn in the data tree with the
// catalogue's materials and the scene's post effect, the models arranged as
// the scene has them halfway through and the constants it writes set to
// mid-scene values. Each frame is saved as demo-scene-<name>.png.
using DemoScenePictures = EngineInFolder<256, 192>;

// A model of `file` under the active scene's root; `material` replaces the
// one the file names when given.
graphic::DynamicModel* PlaceModel(EngineDevice* engine, const std::string& file, math::Vector3 at,
                                  math::Vector3 scale = {1, 1, 1}, const char* material = nullptr) {
    // Static, so names stay distinct across every test in the process.
    static int models = 0;
    std::string error;
    graphic::DynamicModel* model = engine->getModelControl()->CreateDynamicModel(
        file, "scene model " + std::to_string(++models), &error);
    // Thrown, so the test stops with the name instead of drawing a scene
    // without it.
    if (model == nullptr) {
        // An exception rather than an ASSERT, which works in a helper returning a pointer; Google
        // Test reports it as a failure of the running test.
        throw std::runtime_error(file + ": " + error);
    }
    if (material != nullptr) {
        graphic::Material* replacement = engine->getMaterialControl()->getMaterial(material);
        if (replacement == nullptr) {
            throw std::runtime_error(std::string("no material ") + material);
        }
        // Replaces the material named in the file for this model.
        model->setMaterial(replacement);
    }
    model->setPos(at.x, at.y, at.z);
    model->setScale(scale.x, scale.y, scale.z);
    engine->getSceneControl()->getActiveScene()->getRoot()->AddChild(model);
    return model;
}

// Sets a constant the demo writes, of `shader` (a description file), or a
// global when `shader` is null.
void SetFloat(EngineDevice* engine, const char* shader, const char* name, float value) {
    graphic::ShaderControl* shaders = engine->getShaderControl();
    // A null owner makes getConstant look up a global.
    graphic::Shader* owner = shader != nullptr ? shaders->getShader(shader) : nullptr;
    auto* constant =
        static_cast<graphic::ShaderDataFloat*>(shaders->getConstants()->getConstant(owner, name));
    ASSERT_NE(constant, nullptr) << name;
    constant->value = value;
}

const struct {
    const char* name;
    const char* scene;
    const char* post;
    Eye eye, target;
    float least;  // share of the frame that must be drawn
    // Runs after the scene is loaded and active and its post effect set, before the camera is
    // placed.
    void (*arrange)(EngineDevice* engine);
} kDemoScenes[] = {
    {"opening",
     "scenes/empty.lvl",
     "shaders/post.xml",
     {2, 2, -13},
     {0, 0, 0},
     0.05f,
     [](EngineDevice* engine) {
         // The second mesh halfway up its morph.
         PlaceModel(engine, "models/quor.lvl", {0, 0, 0});
         SetFloat(engine, "shaders/orvid_scene1.xml", "g_sinf", 1.0f);
         SetFloat(engine, "shaders/orvid_scene1.xml", "g_pow", 0.89f);
     }},
    {"chill",
     "scenes/empty.lvl",
     "shaders/sepia_post.xml",
     {0, 15, -15},
     {0, 15, 0},
     0.3f,
     [](EngineDevice* engine) {
         // The camera low in the valley as the houses rise, the sepia
         // panned in.
         PlaceModel(engine, "models/hill.lvl", {0, 0, 0}, {5, 5, 5});
         PlaceModel(engine, "models/Skyline.lvl", {0, 0, 35}, {11.5f, 23, 0});
         const float houses[][2] = {{-15, 21}, {15, 9}, {1, 15}, {-7, 19}, {10, 14}, {7, 23}};
         for (const auto& house : houses) {
             PlaceModel(engine, "models/House.lvl", {house[0], -0.5f, house[1]});
         }
         PlaceModel(engine, "models/Loef.lvl", {1, 12.5f, 0}, {0.25f, 0.25f, 0.25f});
         SetFloat(engine, "shaders/orvid_sepiahouse.xml", "g_sinf", 12.0f);
         SetFloat(engine, "shaders/sepia_post.xml", "g_pan", 1.0f);
     }},
    {"city",
     "scenes/empty.lvl",
     "shaders/city_post.xml",
     {2, 0, 0},
     {2, 0, 1},
     0.02f,
     [](EngineDevice* engine) {
         // 1100 steps in: the row of boxes moving away, drifting right
         // since they passed the camera, bobbing and tumbling.
         const float steps = 1100;
         for (int i = 0; i < 10; ++i) {
             // At 1100 steps z = 22 − 2i, so all ten boxes, from z = 22 down to 4, have passed the
             // camera and drift right by z / 8.
             const float z = -2 * float(i) + 0.02f * steps;
             const float y = std::sin(0.01f * steps * 1.5f + float(i)) * 0.5f + 0.5f;
             graphic::DynamicModel* box =
                 PlaceModel(engine, "models/Box.lvl", {z > 0 ? z / 8 : 0, y, z});
             // Every box turns by 11 about the (1, 1, 0) axis.
             box->Rotate(math::Vector3(1, 1, 0), 0.01f * steps);
         }
     }},
    {"tunnel",
     "scenes/empty.lvl",
     "shaders/post.xml",
     {0, 0, 5},
     {0, 0, 6},
     0.9f,
     [](EngineDevice* engine) {
         // Ten segments, the panel at the end and the white boxes on their
         // way, as the tunnel starts to turn white.
         for (int k = 0; k < 10; ++k) {
             // Segment k sits at z = 20k and turns 0.4 k about z.
             PlaceModel(engine, "models/tunnel.lvl", {0, 0, 20.0f * float(k)})
                 ->RotateZ(0.4f * float(k));
         }
         // The end panel gets matWhiteBox instead of its file's matCityBox.
         PlaceModel(engine, "models/Box.lvl", {0, 0, 175}, {15, 15, 1}, "matWhiteBox");
         for (int i = 1; i <= 7; ++i) {
             const std::string material = "matWhiteBox" + std::to_string(i);
             // Box i (1 to 7) uses matWhiteBox i at z = 20 + 25 (i − 1), from 20 to 170; i = 2
             // sits at x 0.6, y 0.
             graphic::DynamicModel* box = PlaceModel(
                 engine, "models/Box.lvl",
                 {0.6f * float(i % 3 - 1), 0.5f * float(i % 2), 20.0f + 25.0f * float(i - 1)},
                 {1, 1, 1}, material.c_str());
             box->Rotate(math::Vector3(1, 1, 0), 0.7f * float(i));
         }
         SetFloat(engine, "shaders/tunnel.xml", "g_blend", 0.3f);
     }},
    {"beats",
     "scenes/plixfloor.lvl",
     "shaders/post.xml",
     {0, 14, -48},
     {0, 4, 0},
     0.9f,
     [](EngineDevice* engine) {
         // Both sets of cubes hopping, the mirror ball risen with its small
         // balls, the sky, under the scene's light with shadows.
         const float heights[] = {1.9f, 0.8f, 3.2f};
         for (float side : {-1.0f, 1.0f}) {
             for (int column = 0; column < 3; ++column) {
                 for (int row = 0; row < 3; ++row) {
                     // Each row steps 3.26352 + 0.4 up from the column's hop height: column 2, row
                     // 1 stands at 1.632 + 3.2 + 3.66352 = 8.49552.
                     PlaceModel(engine, "models/jumpbox.lvl",
                                {side * (11.0f + 4.0f * float(column)),
                                 1.632f + heights[column] + (3.26352f + 0.4f) * float(row),
                                 -2.5f * float(column)});
                 }
             }
         }
         PlaceModel(engine, "models/envsphere.lvl", {0, 5.632f, 0});
         for (const math::Vector3 at :
              {math::Vector3(-8, 5.632f, 0), math::Vector3(8, 5.632f, 0),
               math::Vector3(0, -2.368f, 0), math::Vector3(0, 13.632f, 0)}) {
             // Four small balls 8 units left, right, below and above the big one.
             PlaceModel(engine, "models/envsphere.lvl", at, {0.3f, 0.3f, 0.3f});
         }
         PlaceModel(engine, "models/outsky.lvl", {0, 0, 0}, {20, 20, 20})->setOverrideDraw(false);
         graphic::LightControl* lights = engine->getLightControl();
         graphic::Light* light = lights->CreateLight(0.7853982f, 1.0f, 1.0f, 1000.0f);
         light->setPos(0.0f, 70.0f, 20.0f);
         light->RotateX(-25.0f);
         const math::Vector3 down{0.0f, -1.0f, 0.0f};
         light->setAt(&down);
         lights->EnableShadows(true);
         graphic::ShaderControl* shaders = engine->getShaderControl();
         graphic::Shader* floor = shaders->getShader("shaders/floor.xml");
         // The floor's eye and light constants are written to match the camera and light placed
         // here.
         const std::pair<const char*, math::Vector4> values[] = {
             {"g_EyePosW", {0, 14, -48, 0}},
             {"g_LightPosW", {0, 70, 20, 0}},
             {"g_LightDirW", {0, -1, 0, 0}},
         };
         for (const auto& [name, value] : values) {
             auto* constant = static_cast<graphic::ShaderDataVector*>(
                 shaders->getConstants()->getConstant(floor, name));
             ASSERT_NE(constant, nullptr) << name;
             constant->value = value;
         }
     }},
    {"kulor",
     "scenes/empty.lvl",
     "shaders/post.xml",
     {0, 6, -26},
     {0, 0, 0},
     0.1f,
     [](EngineDevice* engine) {
         // The ball grid on its wave, glowing as on a beat. All balls share
         // one material here, so they show the first band's colour.
         for (int i = -10; i < 10; ++i) {
             for (int j = -10; j < 10; ++j) {
                 const float x = 2.0f * float(j), z = 2.0f * float(i);
                 PlaceModel(engine, "models/kula.lvl",
                            {x, (std::sin(0.5f * x + 2) + std::cos(0.5f * z + 2)) * 0.9f, z});
             }
         }
         // Set on the shared material, so all 400 balls show it.
         engine->getMaterialControl()->getMaterial("matKula")->setAmbient(
             {1.0f, 0.4f, 0.95f, 1.2f});
     }},
};

TEST_F(DemoScenePictures, EachSceneDrawsAFrameWithItsMaterialsAndPostEffect) {
    render::Device* device = engine->getRenderDevice();
    for (const auto& shot : kDemoScenes) {
        SCOPED_TRACE(shot.name);
        std::string error;
        const int scene = engine->getSceneControl()->LoadScene(shot.scene, &error);
        ASSERT_GE(scene, 0) << shot.scene << ": " << error;
        engine->getSceneControl()->setActiveScene(unsigned(scene));
        // Each shot sets its own post effect, and g_power 0 leaves the frame unfaded.
        engine->getPostEffectControl()->SetEffect(shot.post, "Default");
        ASSERT_NE(engine->getPostEffectControl()->getEffect(), nullptr) << shot.post;
        SetFloat(engine, shot.post, "g_power", 0.0f);
        shot.arrange(engine);

        Camera* camera = engine->getCamera("CAMERA_DEFUALT");
        ASSERT_NE(camera, nullptr);
        // Reset before orienting, so no earlier shot's camera state carries over.
        camera->setIdentity();
        const math::Vector3 at = math::Normalize(math::Vector3(
            shot.target.x - shot.eye.x, shot.target.y - shot.eye.y, shot.target.z - shot.eye.z));
        const math::Vector3 right = math::Normalize(math::Cross(math::Vector3(0, 1, 0), at));
        const math::Vector3 up = math::Cross(at, right);
        camera->setAt(&at);
        camera->setUp(&up);
        camera->setRight(&right);
        camera->setPos(shot.eye.x, shot.eye.y, shot.eye.z);
        // The shadow pass reads where the previous frame left the casters.
        for (int frame = 0; frame < 2; ++frame) {
            // Two frames, so the shadow pass sees the casters where the first frame left them.
            engine->Draw();
        }

        render::Surface* back = device->GetBackBuffer();
        test::SavePicture(device, back, std::string("demo-scene-") + shot.name);
        std::vector<std::uint8_t> pixels;
        std::uint32_t pitch = 0;
        EXPECT_TRUE(device->ReadSurface(back, &pixels, &pitch));
        back->Release();
        int drawn = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                std::uint32_t value = 0;
                std::memcpy(&value, pixels.data() + std::size_t(y) * pitch + std::size_t(x) * 4, 4);
                const Rgb c = ColorOf(value);
                // A pixel counts as drawn only when its channels sum to more than 24.
                drawn += c.r + c.g + c.b > 24 ? 1 : 0;
            }
        }
        EXPECT_GE(float(drawn) / float(kWidth * kHeight), shot.least);
        // Only the beats shot turns shadows on; they go off after every shot so the next one
        // starts without them.
        engine->getLightControl()->EnableShadows(false);
        // boxes[0] is read only when the assertion fails, which means at least one box exists.
        ASSERT_TRUE(boxes.boxes.empty()) << shot.name << ": " << boxes.boxes[0].text;
    }
}

}  // namespace
}  // namespace quor

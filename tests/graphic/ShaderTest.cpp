/*
 * Tests Shader loading from XML descriptions that name a shared effect file, which is written into
 * a temporary working directory before each test. Each test writes a description, fetches the
 * shader through ShaderControl::getShader, adjusts its constants through the shared
 * ShaderConstants table, then draws a full-screen quad and reads one pixel back. The pixels show
 * which passes ran: the effect's passes fill the screen with g_color times g_power, green, added
 * blue, or a texture with its channels swapped. Further tests cover special passes (skipped, or
 * rendering into their own target), parsing of the pass attribute, render-target formats,
 * duplicate and hidden declarations, and descriptions that are rejected and reported through
 * message boxes.
 */
#include "graphic/Shader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "render/Device.h"
#include "support/EngineFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempDir.h"
#include "support/WorkingDirectory.h"

namespace quor::graphic {
namespace {

using test::TempDir;

// Passes that fill the screen: in a colour parameter, green, blue, or with
// the colours of a texture swapped (red reads as blue).
const char* const kEffect = R"(uniform vec4 g_color;
uniform float g_power;
uniform mat4 g_world_matrix;
uniform sampler2D g_rt;

#vertex quad
layout(location = 0) in vec3 position;
layout(location = 3) in vec2 texcoord0;
out vec2 uv;
void main() { uv = texcoord0; gl_Position = g_world_matrix * vec4(position, 1.0); }

#fragment color
in vec2 uv;
out vec4 result;
void main() { result = g_color * g_power; }

#fragment green
in vec2 uv;
out vec4 result;
void main() { result = vec4(0.0, 1.0, 0.0, 1.0); }

#fragment blue
in vec2 uv;
out vec4 result;
void main() { result = vec4(0.0, 0.0, 1.0, 1.0); }

#fragment swapped
in vec2 uv;
out vec4 result;
void main() { result = texture(g_rt, uv).bgra; }

#technique Plain
pass fragment=color cull=none depth_test=off

#technique Three
pass fragment=color cull=none depth_test=off
pass fragment=green cull=none depth_test=off
pass fragment=blue cull=none depth_test=off blend=additive

#technique Target
pass fragment=color cull=none depth_test=off
pass fragment=green cull=none depth_test=off
pass fragment=swapped cull=none depth_test=off

#technique Add
pass fragment=color cull=none depth_test=off
pass fragment=blue cull=none depth_test=off blend=additive
)";

// The fixture owns the temporary directory and the quad's device buffers, which are created lazily
// on the first DrawQuad and reused by every later draw in the same test.
class ShaderTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        // Moving into the temporary directory lets the relative paths in descriptions, such as
        // shaders/fill.fx, resolve to the files written here.
        folder = std::make_unique<test::ScopedWorkingDirectory>(dir.path());
        std::filesystem::create_directory("shaders");
        dir.write("shaders/fill.fx", kEffect);
    }
    void TearDown() override {
        // Restores the previous working directory before the engine fixture tears down, which is
        // the reverse of the order in SetUp.
        folder.reset();
        test::EngineTest::TearDown();
    }
    ShaderControl* Shaders() { return engine->getShaderControl(); }
    ShaderConstants* Constants() { return Shaders()->getConstants(); }

    // A description with the given inner XML around the effect above.
    void Describe(const std::string& name, const std::string& inner,
                  const std::string& effect = "shaders/fill.fx") {
        // The tests that load these descriptions expect them to succeed, so only the text before
        // the space in the file attribute names the effect.
        dir.write(name,
                  "<Shader file=\"" + effect + " trailing words\">\n" + inner + "</Shader>\n");
    }

    // Draws a full-screen quad (clip space) through the shader.
    void DrawQuad(Shader* shader, const std::string& technique) {
        render::Device* device = engine->getRenderDevice();
        if (quadVertices == nullptr) {
            // There are four vertices of five floats each (x, y, z, u, v), a 20-byte stride, and
            // indices 0-1-2 and 2-1-3 make two triangles; these are the 4, 6, 2 and 20 passed to
            // DrawBuffers.
            const float quad[] = {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, -1, -1, 0, 0, 1, 1, -1, 0, 1, 1};
            const std::uint16_t indices[] = {0, 1, 2, 2, 1, 3};
            quadVertices = device->CreateVertexBuffer(sizeof quad);
            quadIndices = device->CreateIndexBuffer(sizeof indices);
            void* data = nullptr;
            quadVertices->Lock(0, 0, &data);
            std::memcpy(data, quad, sizeof quad);
            quadVertices->Unlock();
            quadIndices->Lock(0, 0, &data);
            std::memcpy(data, indices, sizeof indices);
            quadIndices->Unlock();
            // Positions take the first 12 bytes of each vertex and the texture coordinates follow
            // at offset 12.
            const render::VertexElement elements[] = {
                {0, 0, render::DeclType::Float3, 0, render::DeclUsage::Position, 0},
                {0, 12, render::DeclType::Float2, 0, render::DeclUsage::TexCoord, 0},
            };
            declaration = device->CreateVertexDeclaration(elements, 2);
        }
        device->SetVertexDeclaration(declaration);
        // Clearing to opaque black first means a pixel that no pass reaches reads 0xFF000000.
        device->Clear(0, nullptr, render::CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        shader->DrawBuffers(technique, quadVertices, quadIndices, 4, 6, 2, 20);
        // Leaves the device with no declaration, stream or index buffer bound once the draw is
        // done.
        device->SetVertexDeclaration(nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
    }

    std::uint32_t Pixel(render::Surface* surface) {
        std::vector<std::uint8_t> pixels;
        EXPECT_TRUE(engine->getRenderDevice()->ReadSurface(surface, &pixels, nullptr));
        std::uint32_t value = 0;
        // Takes the four bytes at the buffer's midpoint; every draw here paints the whole target
        // alike, so the exact pixel does not matter.
        std::memcpy(&value, pixels.data() + pixels.size() / 2, 4);
        return value;
    }

    std::uint32_t CentrePixel() {
        render::Surface* target = engine->getRenderDevice()->GetRenderTarget(0);
        const std::uint32_t value = Pixel(target);
        // GetRenderTarget hands back a surface that this caller must release.
        target->Release();
        return value;
    }

    // Only the quad resources that DrawQuad actually created are released, since a test may never
    // draw.
    ~ShaderTest() override {
        for (render::Resource* resource : {static_cast<render::Resource*>(quadVertices),
                                           static_cast<render::Resource*>(quadIndices),
                                           static_cast<render::Resource*>(declaration)}) {
            if (resource != nullptr) {
                resource->Release();
            }
        }
    }

    TempDir dir;
    std::unique_ptr<test::ScopedWorkingDirectory> folder;
    render::VertexBuffer* quadVertices = nullptr;
    render::IndexBuffer* quadIndices = nullptr;
    render::VertexDeclaration* declaration = nullptr;
};

// g_power has no type and so becomes a float, the matrix binds no constant, and g_rt names a file
// that does not exist.
const char* const kVariables = R"(
<Variables>
  <v type="vector" name="g_color" valuex="1" valuey="0" valuez="0" valuew="1"/>
  <v name="g_power" value="0.5"/>
  <v type="matrix" name="g_world_matrix"/>
  <v type="texture" name="g_rt" filename="missing.png"/>
</Variables>
)";

TEST_F(ShaderTest, DescriptionDeclaresConstantsAndDrawsWithThem) {
    Describe("shaders/plain.xml",
             std::string(kVariables) +
                 "<Techniques><t name=\"Plain\"/><t name=\"Three\"/></Techniques>");
    Shader* shader = Shaders()->getShader("shaders/plain.xml");
    ASSERT_NE(shader, nullptr);
    // Any spelling of the name finds the same shader.
    EXPECT_EQ(Shaders()->getShader("SHADERS/Plain.XML"), shader);

    auto* power = static_cast<ShaderDataFloat*>(Constants()->getConstant(shader, "g_power"));
    // The description gives g_power no type, so it is created as a float.
    ASSERT_NE(power, nullptr);  // no type: a float
    EXPECT_EQ(power->getKind(), SSD_FLOAT);
    EXPECT_FLOAT_EQ(power->value, 0.5f);
    auto* color = static_cast<ShaderDataVector*>(Constants()->getConstant(shader, "g_color"));
    EXPECT_EQ(color->value.x, 1.0f);
    // A matrix declaration binds nothing; a texture that does not load is null.
    EXPECT_EQ(Constants()->getConstant(shader, "g_world_matrix"), nullptr);
    ASSERT_NE(shader->getVariable("g_world_matrix"), nullptr);
    EXPECT_EQ(shader->getVariable("g_world_matrix")->constant, nullptr);
    EXPECT_EQ(static_cast<ShaderDataTexture*>(Constants()->getConstant(shader, "g_rt"))->value,
              nullptr);

    // Half red, straight through the identity matrix the effect starts with.
    DrawQuad(shader, "Plain");
    // The colour (1, 0, 0, 1) times 0.5 is 0.5 in red and alpha, which reads as 0x80 in both
    // bytes.
    EXPECT_EQ(CentrePixel(), 0x80800000u);
    power->value = 1.0f;
    DrawQuad(shader, "Plain");
    EXPECT_EQ(CentrePixel(), 0xFFFF0000u);
    EXPECT_EQ(shader->getCurrentTechnique()->getName(), "Plain");

    // Naming another technique makes it current; an unknown name keeps it.
    DrawQuad(shader, "Three");
    EXPECT_EQ(shader->getCurrentTechnique()->getName(), "Three");
    // DrawQuad clears before drawing, so the non-black pixel below shows that the "Nowhere" draw
    // still ran Three's passes.
    DrawQuad(shader, "Nowhere");
    EXPECT_EQ(shader->getCurrentTechnique()->getName(), "Three");
    // Pass 0's red is overwritten by green because that pass has no blending.
    EXPECT_EQ(CentrePixel(), 0xFF00FFFFu);  // green, then blue added
}

TEST_F(ShaderTest, GlobalBindingsFollowTheEngineConstants) {
    Describe("shaders/global.xml", std::string(kVariables) + R"(
<GlobalVariables>
  <g name="g_world_matrix"/>
  <g name="g_not_a_global"/>
</GlobalVariables>
<Techniques><t name="Plain"/></Techniques>)");
    Shader* shader = Shaders()->getShader("shaders/global.xml");
    ASSERT_NE(shader, nullptr);
    // A global binding points the shader's variable at the engine constant stored under the null
    // owner.
    EXPECT_EQ(shader->getVariable("g_world_matrix")->constant,
              Constants()->getConstant(nullptr, "g_world_matrix"));
    // A name with no engine global still gets a variable, just with a null constant.
    ASSERT_NE(shader->getVariable("g_not_a_global"), nullptr);
    EXPECT_EQ(shader->getVariable("g_not_a_global")->constant, nullptr);

    // The engine's world matrix now moves the quad: off screen to the right.
    static_cast<ShaderDataMatrix*>(Constants()->getConstant(nullptr, "g_world_matrix"))->value =
        math::Translation(3, 0, 0);
    DrawQuad(shader, "Plain");
    EXPECT_EQ(CentrePixel(), 0xFF000000u);
}

TEST_F(ShaderTest, SpecialPassesAreSkippedOrRenderIntoTheirTarget) {
    Describe("shaders/special.xml", std::string(kVariables) + R"(
<Techniques>
  <t name="Three">
    <!-- a comment first does not hide the passes -->
    <p pass="1" cubetex="1"/>
  </t>
  <t name="Target">
    <p pass="1" name="g_rt"/>
  </t>
</Techniques>)");
    // A leading comment inside a technique entry does not hide its passes, unlike a leading
    // comment in a Variables list (see ListsWhoseFirstChildIsACommentAreEmpty).
    Shader* shader = Shaders()->getShader("shaders/special.xml");
    ASSERT_NE(shader, nullptr);
    // Full power makes the colour pass draw pure red.
    static_cast<ShaderDataFloat*>(Constants()->getConstant(shader, "g_power"))->value = 1.0f;

    // Pass 1 (green) is skipped: red, then blue added.
    DrawQuad(shader, "Three");
    // Red plus the additive blue gives 0xFFFF00FF.
    EXPECT_EQ(CentrePixel(), 0xFFFF00FFu);

    // Pass 1 draws red into its own 128 x 128 target, published as g_rt,
    // which pass 2 shows with red and blue swapped.
    DrawQuad(shader, "Target");
    EXPECT_EQ(CentrePixel(), 0xFF0000FFu);
    const auto* pass =
        dynamic_cast<const ShaderPassSimple*>(shader->getTechniques()[1]->getPasses().at(0));
    ASSERT_NE(pass, nullptr);
    const PassTarget& target = pass->getTarget();
    ASSERT_NE(target.texture, nullptr);
    EXPECT_EQ(target.texture->getWidth(), 128u);
    EXPECT_EQ(target.texture->getFormat(), render::Format::A8R8G8B8);
    EXPECT_EQ(target.clearFlags, 1u);
    EXPECT_EQ(static_cast<ShaderDataTexture*>(Constants()->getConstant(shader, "g_rt"))->value,
              target.texture);
    render::Surface* surface = target.texture->GetSurfaceLevel(0);
    EXPECT_EQ(Pixel(surface), 0xFFFF0000u);
    surface->Release();
}

TEST_F(ShaderTest, APassAttributeThatIsNotAWholeNumberMatchesNoPass) {
    // "Add" draws red, then adds blue; skipping pass 0 leaves blue, skipping
    // pass 1 leaves red.
    struct Case {
        const char* attribute;
        std::uint32_t pixel;
    };
    // Passes are numbered from 0, and surrounding spaces are accepted. A negative, non-numeric,
    // fractional, trailing-junk, empty, or too-large-for-32-bit value matches no pass, so both
    // passes draw and red plus blue gives 0xFFFF00FF.
    const Case cases[] = {
        {"", 0xFF0000FFu},  // no attribute: pass 0
        {"pass=\"0\"", 0xFF0000FFu},
        {"pass=\" 1 \"", 0xFFFF0000u},
        {"pass=\"-1\"", 0xFFFF00FFu},
        {"pass=\"x\"", 0xFFFF00FFu},
        {"pass=\"1.5\"", 0xFFFF00FFu},
        {"pass=\"1x\"", 0xFFFF00FFu},
        {"pass=\"\"", 0xFFFF00FFu},
        {"pass=\"99999999999\"", 0xFFFF00FFu},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        // getShader returns the already-loaded shader for a name it has seen, so each case needs a
        // fresh file name to force a fresh load.
        const std::string name = "shaders/pass" + std::to_string(number++) + ".xml";
        Describe(name, std::string(kVariables) + "<Techniques><t name=\"Add\"><p " + c.attribute +
                           " cubetex=\"1\"/></t></Techniques>");
        Shader* shader = Shaders()->getShader(name);
        ASSERT_NE(shader, nullptr);
        static_cast<ShaderDataFloat*>(Constants()->getConstant(shader, "g_power"))->value = 1.0f;
        DrawQuad(shader, "Add");
        EXPECT_EQ(CentrePixel(), c.pixel);
    }
}

TEST_F(ShaderTest, RenderTargetFormatsRenderOrAreReported) {
    // The recorder captures the message boxes that the engine raises while it lives.
    test::MessageBoxRecorder boxes;
    struct Case {
        std::uint32_t format;
        bool renders;
    };
    const Case cases[] = {
        {21, true},  {22, true},   {111, true}, {112, true},
        {113, true}, {114, true},  {116, true}, {75, false},
        {80, false}, {999, false}, {0, false},  {render::MakeFourCC('D', 'X', 'T', '1'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Boxes are cleared per case so each count reflects only that case.
        boxes.boxes.clear();
        const std::string name = "shaders/format" + std::to_string(c.format) + ".xml";
        Describe(name, std::string(kVariables) +
                           "<Techniques><t name=\"Target\"><p pass=\"1\" name=\"g_rt\" format=\"" +
                           std::to_string(c.format) + "\"/></t></Techniques>");
        Shader* shader = Shaders()->getShader(name);
        ASSERT_NE(shader, nullptr);
        static_cast<ShaderDataFloat*>(Constants()->getConstant(shader, "g_power"))->value = 1.0f;
        const auto* pass =
            dynamic_cast<const ShaderPassSimple*>(shader->getTechniques()[0]->getPasses().at(0));
        ASSERT_NE(pass, nullptr);
        DrawQuad(shader, "Target");
        if (c.renders) {
            EXPECT_TRUE(boxes.boxes.empty());
            ASSERT_NE(pass->getTarget().texture, nullptr);
            EXPECT_EQ(static_cast<std::uint32_t>(pass->getTarget().texture->getFormat()), c.format);
            // Red rendered into the target reads back as blue through the
            // swapping pass, whatever channels the format keeps beside red.
            EXPECT_EQ(CentrePixel(), 0xFF0000FFu);
        } else {
            EXPECT_EQ(pass->getTarget().texture, nullptr);
            // A rejected format raises exactly one error box, and the pass is left without a
            // target texture.
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].caption, "Shader Error");
            EXPECT_EQ(boxes.boxes[0].icon, platform::MessageBoxIcon::Error);
            const std::string& text = boxes.boxes[0].text;
            EXPECT_NE(text.find(name), std::string::npos) << text;
            EXPECT_NE(text.find("format " + std::to_string(c.format)), std::string::npos) << text;
            // The text names the description file, the rejected format number and the technique in
            // quotes.
            EXPECT_NE(text.find("'Target'"), std::string::npos) << text;
        }
    }
}

// A comment as the first child of Variables hides every declaration after it, so neither a
// constant nor a variable exists.
TEST_F(ShaderTest, ListsWhoseFirstChildIsACommentAreEmpty) {
    Describe("shaders/comment.xml", R"(
<Variables><!-- hides the list --><v name="g_power" value="1"/></Variables>
<Techniques><t name="Plain"/></Techniques>)");
    Shader* shader = Shaders()->getShader("shaders/comment.xml");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Constants()->getConstant(shader, "g_power"), nullptr);
    EXPECT_EQ(shader->getVariable("g_power"), nullptr);
}

// The second declaration's add is refused as a duplicate, so the first value, 0.25, stays and the
// variable binds to that constant.
TEST_F(ShaderTest, ADuplicateDeclarationWritesNothing) {
    Describe("shaders/twice.xml", R"(
<Variables><v name="g_power" value="0.25"/><v name="g_power" value="0.75"/></Variables>
<Techniques><t name="Plain"/></Techniques>)");
    Shader* shader = Shaders()->getShader("shaders/twice.xml");
    ASSERT_NE(shader, nullptr);
    auto* power = static_cast<ShaderDataFloat*>(Constants()->getConstant(shader, "g_power"));
    EXPECT_FLOAT_EQ(power->value, 0.25f);
    EXPECT_EQ(shader->getVariable("g_power")->constant, power);
}

// Four descriptions fail in turn: one with no file attribute, one with no techniques, one whose
// effect does not compile, and one that is not XML. Only the compile failure is reported; the
// other three fail silently.
TEST_F(ShaderTest, RejectedDescriptionsAreRetriedAndLeaveNothingBehind) {
    test::MessageBoxRecorder boxes;
    struct Case {
        const char* name;
        std::string text;
        bool box;
    };
    const Case cases[] = {
        {"shaders/nofile.xml", "<Shader><Techniques><t name=\"Plain\"/></Techniques></Shader>",
         false},
        {"shaders/notechnique.xml",
         "<Shader file=\"shaders/fill.fx\"><Variables><v name=\"g_power\"/></Variables></Shader>",
         false},
        {"shaders/broken.xml", "<Shader file=\"shaders/broken.fx\"><Techniques/></Shader>", true},
        {"shaders/notxml.xml", "this is not XML <<<", false},
    };
    dir.write("shaders/broken.fx",
              "#vertex v\nvoid main() { gl_Position = vec4(0.0); }\n#fragment f\nout vec4 c;\n"
              "void main() { c = undeclared; }\n#technique T\npass\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(c.name, c.text);
        boxes.boxes.clear();
        EXPECT_EQ(Shaders()->getShader(c.name), nullptr);
        // A failed load is not remembered: the second call loads again, which is why the broken
        // case raises two boxes.
        EXPECT_EQ(Shaders()->getShader(c.name), nullptr);  // tried again
        if (c.box) {
            ASSERT_EQ(boxes.boxes.size(), 2u);
            EXPECT_EQ(boxes.boxes[0].caption, "Shader Error");
            EXPECT_EQ(boxes.boxes[0].icon, platform::MessageBoxIcon::Error);
            EXPECT_NE(boxes.boxes[0].text.find("shaders/broken.fx:5"), std::string::npos)
                << boxes.boxes[0].text;
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
    // A description that does not exist also yields null.
    EXPECT_EQ(Shaders()->getShader("shaders/absent.xml"), nullptr);
}

}  // namespace
}  // namespace quor::graphic

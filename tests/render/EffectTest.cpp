/*
 * Tests effects from source text to pixels. ParseEffectSource splits a source into named vertex
 * and fragment stages, sampler directives and techniques of passes. Each failure message starts
 * with the given file name and a line number. A created effect hands out parameter and technique
 * handles by name. Drawing with it follows one order: Begin reports the pass count, then BeginPass
 * and EndPass bracket each pass, and End closes. Values set inside a pass reach the shaders only
 * after CommitChanges. End puts back the render states that the passes changed, unless Begin was
 * given kEffectDoNotSaveState.
 */
#include "render/Effect.h"

#include <gtest/gtest.h>

#include "render/Device.h"
#include "render/EffectSource.h"
#include "support/RenderFixture.h"
#include "support/TempDir.h"

namespace quor::render {
namespace {

using math::Matrix;
using test::ColorVertex;
using test::RenderTest;

// A full-screen fill in a colour parameter, with a second technique that
// adds a texture and turns culling off.
const char* const kFillEffect = R"(// shared by both stages
uniform vec4 g_color;
uniform float g_scale;

#vertex quad
layout(location = 0) in vec3 position;
layout(location = 3) in vec2 texcoord0;
out vec2 uv;
void main() { uv = texcoord0; gl_Position = vec4(position.xy * g_scale, position.z, 1.0); }

#fragment fill
out vec4 color;
void main() { color = g_color; }

#fragment textured
#sampler g_tex0 filter=point mip=none address=clamp
uniform sampler2D g_tex0;
in vec2 uv;
out vec4 color;
void main() { color = texture(g_tex0, uv) * g_color; }

#technique Fill
pass vertex=quad fragment=fill depth_test=off

#technique Textured
// comments and blank lines are fine here

pass vertex=quad fragment=textured cull=none depth_write=off
)";

TEST(EffectSource, MalformedFilesNameTheLineAndTheReason) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"#vertex v\nvoid main(){}\n#fragment f\nvoid main(){}\n",
         "fx:1: the effect has no technique"},
        {"#vertex v\n#fragment f\n#technique T\npass vertex=v fragment=f wobble=on\n",
         "fx:4: unknown pass setting 'wobble'"},
        {"#vertex v\n#fragment f\n#technique T\npass cull=sideways\n",
         "fx:4: unknown value 'sideways' for cull"},
        {"#vertex v\n#fragment f\n#technique T\npass vertex=w\n", "fx:4: no vertex stage 'w'"},
        {"#vertex a\n#vertex b\n#fragment f\n#technique T\npass fragment=f\n",
         "fx:5: the pass names no vertex stage"},
        {"#vertex v\n#vertex v\n", "fx:2: a stage named 'v' exists already"},
        {"#vertex v\n#fragment f\n#technique T\n", "fx:3: technique 'T' has no pass"},
        {"#vertex v\n#fragment f\n#technique T\ndraw everything\n", "fx:4: expected a pass"},
        {"#sampler s wobble=1\n", "fx:1: unknown sampler setting 'wobble'"},
        {"#vertex v\n#fragment f\n#technique T\npass blend=alpha,one\n",
         "fx:4: unknown value 'alpha'"},
    };
    for (const Case& c : cases) {
        EffectSource source;
        std::string errors;
        // The name "fx" passed here becomes the prefix of every message, followed by the line
        // number counted from 1.
        EXPECT_FALSE(ParseEffectSource(c.text, "fx", &source, &errors)) << c.text;
        // The check is for a substring rather than an equal string, so the error text may hold
        // more than the one expected message.
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

TEST(EffectSource, SectionsKeepTheirLinesAndPassesTheirStates) {
    EffectSource source;
    std::string errors;
    ASSERT_TRUE(ParseEffectSource(kFillEffect, "fill.fx", &source, &errors)) << errors;
    // The stages are quad, fill and textured, kept in the order they appear in the source.
    ASSERT_EQ(source.stages.size(), 3u);
    EXPECT_EQ(source.stages[0].name, "quad");
    EXPECT_EQ(source.stages[0].firstLine, 6);
    // Stage 2 is the "textured" fragment stage.
    EXPECT_FALSE(source.stages[2].vertex);
    ASSERT_EQ(source.samplers.size(), 1u);
    EXPECT_EQ(source.samplers[0].name, "g_tex0");
    ASSERT_EQ(source.techniques.size(), 2u);
    const auto& pass = source.techniques[1].passes.at(0);
    EXPECT_EQ(pass.fragment, "textured");
    // vertex= and fragment= name stages and are not render states. Only cull=none and
    // depth_write=off become states, kept in the order they are written on the pass line.
    ASSERT_EQ(pass.states.size(), 2u);
    EXPECT_EQ(pass.states[0].first, RenderState::CullMode);
    EXPECT_EQ(pass.states[0].second, static_cast<std::uint32_t>(CullMode::None));
    // The directive line of the sampler stays in the code as an empty line.
    EXPECT_EQ(source.stages[2].code.substr(0, 1), "\n");
}

// RenderTest supplies the device, DrawTextured and BackBufferPixel that these tests draw and read
// back through.
class EffectTest : public RenderTest {
protected:
    // Draws the unit quad (clip space) through every pass of the current
    // technique.
    void DrawQuad(Effect* effect) {
        // Begin overwrites this with the current technique's pass count.
        unsigned int passes = 0;
        ASSERT_TRUE(effect->Begin(&passes, 0));
        for (unsigned int pass = 0; pass < passes; ++pass) {
            ASSERT_TRUE(effect->BeginPass(pass));
            // Each vertex is x, y, z, u, v: the four clip-space corners at depth 0.5, with texture
            // coordinates running 0 to 1 across the quad.
            ASSERT_TRUE(DrawTextured({{-1, 1, 0.5f, 0, 0},
                                      {1, 1, 0.5f, 1, 0},
                                      {1, -1, 0.5f, 1, 1},
                                      {-1, -1, 0.5f, 0, 1}}));
            ASSERT_TRUE(effect->EndPass());
        }
        ASSERT_TRUE(effect->End());
    }
};

TEST_F(EffectTest, ParametersAreFoundByNameAndDrawnWith) {
    std::string errors;
    Effect* effect = Effect::CreateFromSource(device.get(), kFillEffect, "fill.fx", &errors);
    ASSERT_NE(effect, nullptr) << errors;
    const EffectHandle color = effect->GetParameterByName("g_color");
    const EffectHandle scale = effect->GetParameterByName("g_scale");
    const EffectHandle texture = effect->GetParameterByName("g_tex0");
    // Handles of parameters that do not exist compare equal to kNoHandle.
    ASSERT_NE(color, kNoHandle);
    EXPECT_EQ(effect->GetParameterType(color), ParameterType::Vector);
    EXPECT_EQ(effect->GetParameterType(texture), ParameterType::Texture);
    EXPECT_EQ(effect->GetParameterByName("g_missing"), kNoHandle);
    // g_color is a Vector parameter, so a setter of another type fails instead of converting.
    EXPECT_FALSE(effect->SetMatrix(color, Matrix()));  // wrong type
    EXPECT_FALSE(effect->SetFloat(kNoHandle, 1.0f));

    // A technique handle is its index in declaration order, and the name lookup is case-sensitive.
    EXPECT_EQ(effect->GetTechniqueByName("Fill"), 0);
    EXPECT_EQ(effect->GetTechniqueByName("fill"), kNoHandle);
    ASSERT_TRUE(effect->SetVector(color, {0, 1, 0, 1}));
    // The vertex stage multiplies x and y by g_scale, so 0.5 shrinks the quad to the central half
    // of clip space.
    ASSERT_TRUE(effect->SetFloat(scale, 0.5f));
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    DrawQuad(effect);
    // The vector {0,1,0,1} is read back as ARGB 0xFF00FF00, opaque green.
    EXPECT_EQ(BackBufferPixel(32, 32), 0xFF00FF00u);
    EXPECT_EQ(BackBufferPixel(4, 4), 0xFF000000u);  // the quad was scaled to half

    // The second technique samples a texture; values set before Begin reach
    // its pass too.
    Texture* red = device->CreateTexture(1, 1, 1, 0, Format::A8R8G8B8);
    LockedRect locked;
    ASSERT_TRUE(red->LockRect(0, &locked));
    *static_cast<std::uint32_t*>(locked.bits) = 0xFFFF0000;
    red->UnlockRect(0);
    ASSERT_TRUE(effect->SetTexture(texture, red));
    red->Release();  // the effect holds its own reference
    // The technique is switched before Begin, which picks up the technique current at that time.
    ASSERT_TRUE(effect->SetTechnique(effect->GetTechniqueByName("Textured")));
    ASSERT_TRUE(effect->SetVector(color, {1, 1, 1, 1}));
    ASSERT_TRUE(effect->SetFloat(scale, 1.0f));
    // With scale 1 the quad covers the whole target. The red texel times white gives red, even at
    // the corner pixel that the first draw left black.
    DrawQuad(effect);
    EXPECT_EQ(BackBufferPixel(4, 4), 0xFFFF0000u);
    effect->Release();
}

TEST_F(EffectTest, PassStatesAreRestoredAtEndUnlessAskedNotTo) {
    std::string errors;
    Effect* effect = Effect::CreateFromSource(device.get(), kFillEffect, "fill.fx", &errors);
    ASSERT_NE(effect, nullptr) << errors;
    effect->SetTechnique(effect->GetTechniqueByName("Textured"));
    // The cull mode is set to a value that differs from the pass's cull=none, so the test can see
    // whether End restores it.
    device->SetRenderState(RenderState::CullMode,
                           static_cast<std::uint32_t>(CullMode::Counterclockwise));
    unsigned int passes = 0;
    ASSERT_TRUE(effect->Begin(&passes, 0));
    EXPECT_EQ(passes, 1u);
    ASSERT_TRUE(effect->BeginPass(0));
    // Inside the pass, the pass's own states are in effect.
    EXPECT_EQ(device->GetRenderState(RenderState::CullMode),
              static_cast<std::uint32_t>(CullMode::None));
    EXPECT_EQ(device->GetRenderState(RenderState::DepthWriteEnable), 0u);
    // Passes do not nest, so a second BeginPass before EndPass fails.
    EXPECT_FALSE(effect->BeginPass(0));  // already in a pass
    effect->EndPass();
    effect->End();
    // After End the cull mode set earlier is back, and depth writing is on again, read as 1. The
    // shader program is unbound.
    EXPECT_EQ(device->GetRenderState(RenderState::CullMode),
              static_cast<std::uint32_t>(CullMode::Counterclockwise));
    EXPECT_EQ(device->GetRenderState(RenderState::DepthWriteEnable), 1u);
    EXPECT_EQ(device->GetShaderProgram(), nullptr);

    // With kEffectDoNotSaveState nothing is put back, so the pass's cull=none outlives End.
    ASSERT_TRUE(effect->Begin(&passes, kEffectDoNotSaveState));
    effect->BeginPass(0);
    effect->EndPass();
    effect->End();
    EXPECT_EQ(device->GetRenderState(RenderState::CullMode),
              static_cast<std::uint32_t>(CullMode::None));
    effect->Release();
}

TEST_F(EffectTest, CommitChangesSendsValuesSetInsideAPass) {
    std::string errors;
    Effect* effect = Effect::CreateFromSource(device.get(), kFillEffect, "fill.fx", &errors);
    ASSERT_NE(effect, nullptr) << errors;
    const EffectHandle color = effect->GetParameterByName("g_color");
    effect->SetFloat(effect->GetParameterByName("g_scale"), 1.0f);
    effect->SetVector(color, {1, 0, 0, 1});
    unsigned int passes = 0;
    ASSERT_TRUE(effect->Begin(&passes, 0));
    // Red is set before Begin and reaches the pass through BeginPass.
    ASSERT_TRUE(effect->BeginPass(0));
    // This change made inside the open pass would not reach the draw without the CommitChanges
    // call that follows. The expected blue, 0xFF0000FF, shows that it did.
    effect->SetVector(color, {0, 0, 1, 1});
    ASSERT_TRUE(effect->CommitChanges());
    ASSERT_TRUE(DrawTextured(
        {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}}));
    effect->EndPass();
    effect->End();
    EXPECT_EQ(BackBufferPixel(32, 32), 0xFF0000FFu);
    effect->Release();
}

TEST_F(EffectTest, CompileErrorsNameTheFileAndLine) {
    const std::string broken =
        "uniform vec4 g_color;\n"  // 1
        "#vertex v\n"              // 2
        "layout(location = 0) in vec3 position;\n"
        "void main() { gl_Position = vec4(position, 1.0); }\n"
        "#fragment f\n"                        // 5
        "out vec4 color;\n"                    // 6
        "void main() { color = g_colour; }\n"  // 7: misspelt
        "#technique T\n"
        "pass\n";
    std::string errors;
    EXPECT_EQ(Effect::CreateFromSource(device.get(), broken, "shaders/broken.fx", &errors),
              nullptr);
    EXPECT_NE(errors.find("shaders/broken.fx:7"), std::string::npos) << errors;

    test::TempDir dir;
    // Reading a file that does not exist fails, with the path in the message.
    EXPECT_EQ(Effect::CreateFromFile(device.get(), dir.file("missing.fx"), &errors), nullptr);
    EXPECT_NE(errors.find("missing.fx"), std::string::npos) << errors;

    // write returns the path of the file it created inside the temporary directory.
    const std::string path = dir.write("fill.fx", kFillEffect);
    Effect* effect = Effect::CreateFromFile(device.get(), path, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    effect->Release();
}

}  // namespace
}  // namespace quor::render

#include "graphic/PostEffectControl.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graph/Camera.h"
#include "graphic/Shader.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "render/Device.h"
#include "support/EngineFixture.h"
#include "support/MathMatchers.h"
#include "support/Pictures.h"
#include "support/TempDir.h"
#include "support/WorkingDirectory.h"

namespace quor::graphic {
namespace {

// Shows g_tex0 with its red and blue swapped, brightened by g_power.
const char* const kSwapEffect = R"(uniform sampler2D g_tex0;
uniform float g_power;
#vertex quad
layout(location = 0) in vec3 position;
layout(location = 3) in vec2 texcoord0;
out vec2 uv;
void main() { uv = texcoord0; gl_Position = vec4(position, 1.0); }
#fragment swap
in vec2 uv;
out vec4 color;
void main() { color = texture(g_tex0, uv).bgra + vec4(g_power); }
#technique Default
pass cull=none depth_test=off
)";

class PostEffectTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        folder = std::make_unique<test::ScopedWorkingDirectory>(dir.path());
        std::filesystem::create_directory("shaders");
        dir.write("shaders/swap.fx", kSwapEffect);
        dir.write("shaders/post.xml", R"(<Post file="shaders/swap.fx">
  <Variables><v name="g_power" value="0"/></Variables>
  <GlobalVariables><g name="g_tex0"/></GlobalVariables>
  <Techniques><t name="Default"/></Techniques>
</Post>)");
        device = engine->getRenderDevice();
        // The source: red in the top half, green in the bottom half.
        source = device->CreateTexture(16, 16, 1, 0, render::Format::A8R8G8B8);
        render::LockedRect locked;
        ASSERT_TRUE(source->LockRect(0, &locked));
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const std::uint32_t texel = y < 8 ? 0xFFFF0000 : 0xFF00FF00;
                std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4,
                            &texel, 4);
            }
        }
        source->UnlockRect(0);
    }
    void TearDown() override {
        source->Release();
        folder.reset();
        test::EngineTest::TearDown();
    }
    std::uint32_t BackBufferPixel(std::uint32_t x, std::uint32_t y) {
        render::Surface* back = device->GetBackBuffer();
        std::vector<std::uint8_t> pixels;
        std::uint32_t pitch = 0;
        EXPECT_TRUE(device->ReadSurface(back, &pixels, &pitch));
        back->Release();
        std::uint32_t value = 0;
        std::memcpy(&value, pixels.data() + y * pitch + x * 4, 4);
        return value;
    }

    test::TempDir dir;
    std::unique_ptr<test::ScopedWorkingDirectory> folder;
    render::Device* device = nullptr;
    render::Texture* source = nullptr;
};

TEST_F(PostEffectTest, WithoutAnEffectTheSourceFillsTheScreen) {
    PostEffectControl* post = engine->getPostEffectControl();
    EXPECT_EQ(post->getEffect(), nullptr);
    post->Draw(source);
    EXPECT_EQ(BackBufferPixel(32, 4), 0xFFFF0000u);  // the top of the source at the top
    EXPECT_EQ(BackBufferPixel(32, 44), 0xFF00FF00u);
    // The quad covers the corners. (The outermost pixels of a magnified
    // source take in the opposite edge, as a wrapping sampler does.)
    EXPECT_EQ(BackBufferPixel(1, 1), 0xFFFF0000u);
}

TEST_F(PostEffectTest, TheEffectSamplesTheSourceThroughGTex0) {
    PostEffectControl* post = engine->getPostEffectControl();
    post->SetEffect("shaders/POST.xml", "Default");
    ASSERT_NE(post->getEffect(), nullptr);
    device->SetRenderState(render::RenderState::FillMode,
                           static_cast<std::uint32_t>(render::FillMode::Wireframe));
    post->Draw(source);
    EXPECT_EQ(BackBufferPixel(32, 4), 0xFF0000FFu);  // red shown as blue
    EXPECT_EQ(BackBufferPixel(32, 44), 0xFF00FF00u);
    auto* tex0 = engine->getShaderControl()->getConstants()->getGlobal<ShaderDataTexture>("g_tex0");
    EXPECT_EQ(tex0->value, source);
    // The fill mode is put back, even wireframe.
    EXPECT_EQ(device->GetRenderState(render::RenderState::FillMode),
              static_cast<std::uint32_t>(render::FillMode::Wireframe));

    // The demo's fade: a shader-owned g_power.
    auto* power = static_cast<ShaderDataFloat*>(
        engine->getShaderControl()->getConstants()->getConstant(post->getEffect(), "g_power"));
    ASSERT_NE(power, nullptr);
    power->value = 1.0f;
    post->Draw(source);
    EXPECT_EQ(BackBufferPixel(32, 4), 0xFFFFFFFFu);

    // An effect that cannot be loaded switches the post effect off.
    post->SetEffect("shaders/missing.xml", "Default");
    EXPECT_EQ(post->getEffect(), nullptr);
    post->Draw(source);
    EXPECT_EQ(BackBufferPixel(32, 4), 0xFFFF0000u);
}

TEST_F(PostEffectTest, EngineDrawPutsTheRenderTargetOnScreen) {
    // The engine's render target is black until a scene draws; paint it.
    render::Surface* target = engine->getRenderTargetTexture()->GetSurfaceLevel(0);
    render::Surface* back = device->GetRenderTarget(0);
    device->SetRenderTarget(0, target);
    device->Clear(0, nullptr, render::CLEAR_TARGET, 0xFF123456, 1.0f, 0);
    device->SetRenderTarget(0, back);
    target->Release();
    back->Release();
    engine->Draw();
    EXPECT_EQ(BackBufferPixel(32, 24), 0xFF123456u);
}

// The colour of one 8 x 8 cell of a picture: its column in red, its row in
// green.
std::uint32_t CellColor(int column, int row) {
    return 0xFF000080u | std::uint32_t(column * 32 + 16) << 16 | std::uint32_t(row * 32 + 16) << 8;
}

TEST_F(PostEffectTest, WithoutAnEffectTheFrameReachesTheWholeBackBufferUpright) {
    // The engine's render target holds a picture of 8 x 6 cells, one texel
    // to a back-buffer pixel.
    render::Texture* target = engine->getRenderTargetTexture();
    render::LockedRect locked;
    ASSERT_TRUE(target->LockRect(0, &locked, nullptr, render::LOCK_DISCARD));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t texel = CellColor(x / 8, y / 8);
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, &texel,
                        4);
        }
    }
    ASSERT_TRUE(target->UnlockRect(0));
    engine->Draw();
    render::Surface* back = device->GetBackBuffer();
    test::SavePicture(device, back, "post-effect-none-back-buffer");
    back->Release();

    const struct {
        const char* where;
        int column, row;
    } cells[] = {
        {"top left", 0, 0},   {"top right", 7, 0},   {"bottom left", 0, 5}, {"bottom right", 7, 5},
        {"top middle", 4, 0}, {"left middle", 0, 3}, {"middle", 3, 2},      {"middle", 4, 3},
    };
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.where);
        EXPECT_EQ(BackBufferPixel(cell.column * 8 + 4, cell.row * 8 + 4),
                  CellColor(cell.column, cell.row));
    }
    // The camera's projection is what later draws get.
    EXPECT_TRUE(test::Near(device->GetTransform(render::TransformType::Projection),
                           *engine->getCurrentCamera()->getProj()));
}

}  // namespace
}  // namespace quor::graphic

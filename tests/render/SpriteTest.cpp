// The sprite batch, checked by the pixels it leaves in the back buffer.
#include "render/Sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "support/RenderFixture.h"

namespace quor::render {
namespace {

using math::Matrix;
using math::Vector3;

// Colours pack alpha in the top byte, then red, green and blue, as the A8R8G8B8 textures store
// them; ColorNear compares only the low three bytes.
constexpr Color kBlack = 0xFF000000;
constexpr Color kRed = 0xFFFF0000;
constexpr Color kGreen = 0xFF00FF00;
constexpr Color kBlue = 0xFF0000FF;
constexpr Color kWhite = 0xFFFFFFFF;
// A quarter turn for math::RotationZ in the rotation case.
constexpr float kHalfPi = 1.57079632679f;

// Each test gets a fresh Sprite on the fixture's device, the 8 x 8 quadrant texture and a back
// buffer cleared to black, so probes read black wherever nothing was drawn.
class SpriteTest : public test::RenderTest {
protected:
    // The base SetUp must run first because the device it creates is what Sprite::Create and
    // MakeTexture use.
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_NE(device, nullptr);
        std::string error;
        sprite = Sprite::Create(device.get(), &error);
        // A fatal failure here returns from SetUp, and gtest then skips the test body; quadrants
        // stays null in that case.
        ASSERT_NE(sprite, nullptr) << error;
        // 8 x 8 in four quadrants: red, green / blue, half-transparent white.
        quadrants = MakeTexture(8, 8, [](int x, int y) -> Color {
            // Texel (x, y) with y below 4 is in the top half, so (1, 1) is red and (6, 1) green;
            // the bottom half gives blue and, at bottom right, white with alpha 0x80.
            if (y < 4) {
                return x < 4 ? kRed : kGreen;
            }
            return x < 4 ? kBlue : 0x80FFFFFF;
        });
        ClearBlack();
    }
    // The sprite is destroyed before the texture is released and before the base TearDown, so it
    // still has its device while it goes; the null check covers a SetUp that stopped before the
    // texture was made.
    void TearDown() override {
        sprite.reset();
        if (quadrants != nullptr) {
            quadrants->Release();
        }
        RenderTest::TearDown();
    }

    // Calls `fill` once per texel and returns a texture the caller owns and must Release.
    template <typename Fill>
    Texture* MakeTexture(int width, int height, Fill fill) {
        Texture* texture = device->CreateTexture(width, height, 1, 0, Format::A8R8G8B8);
        LockedRect locked;
        EXPECT_TRUE(texture->LockRect(0, &locked, nullptr, LOCK_DISCARD));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Color color = fill(x, y);
                // Rows start `pitch` bytes apart rather than width * 4, so any padding the lock
                // reports is skipped; each texel takes the four bytes of the Color as held in
                // memory.
                std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4,
                            &color, 4);
            }
        }
        texture->UnlockRect(0);
        return texture;
    }
    // Clearing depth to 1.0 as well is what lets DeviceStateIsPutBack expect 1.0 in the depth
    // surface after drawing.
    void ClearBlack() { device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_DEPTH, kBlack, 1.0f, 0); }

    std::unique_ptr<Sprite> sprite;
    Texture* quadrants = nullptr;
};

// Red, green and blue each within `tolerance`; alpha is not compared.
::testing::AssertionResult ColorNear(Color actual, Color expected, int tolerance = 2) {
    // Shifts 0, 8 and 16 pick blue, green and red. For example 0xFF7F0000 against kRed gives 127
    // against 255 at shift 16, a gap of 128, so it fails at the default tolerance of 2.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
        if (std::abs(a - e) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << "0x" << (actual & 0xFFFFFF)
                                                 << " is not near 0x" << (expected & 0xFFFFFF);
        }
    }
    return ::testing::AssertionSuccess();
}

// Each case clears, opens a batch with its own flags, draws one sprite and reads single pixels.
// With the texture at (10, 20), pixel (16, 21) is texel (6, 1), which is green, and (18, 21) is
// just past the 8 texels, which is black.
TEST_F(SpriteTest, DrawPlacesTintsBlendsAndTransforms) {
    struct Probe {
        std::uint32_t x, y;
        Color expected;
    };
    struct Case {
        const char* name;
        bool textured;
        Rect source;  // whole texture when empty
        Vector3 centre;
        Vector3 position;
        Matrix transform;
        Color color;
        std::uint32_t flags;
        std::vector<Probe> probes;
    };
    // A white rectangle with alpha 0x80 blended over black comes out near 0x80 in each channel.
    const Color halfGray = 0xFF808080;
    // In the blending case the red texel's alpha 0xFF times the colour's 0x80 gives about half
    // red, 0x80, while the corner texel's 0x80 times 0x80 gives about a quarter, 0x40. After
    // scaling by 2 and moving by 10 the sprite spans 10 to 26, so pixel 24 is texel 7. In the
    // rotation case the probes place texel (x, y) near (40 - y, 10 + x).
    const Case cases[] = {
        {"whole texture at its position",
         true,
         {},
         {},
         {10, 20, 0},
         Matrix::Identity(),
         kWhite,
         0,
         {{11, 21, kRed},
          {16, 21, kGreen},
          {11, 26, kBlue},
          {16, 26, kWhite},
          {9, 21, kBlack},
          {18, 21, kBlack},
          {11, 28, kBlack}}},
        {"source rectangle picks a quadrant",
         true,
         {4, 0, 8, 4},
         {},
         {0, 0, 0},
         Matrix::Identity(),
         kWhite,
         0,
         {{1, 1, kGreen}, {3, 3, kGreen}, {5, 1, kBlack}, {1, 5, kBlack}}},
        {"centre is placed at the position",
         true,
         {},
         {4, 4, 0},
         {32, 32, 0},
         Matrix::Identity(),
         kWhite,
         0,
         {{29, 29, kRed}, {34, 34, kWhite}, {27, 29, kBlack}}},
        {"colour tints the texels",
         true,
         {},
         {},
         {0, 0, 0},
         Matrix::Identity(),
         0xFF00FFFF,
         0,
         {{1, 1, kBlack}, {6, 1, kGreen}, {1, 6, kBlue}, {6, 6, 0xFF00FFFF}}},
        {"alpha blending: texel alpha times colour alpha",
         true,
         {},
         {},
         {0, 0, 0},
         Matrix::Identity(),
         0x80FFFFFF,
         SPRITE_ALPHABLEND,
         {{1, 1, 0xFF800000}, {6, 6, 0xFF404040}}},
        {"without alpha blending alpha is ignored",
         true,
         {},
         {},
         {0, 0, 0},
         Matrix::Identity(),
         0x80FFFFFF,
         0,
         {{1, 1, kRed}, {6, 6, kWhite}}},
        {"transform scales, then moves",
         true,
         {},
         {},
         {0, 0, 0},
         math::Scaling(2, 2, 1) * math::Translation(10, 10, 0),
         kWhite,
         0,
         {{11, 11, kRed}, {24, 11, kGreen}, {24, 24, kWhite}, {26, 11, kBlack}, {11, 26, kBlack}}},
        {"rotation turns right into down",
         true,
         {},
         {},
         {0, 0, 0},
         math::RotationZ(kHalfPi) * math::Translation(40, 10, 0),
         kWhite,
         0,
         {{38, 11, kRed}, {38, 16, kGreen}, {33, 11, kBlue}, {42, 11, kBlack}}},
        {"no texture: a solid rectangle of the source's size",
         false,
         {0, 0, 5, 3},
         {},
         {2, 2, 0},
         Matrix::Identity(),
         0xFFFF00FF,
         0,
         {{2, 2, 0xFFFF00FF}, {6, 4, 0xFFFF00FF}, {7, 3, kBlack}, {3, 5, kBlack}}},
        {"no texture, half alpha, blended",
         false,
         {0, 0, 4, 4},
         {},
         {0, 0, 0},
         Matrix::Identity(),
         0x80FFFFFF,
         SPRITE_ALPHABLEND,
         {{1, 1, halfGray}}},
    };
    // ClearBlack runs for every case so earlier cases leave nothing under the probes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBlack();
        ASSERT_TRUE(sprite->Begin(c.flags));
        ASSERT_TRUE(sprite->SetTransform(c.transform));
        // A source left all zero is sent as a null rectangle, which asks for the whole texture.
        const bool wholeTexture = c.source.right == 0 && c.source.bottom == 0;
        // With a null texture the sprite's size comes only from the source rectangle, as the
        // solid-rectangle cases rely on.
        ASSERT_TRUE(sprite->Draw(c.textured ? quadrants : nullptr,
                                 wholeTexture ? nullptr : &c.source, &c.centre, &c.position,
                                 c.color));
        ASSERT_TRUE(sprite->End());
        for (const Probe& probe : c.probes) {
            EXPECT_TRUE(ColorNear(BackBufferPixel(probe.x, probe.y), probe.expected))
                << "at " << probe.x << ", " << probe.y;
        }
    }
}

// Sprites are counted by draw call. Alternating two textures costs one call per sprite, while 600
// sprites of one texture cost a single call. If a batch splits only when full, 5000 sprites in two
// calls means one flush holds at least 2500 and fewer than 5000.
TEST_F(SpriteTest, SpritesOfOneTextureShareADrawCall) {
    Texture* other = MakeTexture(2, 2, [](int, int) { return kWhite; });
    struct Case {
        const char* name;
        int sprites;
        bool alternate;  // between two textures
        std::uint32_t drawCalls;
    };
    const Case cases[] = {
        {"one texture", 600, false, 1},
        {"two textures taking turns", 10, true, 10},
        // More than one flush holds.
        {"one texture, more than a flush holds", 5000, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBlack();
        // The count is cumulative over the sprite's life, so each case measures only the
        // difference.
        const std::uint32_t before = sprite->getDrawCallCount();
        ASSERT_TRUE(sprite->Begin(SPRITE_ALPHABLEND));
        sprite->SetTransform(Matrix::Identity());
        for (int i = 0; i < c.sprites; ++i) {
            // Along the diagonal, 1 x 1 pixel each, so the last one is seen.
            const Vector3 position(float(i % 64), float(i % 64), 0);
            const Rect texel{0, 0, 1, 1};
            ASSERT_TRUE(sprite->Draw(c.alternate && i % 2 == 1 ? other : quadrants, &texel, nullptr,
                                     &position, kWhite));
        }
        ASSERT_TRUE(sprite->End());
        EXPECT_EQ(sprite->getDrawCallCount() - before, c.drawCalls);
        const auto last = static_cast<std::uint32_t>((c.sprites - 1) % 64);
        EXPECT_NE(BackBufferPixel(last, last) & 0xFFFFFF, 0u) << "the last sprite is drawn";
    }
    // Released only after every case, because the alternating case draws with it.
    other->Release();
}

TEST_F(SpriteTest, DeviceStateIsPutBack) {
    // A state that differs from what the batch sets in every respect.
    device->SetRenderState(RenderState::DepthEnable, 1);
    // Every state set here is read back later, both after a mid-batch Flush and after End.
    device->SetRenderState(RenderState::DepthWriteEnable, 1);
    device->SetRenderState(RenderState::CullMode,
                           static_cast<std::uint32_t>(CullMode::Counterclockwise));
    device->SetRenderState(RenderState::FillMode, static_cast<std::uint32_t>(FillMode::Wireframe));
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetRenderState(RenderState::SourceBlend, static_cast<std::uint32_t>(Blend::One));
    device->SetRenderState(RenderState::DestinationBlend, static_cast<std::uint32_t>(Blend::One));
    device->SetSamplerState(0, SamplerState::AddressU,
                            static_cast<std::uint32_t>(TextureAddress::Mirror));
    device->SetSamplerState(0, SamplerState::MagFilter,
                            static_cast<std::uint32_t>(TextureFilter::Point));
    device->SetTexture(0, quadrants);
    const Matrix world = math::Translation(1, 2, 3), view = math::Scaling(2, 2, 2);
    device->SetTransform(TransformType::World, world);
    device->SetTransform(TransformType::View, view);
    // Receives the compiler's messages if the shader fails to build.
    std::string log;
    ShaderProgram* program = device->CreateShaderProgram(
        "#version 330 core\nlayout(location = 0) in vec3 position;\n"
        "void main() { gl_Position = vec4(position, 1.0); }\n",
        "#version 330 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n", &log);
    ASSERT_NE(program, nullptr) << log;
    device->SetShaderProgram(program);
    // Stream offset and stride of 16 are non-zero so a restore that reset them to zero would be
    // caught.
    VertexBuffer* buffer = device->CreateVertexBuffer(64);
    IndexBuffer* indices = device->CreateIndexBuffer(12);
    device->SetVertexDeclaration(colorDeclaration);
    device->SetStreamSource(0, buffer, 16, 16);
    device->SetIndices(indices);

    ASSERT_TRUE(sprite->Begin(SPRITE_ALPHABLEND));
    const Vector3 position(8, 8, 0);
    // Half-alpha over black leaves about 0x80 red at (9, 9) before the second, opaque draw covers
    // it with full red.
    ASSERT_TRUE(sprite->Draw(quadrants, nullptr, nullptr, &position, 0x80FFFFFF));
    // A flush of an open batch puts the state back as End does.
    ASSERT_TRUE(sprite->Flush());
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after a flush" : "after End");
        EXPECT_EQ(device->GetRenderState(RenderState::DepthEnable), 1u);
        EXPECT_EQ(device->GetRenderState(RenderState::DepthWriteEnable), 1u);
        EXPECT_EQ(device->GetRenderState(RenderState::CullMode),
                  static_cast<std::uint32_t>(CullMode::Counterclockwise));
        EXPECT_EQ(device->GetRenderState(RenderState::FillMode),
                  static_cast<std::uint32_t>(FillMode::Wireframe));
        EXPECT_EQ(device->GetRenderState(RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(device->GetRenderState(RenderState::SourceBlend),
                  static_cast<std::uint32_t>(Blend::One));
        EXPECT_EQ(device->GetRenderState(RenderState::DestinationBlend),
                  static_cast<std::uint32_t>(Blend::One));
        EXPECT_EQ(device->GetSamplerState(0, SamplerState::AddressU),
                  static_cast<std::uint32_t>(TextureAddress::Mirror));
        EXPECT_EQ(device->GetSamplerState(0, SamplerState::MagFilter),
                  static_cast<std::uint32_t>(TextureFilter::Point));
        EXPECT_EQ(device->GetTexture(0), quadrants);
        EXPECT_EQ(device->GetShaderProgram(), program);
        EXPECT_EQ(device->GetVertexDeclaration(), colorDeclaration);
        VertexBuffer* stream = nullptr;
        std::uint32_t offset = 0, stride = 0;
        ASSERT_TRUE(device->GetStreamSource(0, &stream, &offset, &stride));
        EXPECT_EQ(stream, buffer);
        EXPECT_EQ(offset, 16u);
        EXPECT_EQ(stride, 16u);
        EXPECT_EQ(device->GetIndices(), indices);
        EXPECT_EQ(device->GetTransform(TransformType::World), world);
        EXPECT_EQ(device->GetTransform(TransformType::View), view);
        // Pass 0 draws once more and closes the batch, so pass 1 checks the state End leaves.
        if (pass == 0) {
            ASSERT_TRUE(sprite->Draw(quadrants, nullptr, nullptr, &position, kWhite));
            ASSERT_TRUE(sprite->End());
        }
    }
    // The sprite neither tested nor wrote depth.
    Surface* depth = device->GetDepthStencilSurface();
    std::vector<std::uint8_t> pixels;
    std::uint32_t pitch = 0;
    ASSERT_TRUE(device->ReadSurface(depth, &pixels, &pitch));
    float value = 0;
    std::memcpy(&value, pixels.data() + 9 * pitch + 9 * 4, 4);
    EXPECT_FLOAT_EQ(value, 1.0f);
    depth->Release();
    EXPECT_TRUE(ColorNear(BackBufferPixel(9, 9), kRed));

    // The 3D path draws as before the batch.
    device->SetShaderProgram(nullptr);
    device->SetTexture(0, nullptr);
    device->SetRenderState(RenderState::FillMode, static_cast<std::uint32_t>(FillMode::Solid));
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));
    device->SetTransform(TransformType::World, Matrix::Identity());
    device->SetTransform(TransformType::View, Matrix::Identity());
    ClearBlack();
    // The clip-space triangle covers the top-right half of the target, so a pixel near the top
    // edge towards the right must be blue.
    ASSERT_TRUE(DrawColored({{-1, 1, 0.5f, kBlue}, {1, 1, 0.5f, kBlue}, {1, -1, 0.5f, kBlue}}));
    EXPECT_EQ(BackBufferPixel(60, 2), kBlue);
    // The resources this test created are released here.
    program->Release();
    buffer->Release();
    indices->Release();
}

// Draw, Flush and End before Begin are refused, a second Begin is refused while the batch stays
// open, and a second End is refused. Nothing reaches the device: no draw calls and a black pixel.
TEST_F(SpriteTest, BeginAndEndMisuseIsRefused) {
    const Vector3 position(0, 0, 0);
    EXPECT_FALSE(sprite->isOpen());
    EXPECT_FALSE(sprite->Draw(quadrants, nullptr, nullptr, &position, kWhite));
    EXPECT_FALSE(sprite->Flush());
    EXPECT_FALSE(sprite->End());
    EXPECT_TRUE(sprite->Begin(0));
    EXPECT_TRUE(sprite->isOpen());
    EXPECT_FALSE(sprite->Begin(0)) << "already open";
    EXPECT_TRUE(sprite->isOpen());
    EXPECT_TRUE(sprite->End());
    EXPECT_FALSE(sprite->isOpen());
    EXPECT_FALSE(sprite->End());
    EXPECT_EQ(sprite->getDrawCallCount(), 0u);
    EXPECT_EQ(BackBufferPixel(1, 1), kBlack) << "a refused draw leaves nothing behind";
}

TEST_F(SpriteTest, AFailedDrawLeavesTheBatchUsable) {
    const Vector3 position(0, 0, 0);
    // Left and top are greater than right and bottom, so the rectangle has negative size.
    const Rect inverted{4, 4, 0, 0};
    ASSERT_TRUE(sprite->Begin(SPRITE_ALPHABLEND));
    EXPECT_FALSE(sprite->Draw(quadrants, &inverted, nullptr, &position, kWhite));
    EXPECT_FALSE(sprite->Draw(nullptr, nullptr, nullptr, &position, kWhite)) << "no size";
    EXPECT_TRUE(sprite->isOpen());
    // The next draws still land, and only they do.
    EXPECT_TRUE(sprite->Draw(quadrants, nullptr, nullptr, &position, kWhite));
    EXPECT_TRUE(sprite->End());
    // Only the one accepted draw was queued, so a single call is made.
    EXPECT_EQ(sprite->getDrawCallCount(), 1u);
    EXPECT_TRUE(ColorNear(BackBufferPixel(1, 1), kRed));

    // A batch a caller left open after a failure changes no device state,
    // and closing it late still draws what it holds.
    const std::uint32_t blend = device->GetRenderState(RenderState::AlphaBlendEnable);
    ASSERT_TRUE(sprite->Begin(SPRITE_ALPHABLEND));
    const Vector3 further(16, 0, 0);
    EXPECT_TRUE(sprite->Draw(quadrants, nullptr, nullptr, &further, kWhite));
    EXPECT_FALSE(sprite->Draw(quadrants, &inverted, nullptr, &further, kWhite));
    EXPECT_EQ(device->GetRenderState(RenderState::AlphaBlendEnable), blend);
    EXPECT_TRUE(sprite->End());
    // The sprite queued at x 16 is drawn at End, so texel (1, 1) shows red at (17, 1).
    EXPECT_TRUE(ColorNear(BackBufferPixel(17, 1), kRed));
    // A batch that has been closed opens and closes again normally.
    EXPECT_TRUE(sprite->Begin(0));
    EXPECT_TRUE(sprite->End());
}

TEST_F(SpriteTest, TexturesReleasedWhileQueuedAreStillDrawn) {
    Texture* green = MakeTexture(4, 4, [](int, int) { return kGreen; });
    ASSERT_TRUE(sprite->Begin(0));
    const Vector3 position(4, 4, 0);
    ASSERT_TRUE(sprite->Draw(green, nullptr, nullptr, &position, kWhite));
    // Releasing the texture while the sprite is queued must not stop it from being drawn at End.
    green->Release();  // the batch holds it until it is drawn
    ASSERT_TRUE(sprite->End());
    EXPECT_EQ(BackBufferPixel(5, 5), kGreen);
}

}  // namespace
}  // namespace quor::render

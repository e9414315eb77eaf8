/*
 * Exercises the rendering device through the shared render fixture and checks each effect by
 * reading pixels back from the back buffer or a surface. A typical test sets transforms and render
 * states, clears, draws clip-space or camera-space geometry, and compares packed 0xAARRGGBB
 * pixels. Render states persist on the fixture's device, so tests set the cull mode, blending or
 * fill mode they depend on. Textures, surfaces and buffers are reference counted, and tests
 * release what they create or fetch.
 */
#include "render/Device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "math/Matrix.h"
#include "render/Image.h"
#include "render/RenderToSurface.h"
#include "render/TextureFile.h"
#include "support/RenderFixture.h"
#include "support/TempDir.h"

namespace quor::render {
namespace {

using math::Matrix;
using math::Vector3;
using test::ColorVertex;
using test::RenderTest;
using test::TexturedVertex;

// Colours are packed as 0xAARRGGBB, the form in which BackBufferPixel and PixelAt return a pixel.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kBlack = 0xFF000000;
// With this field of view and aspect 1, a point at distance d in front of the camera maps to
// normalised (x/d, y/d).
constexpr float kHalfPi = 1.57079632679f;

class DeviceTest : public RenderTest {
protected:
    // With the eye five units back on -z and looking at the origin, a point (x, y, 0) lands at
    // normalised (x/5, y/5). The perspective test relies on this.
    void UseCamera() {
        device->SetTransform(TransformType::World, Matrix::Identity());
        device->SetTransform(TransformType::View, math::LookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
        device->SetTransform(TransformType::Projection,
                             math::PerspectiveFovLH(kHalfPi, 1.0f, 0.1f, 100.0f));
    }
    // With all three transforms set to identity, vertex x and y are clip coordinates in -1..1 and
    // z is the depth itself. This lets tests cover exact screen regions.
    void UseIdentityTransforms() {
        device->SetTransform(TransformType::World, Matrix::Identity());
        device->SetTransform(TransformType::View, Matrix::Identity());
        device->SetTransform(TransformType::Projection, Matrix::Identity());
    }
    // Clears depth to 1.0 as well as colour. A depth-tested draw at z below 1 therefore passes, as
    // the depth test's "no write" case shows.
    void ClearBlack() { device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_DEPTH, kBlack, 1.0f, 0); }
};

TEST_F(DeviceTest, PerspectiveTriangleLandsWhereTheConventionsPutIt) {
    UseCamera();
    // Counter-clockwise triangles are culled, so the first draw, wound clockwise as the camera
    // sees it, must survive.
    device->SetRenderState(RenderState::CullMode,
                           static_cast<std::uint32_t>(CullMode::Counterclockwise));
    ClearBlack();
    // Up and to the right of the view axis, five units ahead: on screen it is
    // right of centre and above it. Clockwise as seen by the camera.
    ASSERT_TRUE(DrawColored({{1.5f, 2.0f, 0, kRed}, {2.0f, 1.0f, 0, kRed}, {1.0f, 1.0f, 0, kRed}}));
    // Centroid (1.5, 1.33) -> normalised (0.3, 0.27) -> pixel (41, 23).
    EXPECT_EQ(BackBufferPixel(41, 23), kRed);
    EXPECT_EQ(BackBufferPixel(22, 23), kBlack);  // left of centre
    EXPECT_EQ(BackBufferPixel(41, 40), kBlack);  // below centre

    // The same triangle wound counter-clockwise is culled.
    ClearBlack();
    // Swapping the last two vertices reverses the winding, and the cull mode set above is still in
    // force.
    ASSERT_TRUE(DrawColored({{1.5f, 2.0f, 0, kRed}, {1.0f, 1.0f, 0, kRed}, {2.0f, 1.0f, 0, kRed}}));
    EXPECT_EQ(BackBufferPixel(41, 23), kBlack);

    // Without culling both windings draw.
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));
    ASSERT_TRUE(DrawColored({{1.5f, 2.0f, 0, kRed}, {1.0f, 1.0f, 0, kRed}, {2.0f, 1.0f, 0, kRed}}));
    EXPECT_EQ(BackBufferPixel(41, 23), kRed);
}

// Row 0 of a render target is its top row both when drawn into and when sampled at v = 0. One
// texture checks both directions.
TEST_F(DeviceTest, RenderTargetTopRowIsSampledAtVZero) {
    Texture* target =
        device->CreateTexture(32, 32, 1, USAGE_RENDER_TARGET, Format::A8R8G8B8, Pool::Default);
    ASSERT_NE(target, nullptr);
    Surface* surface = target->GetSurfaceLevel(0);
    Surface* back = device->GetRenderTarget(0);
    UseIdentityTransforms();
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));

    ASSERT_TRUE(device->SetRenderTarget(0, surface));
    EXPECT_EQ(device->GetViewport().width, 32u);  // a new target resets the viewport
    ClearBlack();
    // The upper half of clip space.
    ASSERT_TRUE(DrawColored({{-1, 1, 0.5f, kRed},
                             {1, 1, 0.5f, kRed},
                             {1, 0, 0.5f, kRed},
                             {-1, 1, 0.5f, kRed},
                             {1, 0, 0.5f, kRed},
                             {-1, 0, 0.5f, kRed}}));
    EXPECT_EQ(PixelAt(surface, 16, 2), kRed);  // rows count from the top
    EXPECT_EQ(PixelAt(surface, 16, 29), kBlack);

    // Switches back to the saved back buffer before drawing the target as a texture.
    ASSERT_TRUE(device->SetRenderTarget(0, back));
    ClearBlack();
    device->SetTexture(0, target);
    // The quad fills the screen with v = 0 along its top edge, so the red top half of the target
    // must appear in the upper part of the screen.
    ASSERT_TRUE(DrawTextured(
        {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}}));
    EXPECT_EQ(BackBufferPixel(32, 4), kRed);  // v = 0 is the top of what was drawn
    EXPECT_EQ(BackBufferPixel(32, 60), kBlack);
    device->SetTexture(0, nullptr);
    // Releases the references from GetSurfaceLevel and GetRenderTarget before releasing the
    // texture itself.
    surface->Release();
    back->Release();
    target->Release();
}

// A green quad at depth 0.2 is drawn before a red one at 0.8. With test and write on, red fails
// against 0.2. Without write, the buffer still holds 1.0, so red passes. Without test, the buffer
// stays at its cleared 1.0 even though writing is enabled.
TEST_F(DeviceTest, DepthTestAndWrite) {
    struct Case {
        const char* name;
        std::uint32_t depthEnable;
        std::uint32_t depthWrite;
        std::uint32_t expected;
        float depthAfter;
    };
    const Case cases[] = {
        {"test and write: the near quad stays", 1, 1, kGreen, 0.2f},
        {"no write: the far quad passes the untouched buffer", 1, 0, kRed, 1.0f},
        {"no test: the last quad wins and nothing is written", 0, 1, kRed, 1.0f},
    };
    UseIdentityTransforms();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetRenderState(RenderState::DepthEnable, c.depthEnable);
        device->SetRenderState(RenderState::DepthWriteEnable, c.depthWrite);
        ClearBlack();
        auto quad = [](float z, std::uint32_t color) {
            return std::vector<ColorVertex>{{-1, 1, z, color}, {1, 1, z, color},
                                            {1, -1, z, color}, {-1, 1, z, color},
                                            {1, -1, z, color}, {-1, -1, z, color}};
        };
        ASSERT_TRUE(DrawColored(quad(0.2f, kGreen)));
        ASSERT_TRUE(DrawColored(quad(0.8f, kRed)));
        EXPECT_EQ(BackBufferPixel(32, 32), c.expected);

        Surface* depth = device->GetDepthStencilSurface();
        std::vector<std::uint8_t> pixels;
        std::uint32_t pitch = 0;
        // Depth reads back as a four-byte float per texel. Rows are stepped by the returned pitch
        // to reach pixel (32, 32).
        ASSERT_TRUE(device->ReadSurface(depth, &pixels, &pitch));
        float value;
        std::memcpy(&value, pixels.data() + 32 * pitch + 32 * 4, 4);
        EXPECT_NEAR(value, c.depthAfter, 1e-3f);
        depth->Release();
    }
}

TEST_F(DeviceTest, EachRenderTargetFormatClearsAndReadsBack) {
    // Alpha 0x80, red 0xFF, green 0x40, blue 0x00.
    const Color color = MakeColor(0x80, 0xFF, 0x40, 0x00);
    // The expected channel values as floats. Bytes from the 8-bit formats are divided by 255
    // before the comparison.
    const float r = 1.0f, g = 0x40 / 255.0f, b = 0.0f, a = 0x80 / 255.0f;
    struct Case {
        Format format;
        std::vector<float> channels;  // as stored, in memory order
    };
    const Case cases[] = {
        {Format::A8R8G8B8, {b, g, r, a}},
        {Format::X8R8G8B8, {b, g, r, 1.0f}},
        {Format::R32F, {r}},
        {Format::A16B16G16R16F, {r, g, b, a}},
        {Format::A32B32G32R32F, {r, g, b, a}},
    };
    // The cleared colour must land in each format in that format's memory order. That means B, G,
    // R, A bytes for the 8-bit formats, a single red float for R32F, and R, G, B, A for the half
    // and full float formats.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        Texture* texture = device->CreateTexture(8, 8, 1, USAGE_RENDER_TARGET, c.format);
        ASSERT_NE(texture, nullptr) << device->getLastError();
        Surface* surface = texture->GetSurfaceLevel(0);
        ASSERT_TRUE(device->SetRenderTarget(0, surface));
        device->Clear(0, nullptr, CLEAR_TARGET, color, 1.0f, 0);
        std::vector<std::uint8_t> pixels;
        std::uint32_t pitch = 0;
        ASSERT_TRUE(device->ReadSurface(surface, &pixels, &pitch));
        for (std::size_t i = 0; i < c.channels.size(); ++i) {
            float stored = 0;
            switch (c.format) {
                case Format::A8R8G8B8:
                case Format::X8R8G8B8:
                    stored = pixels[i] / 255.0f;
                    break;
                case Format::A16B16G16R16F: {
                    std::uint16_t half;
                    std::memcpy(&half, pixels.data() + i * 2, 2);
                    // Decodes a half as (1024 + mantissa) * 2^(exponent - 25), that is 1.m *
                    // 2^(exponent - 15). For example, 0x3C00 has exponent 15 and mantissa 0,
                    // giving 1024 * 2^-10 = 1.0. A zero exponent is read as 0, which covers the
                    // blue channel here.
                    const int exponent = (half >> 10) & 0x1F;
                    stored = exponent == 0
                                 ? 0.0f
                                 : std::ldexp(float((half & 0x3FF) | 0x400), exponent - 25);
                    break;
                }
                default:
                    std::memcpy(&stored, pixels.data() + i * 4, 4);
                    break;
            }
            EXPECT_NEAR(stored, c.channels[i], 2e-3f) << "channel " << i;
        }
        surface->Release();
        texture->Release();
    }

    // An unknown format number fails with an error that names it.
    EXPECT_EQ(device->CreateTexture(8, 8, 1, USAGE_RENDER_TARGET, static_cast<Format>(999)),
              nullptr);
    EXPECT_NE(device->getLastError().find("999"), std::string::npos);
    // A depth-stencil format is refused as a texture.
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, Format::D24S8), nullptr);
}

// Each depth format, including D16, reads back as a 32-bit float at offset 0 after depth is
// cleared to 0.5. The pitch pointer may be null.
TEST_F(DeviceTest, DepthStencilFormatsClearAndReadBack) {
    for (Format format : {Format::D24S8, Format::D24X8, Format::D16}) {
        SCOPED_TRACE(static_cast<int>(format));
        Surface* depth = device->CreateDepthStencilSurface(kSize, kSize, format);
        ASSERT_NE(depth, nullptr) << device->getLastError();
        device->SetDepthStencilSurface(depth);
        device->Clear(0, nullptr, CLEAR_DEPTH | CLEAR_STENCIL, 0, 0.5f, 0);
        std::vector<std::uint8_t> pixels;
        ASSERT_TRUE(device->ReadSurface(depth, &pixels, nullptr));
        float value;
        std::memcpy(&value, pixels.data(), 4);
        EXPECT_NEAR(value, 0.5f, 1e-3f);
        depth->Release();
    }
    // A colour format is refused for a depth-stencil surface.
    EXPECT_EQ(device->CreateDepthStencilSurface(8, 8, Format::A8R8G8B8), nullptr);
}

// Viewport fields are x, y, width and height, then the depth range. This viewport therefore spans
// columns 8..23 and rows 16..23; (4, 18) lies left of it and (10, 30) below it.
TEST_F(DeviceTest, ClearReachesOnlyTheViewport) {
    ClearBlack();
    device->SetViewport({8, 16, 16, 8, 0.0f, 1.0f});
    device->Clear(0, nullptr, CLEAR_TARGET, kRed, 1.0f, 0);
    EXPECT_EQ(BackBufferPixel(10, 18), kRed);
    EXPECT_EQ(BackBufferPixel(4, 18), kBlack);
    EXPECT_EQ(BackBufferPixel(10, 30), kBlack);
}

TEST_F(DeviceTest, WireframeAndPointFillLeaveTheInteriorEmpty) {
    UseIdentityTransforms();
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));
    for (FillMode mode : {FillMode::Wireframe, FillMode::Point}) {
        device->SetRenderState(RenderState::FillMode, static_cast<std::uint32_t>(mode));
        ClearBlack();
        ASSERT_TRUE(DrawColored(
            {{-0.9f, 0.9f, 0.5f, kRed}, {0.9f, 0.9f, 0.5f, kRed}, {-0.9f, -0.9f, 0.5f, kRed}}));
        // This pixel lies inside the triangle, away from its edges and corners, so only solid fill
        // would colour it.
        EXPECT_EQ(BackBufferPixel(16, 16), kBlack);
    }
    device->SetRenderState(RenderState::FillMode, static_cast<std::uint32_t>(FillMode::Wireframe));
    ClearBlack();
    ASSERT_TRUE(DrawColored(
        {{-0.9f, 0.9f, 0.5f, kRed}, {0.9f, 0.9f, 0.5f, kRed}, {-0.9f, -0.9f, 0.5f, kRed}}));
    // The top edge runs along row 3.
    int edge = 0;
    // Any red pixel among rows 1 to 5 of column 32 passes. This leaves room for how the edge at
    // clip y = 0.9 is rounded to a row.
    for (std::uint32_t y = 1; y < 6; ++y) {
        edge += BackBufferPixel(32, y) == kRed;
    }
    EXPECT_GT(edge, 0);
}

// Six colours, one a face, told apart by their channels.
const std::uint32_t kFaceColors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                      0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};

// Each quad sits five units out along its face's look axis and spans 1.5 to 3.5 units above it. A
// lookup along look*5 + up*2.5 therefore hits the quad's centre, while look*5 - up*2.5 hits the
// undrawn lower half.
TEST_F(DeviceTest, CubeFacesLandInTheFaceADirectionSamples) {
    CubeTexture* cube = device->CreateCubeTexture(16, 1, USAGE_RENDER_TARGET, Format::A8R8G8B8);
    ASSERT_NE(cube, nullptr);
    // Looking out from the centre of the cube, as the environment maps do:
    // a quad above the view axis of each face must be found by a direction
    // above that axis.
    const Vector3 look[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The +y and -y faces take up vectors along -z and +z, since up must not be parallel to look.
    const Vector3 up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    auto renderer =
        RenderToEnvMap::Create(device.get(), 16, 1, Format::A8R8G8B8, true, Format::D16, nullptr);
    ASSERT_NE(renderer, nullptr);
    Surface* before = device->GetRenderTarget(0);
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));
    device->SetTransform(TransformType::World, Matrix::Identity());
    device->SetTransform(TransformType::Projection,
                         math::PerspectiveFovLH(kHalfPi, 1.0f, 0.1f, 100.0f));
    ASSERT_TRUE(renderer->BeginCube(cube));
    for (int f = 0; f < 6; ++f) {
        ASSERT_TRUE(renderer->Face(static_cast<CubeFace>(f), 0));
        device->SetTransform(TransformType::View, math::LookAtLH({0, 0, 0}, look[f], up[f]));
        // Cross(up, look) gives the face's right. For look +x and up +y it is (0, 0, -1).
        const Vector3 right = math::Cross(up[f], look[f]);
        const Vector3 centre = look[f] * 5.0f + up[f] * 2.5f;
        auto corner = [&](float x, float y) {
            const Vector3 p = centre + right * x + up[f] * y;
            return ColorVertex{p.x, p.y, p.z, kFaceColors[f]};
        };
        // Two triangles span -2..2 along right and -1..1 along up around the centre. Culling is
        // off, so their winding does not matter.
        ASSERT_TRUE(DrawColored({corner(-2, -1), corner(2, -1), corner(2, 1), corner(-2, -1),
                                 corner(2, 1), corner(-2, 1)}));
    }
    ASSERT_TRUE(renderer->End(kMipFilterNone));
    Surface* after = device->GetRenderTarget(0);
    EXPECT_EQ(after, before);  // the helper puts the target back
    after->Release();
    before->Release();

    std::string log;
    // The shader ignores vertex colour and writes the cube sample along the direction uniform.
    // Each drawn pixel shows exactly the texel that direction selects.
    ShaderProgram* sampler = device->CreateShaderProgram(
        "#version 330 core\nlayout(location = 0) in vec3 position;\n"
        "void main() { gl_Position = vec4(position, 1.0); }\n",
        "#version 330 core\nuniform samplerCube cube;\nuniform vec4 direction;\n"
        "out vec4 color;\nvoid main() { color = texture(cube, direction.xyz); }\n",
        &log);
    ASSERT_NE(sampler, nullptr) << log;
    device->SetShaderProgram(sampler);
    device->SetTexture(0, cube);
    sampler->SetInt(sampler->getUniformLocation("cube"), 0);
    const int direction = sampler->getUniformLocation("direction");
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        for (float side : {1.0f, -1.0f}) {
            const Vector3 d = look[f] * 5.0f + up[f] * (2.5f * side);
            sampler->SetVector(direction, {d.x, d.y, d.z, 0});
            ClearBlack();
            // The triangle covers the upper-right half of the screen, including pixel (60, 4). An
            // expected 0 means undrawn cube texels read back as all zero, alpha included.
            ASSERT_TRUE(DrawColored({{-1, 1, 0.5f, 0}, {1, 1, 0.5f, 0}, {1, -1, 0.5f, 0}}));
            EXPECT_EQ(BackBufferPixel(60, 4), side > 0 ? kFaceColors[f] : 0u);
        }
    }
    device->SetShaderProgram(nullptr);
    device->SetTexture(0, nullptr);
    sampler->Release();
    cube->Release();
}

TEST_F(DeviceTest, LockedTexelsReachTheDrawAndReadBack) {
    Texture* texture = device->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    LockedRect locked;
    ASSERT_TRUE(texture->LockRect(0, &locked));
    const std::uint32_t texels[4] = {kRed, kGreen, kBlue, 0xFFFFFFFF};
    for (int row = 0; row < 2; ++row) {
        // Copies eight bytes, two texels, per row and steps by the returned pitch, which may be
        // wider than the row.
        std::memcpy(static_cast<std::uint8_t*>(locked.bits) + row * locked.pitch, texels + row * 2,
                    8);
    }
    EXPECT_FALSE(texture->LockRect(0, &locked));  // already locked
    ASSERT_TRUE(texture->UnlockRect(0));
    // Unlocking a level that is not locked also fails.
    EXPECT_FALSE(texture->UnlockRect(0));

    // A rectangle lock starts from what the texture holds.
    const Rect lowerRight{1, 1, 2, 2};
    // The rect is left, top, right, bottom, so {1,1,2,2} is the single lower-right texel and the
    // locked bits point at it. That texel still holds the white written by the full lock.
    ASSERT_TRUE(texture->LockRect(0, &locked, &lowerRight));
    std::uint32_t texel;
    std::memcpy(&texel, locked.bits, 4);
    EXPECT_EQ(texel, 0xFFFFFFFFu);
    texel = 0xFF808080;
    std::memcpy(locked.bits, &texel, 4);
    ASSERT_TRUE(texture->UnlockRect(0));
    const Rect outside{1, 1, 3, 3};
    // A right or bottom of 3 exceeds the 2x2 level, so the lock is refused.
    EXPECT_FALSE(texture->LockRect(0, &locked, &outside));

    UseIdentityTransforms();
    // Point filtering keeps the four texels as sharp quadrants, so each screen corner shows one
    // texel unblended.
    device->SetSamplerState(0, SamplerState::MagFilter,
                            static_cast<std::uint32_t>(TextureFilter::Point));
    device->SetSamplerState(0, SamplerState::MinFilter,
                            static_cast<std::uint32_t>(TextureFilter::Point));
    device->SetTexture(0, texture);
    ClearBlack();
    ASSERT_TRUE(DrawTextured(
        {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}}));
    EXPECT_EQ(BackBufferPixel(10, 10), kRed);
    EXPECT_EQ(BackBufferPixel(50, 10), kGreen);
    EXPECT_EQ(BackBufferPixel(10, 50), kBlue);
    EXPECT_EQ(BackBufferPixel(50, 50), 0xFF808080u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// There are three vertices and six 16-bit indices. Start 3 reads indices 0, 1, 3. Three triangles
// need nine indices where there are six. Base vertex 1 shifts 0, 1, 2 to 1, 2, 3. Only the first
// case stays within both buffers.
TEST_F(DeviceTest, DrawsThatWouldReadPastTheirBuffersAreRefused) {
    std::vector<ColorVertex> vertices(3, ColorVertex{0, 0, 0.5f, kRed});
    VertexBuffer* vb = device->CreateVertexBuffer(3 * sizeof(ColorVertex));
    IndexBuffer* ib = device->CreateIndexBuffer(6 * 2);
    void* data = nullptr;
    ASSERT_TRUE(ib->Lock(0, 0, &data));
    const std::uint16_t indices[6] = {0, 1, 2, 0, 1, 3};  // index 3 is past the vertices
    std::memcpy(data, indices, sizeof indices);
    ASSERT_TRUE(ib->Unlock());
    // Offset 8 plus 1000 bytes exceeds the three-vertex buffer, so the lock is refused.
    EXPECT_FALSE(vb->Lock(8, 1000, &data));  // past the end

    device->SetIndices(ib);
    EXPECT_FALSE(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 0, 1))
        << "no declaration or stream yet";
    device->SetVertexDeclaration(colorDeclaration);
    device->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
    struct Case {
        const char* name;
        std::int32_t baseVertex;
        std::uint32_t startIndex, primitives;
        bool drawn;
    };
    const Case cases[] = {
        {"within both buffers", 0, 0, 1, true},
        {"an index past the vertices", 0, 3, 1, false},
        {"past the end of the indices", 0, 0, 3, false},
        {"the base vertex pushes past the vertices", 1, 0, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, c.baseVertex, 0, 3,
                                               c.startIndex, c.primitives),
                  c.drawn)
            << c.name;
    }
    device->SetIndices(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
    ib->Release();
}

// A 4x4 PNG becomes a texture with its full chain of 4x4, 2x2 and 1x1. Level 0 must hold the
// file's texels unchanged.
TEST_F(DeviceTest, ImageFilesBecomeTexturesWithAMipChain) {
    test::TempDir dir;
    // 4 x 4: the left half red, the right half blue.
    std::uint32_t texels[16];
    for (int i = 0; i < 16; ++i) {
        // Texels are row-major, so the first two of each four-wide row are red.
        texels[i] = (i % 4) < 2 ? kRed : kBlue;
    }
    const std::string path = dir.file("half.png");
    ASSERT_TRUE(WritePng(path, 4, 4, reinterpret_cast<const std::uint8_t*>(texels), 16, nullptr));

    std::string error;
    Texture* texture = CreateTextureFromFile(device.get(), path, &error);
    ASSERT_NE(texture, nullptr) << error;
    EXPECT_EQ(texture->getLevelCount(), 3u);
    EXPECT_EQ(texture->getFormat(), Format::A8R8G8B8);
    LockedRect locked;
    ASSERT_TRUE(texture->LockRect(0, &locked, nullptr, LOCK_READ_ONLY));
    EXPECT_EQ(std::memcmp(locked.bits, texels, sizeof texels), 0);
    texture->UnlockRect(0);
    // The 1 x 1 level is the mean of the image.
    ASSERT_TRUE(texture->LockRect(2, &locked, nullptr, LOCK_READ_ONLY));
    // Equal red and blue areas average to about 255 / 2 in both channels. Texel bytes run B, G, R,
    // A, so index 0 is blue and index 2 is red.
    const auto* mean = static_cast<const std::uint8_t*>(locked.bits);
    EXPECT_NEAR(mean[0], 128, 2);  // blue
    EXPECT_NEAR(mean[2], 128, 2);  // red
    texture->UnlockRect(2);
    texture->Release();

    // A PNG signature followed by junk must fail with an error that names the file.
    const std::string corrupt = dir.write("corrupt.png", "\x89PNG\r\n\x1a\n truncated");
    EXPECT_EQ(CreateTextureFromFile(device.get(), corrupt, &error), nullptr);
    EXPECT_NE(error.find("corrupt.png"), std::string::npos) << error;
    EXPECT_EQ(CreateTextureFromFile(device.get(), dir.file("missing.png"), &error), nullptr);
    // A plain 2D image is not accepted as a cube.
    EXPECT_EQ(CreateCubeTextureFromFile(device.get(), path, &error), nullptr);  // not a cube
}

// Builds a cube Image by hand with six faces, each a 2x2 level and a 1x1 level filled with that
// face's colour. Each face must land at its own CubeFace index.
TEST_F(DeviceTest, CubeImagesKeepTheirFacesAndLevels) {
    Image image;
    image.format = Format::A8R8G8B8;
    image.width = image.height = 2;
    image.cube = true;
    for (int f = 0; f < 6; ++f) {
        ImageLevel level{2, 2, {}};
        for (int i = 0; i < 4; ++i) {
            // Copies the colour's four bytes as they lie in memory, so PixelAt reads back the same
            // uint32.
            const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(&kFaceColors[f]);
            level.pixels.insert(level.pixels.end(), bytes, bytes + 4);
        }
        ImageLevel small{1, 1,
                         std::vector<std::uint8_t>(level.pixels.begin(), level.pixels.begin() + 4)};
        image.faces.push_back({level, small});
    }
    std::string error;
    CubeTexture* cube = CreateCubeTextureFromImage(device.get(), image, &error);
    ASSERT_NE(cube, nullptr) << error;
    EXPECT_EQ(cube->getLevelCount(), 2u);
    for (int f = 0; f < 6; ++f) {
        Surface* face = cube->GetCubeMapSurface(static_cast<CubeFace>(f), 0);
        EXPECT_EQ(PixelAt(face, 1, 1), kFaceColors[f]) << "face " << f;
        face->Release();
    }
    cube->Release();
}

TEST_F(DeviceTest, RenderToSurfaceRestoresTheTargetAndFiltersLevelsDown) {
    // A level count of 0 requests the full chain. For 16x16 that is 16, 8, 4, 2 and 1, five
    // levels.
    Texture* texture = device->CreateTexture(16, 16, 0, USAGE_RENDER_TARGET, Format::A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getLevelCount(), 5u);
    Surface* surface = texture->GetSurfaceLevel(0);
    auto helper = RenderToSurface::Create(device.get(), 16, 16, Format::A8R8G8B8, true,
                                          Format::D24X8, nullptr);
    ASSERT_NE(helper, nullptr);
    // This viewport differs from the helper's 16x16 target, so finding it unchanged after EndScene
    // shows that the helper restored it.
    device->SetViewport({4, 4, 8, 8, 0.0f, 1.0f});
    Surface* before = device->GetRenderTarget(0);

    ASSERT_TRUE(helper->BeginScene(surface, nullptr));
    // A helper scene already begun cannot be begun again.
    EXPECT_FALSE(helper->BeginScene(surface, nullptr));
    device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_DEPTH, kGreen, 1.0f, 0);
    // Ends with a filter value other than kMipFilterNone. Afterwards the 1x1 level 4 is expected
    // to read green.
    ASSERT_TRUE(helper->EndScene(3));

    Surface* after = device->GetRenderTarget(0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(device->GetViewport().x, 4u);
    EXPECT_EQ(device->GetViewport().width, 8u);
    Surface* smallest = texture->GetSurfaceLevel(4);
    EXPECT_EQ(PixelAt(smallest, 0, 0), kGreen);
    smallest->Release();
    after->Release();
    before->Release();
    surface->Release();
    texture->Release();
}

TEST_F(DeviceTest, SavedPngHoldsTheSurface) {
    ClearBlack();
    // A viewport of kSize by kSize / 2 limits the red clear to the top half.
    device->SetViewport({0, 0, kSize, kSize / 2, 0.0f, 1.0f});
    device->Clear(0, nullptr, CLEAR_TARGET, kRed, 1.0f, 0);
    test::TempDir dir;
    Surface* back = device->GetBackBuffer();
    std::string error;
    ASSERT_TRUE(device->SaveSurfaceToPng(back, dir.file("frame.png"), &error)) << error;
    back->Release();
    Image image;
    ASSERT_TRUE(LoadImageFile(dir.file("frame.png"), &image, &error)) << error;
    ASSERT_EQ(image.width, kSize);
    std::uint32_t top, bottom;
    std::memcpy(&top, image.faces[0][0].pixels.data(), 4);
    // The last row starts at (kSize - 1) * kSize * 4 bytes, because the loaded level is packed
    // with no padding.
    std::memcpy(&bottom, image.faces[0][0].pixels.data() + (kSize - 1) * kSize * 4, 4);
    EXPECT_EQ(top, kRed);
    EXPECT_EQ(bottom, kBlack);
}

TEST_F(DeviceTest, BoundObjectsAreHeldAndObjectsOutliveTheirDevice) {
    Texture* texture = device->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8);
    device->SetTexture(0, texture);
    // Creation gives one reference and binding adds the device's, so AddRef returns 3.
    EXPECT_EQ(texture->AddRef(), 3u);  // ours, the device's, this one
    texture->Release();
    texture->Release();
    // The two releases leave only the device's reference, so the texture is still alive.
    EXPECT_EQ(device->GetTexture(0), texture);  // still alive, held by the device

    VertexBuffer* orphan = device->CreateVertexBuffer(64);
    device.reset();  // frees what it held; what we hold becomes an empty shell
    void* data = nullptr;
    // An orphaned buffer can still be locked and unlocked, but it reports no device.
    EXPECT_TRUE(orphan->Lock(0, 0, &data));
    EXPECT_TRUE(orphan->Unlock());
    EXPECT_EQ(orphan->getDevice(), nullptr);
    orphan->Release();
}

TEST_F(DeviceTest, PresentKeepsTheBackBuffer) {
    device->Clear(0, nullptr, CLEAR_TARGET, kBlue, 1.0f, 0);
    // BeginScene and EndScene must alternate, and a second call of either fails.
    EXPECT_TRUE(device->BeginScene());
    EXPECT_FALSE(device->BeginScene());
    EXPECT_TRUE(device->EndScene());
    EXPECT_FALSE(device->EndScene());
    device->Present();
    // Present leaves the back buffer's contents in place.
    EXPECT_EQ(BackBufferPixel(5, 5), kBlue);
    // A world transform that was never set reads back as identity.
    EXPECT_EQ(device->GetTransform(TransformType::World), Matrix::Identity());
    const Matrix moved = math::Translation(1, 2, 3);
    device->SetTransform(TransformType::View, moved);
    EXPECT_EQ(device->GetTransform(TransformType::View), moved);
}

TEST_F(DeviceTest, VerticesWithoutColourTakeTheMaterialColour) {
    // The fixed-function path of textured meshes without vertex colours:
    // material colour times texture.
    Texture* texture = device->CreateTexture(1, 1, 1, 0, Format::A8R8G8B8);
    LockedRect locked;
    ASSERT_TRUE(texture->LockRect(0, &locked));
    // A single grey texel at 0x80 per channel, so every texture coordinate samples it.
    const std::uint32_t grey = 0xFF808080;
    std::memcpy(locked.bits, &grey, 4);
    texture->UnlockRect(0);
    UseIdentityTransforms();
    device->SetTexture(0, texture);
    device->SetMaterialColor({1.0f, 0.5f, 0.0f, 1.0f});
    ClearBlack();
    ASSERT_TRUE(DrawTextured(
        {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}}));
    const std::uint32_t pixel = BackBufferPixel(32, 32);
    EXPECT_NEAR((pixel >> 16) & 0xFF, 0x80, 1);  // red: 1.0 x 0.5
    EXPECT_NEAR((pixel >> 8) & 0xFF, 0x40, 1);   // green: 0.5 x 0.5
    EXPECT_EQ(pixel & 0xFF, 0u);                 // blue: 0
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Source alpha 0x80 is about 0.502. Red becomes 255 * 0.502, about 0x80, and the blue background
// keeps 255 * 0.498, about 0x7F, each within 2.
TEST_F(DeviceTest, AlphaBlendMixesWithTheTarget) {
    UseIdentityTransforms();
    device->Clear(0, nullptr, CLEAR_TARGET, kBlue, 1.0f, 0);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::SourceBlend,
                           static_cast<std::uint32_t>(Blend::SourceAlpha));
    device->SetRenderState(RenderState::DestinationBlend,
                           static_cast<std::uint32_t>(Blend::InverseSourceAlpha));
    const std::uint32_t halfRed = 0x80FF0000;
    ASSERT_TRUE(
        DrawColored({{-1, 1, 0.5f, halfRed}, {1, 1, 0.5f, halfRed}, {1, -1, 0.5f, halfRed}}));
    const std::uint32_t pixel = BackBufferPixel(60, 4);
    EXPECT_NEAR((pixel >> 16) & 0xFF, 0x80, 2);
    EXPECT_NEAR(pixel & 0xFF, 0x7F, 2);
    // Turns blending off again, because render states outlive this test's draw.
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
}

// Each case paints a 32x32 auto-mipmapped texture green over blue in its own way. Level 2 must
// then show the same split, both when read directly and when drawn at 8x8 pixels.
TEST_F(DeviceTest, AutomaticMipmapsFollowEveryPictureInLevelZero) {
    // Each way of putting a picture into level 0 leaves the device as it
    // found it: green in the top half, blue in the bottom half.
    const Rect top{0, 0, 32, 16};
    const Rect bottom{0, 16, 32, 32};
    // Binds level 0 as the target for paint, then restores and releases the previous target so
    // later draws go to the back buffer.
    auto asTarget = [&](Texture* texture, const std::function<void()>& paint) {
        Surface* surface = texture->GetSurfaceLevel(0);
        Surface* back = device->GetRenderTarget(0);
        ASSERT_TRUE(device->SetRenderTarget(0, surface));
        paint();
        device->SetRenderTarget(0, back);
        back->Release();
        surface->Release();
    };
    const struct {
        const char* how;
        std::uint32_t usage;
        std::function<void(Texture*)> paint;
    } cases[] = {
        {"cleared as a render target", USAGE_RENDER_TARGET,
         [&](Texture* texture) {
             asTarget(texture, [&] {
                 device->Clear(1, &top, CLEAR_TARGET, kGreen, 1.0f, 0);
                 device->Clear(1, &bottom, CLEAR_TARGET, kBlue, 1.0f, 0);
             });
         }},
        {"drawn into in a scene", USAGE_RENDER_TARGET,
         [&](Texture* texture) {
             asTarget(texture, [&] {
                 UseIdentityTransforms();
                 device->SetRenderState(RenderState::CullMode,
                                        static_cast<std::uint32_t>(CullMode::None));
                 ASSERT_TRUE(device->BeginScene());
                 ASSERT_TRUE(DrawColored({{-1, 1, 0.5f, kGreen},
                                          {1, 1, 0.5f, kGreen},
                                          {-1, 0, 0.5f, kGreen},
                                          {1, 1, 0.5f, kGreen},
                                          {1, 0, 0.5f, kGreen},
                                          {-1, 0, 0.5f, kGreen},
                                          {-1, 0, 0.5f, kBlue},
                                          {1, 0, 0.5f, kBlue},
                                          {-1, -1, 0.5f, kBlue},
                                          {1, 0, 0.5f, kBlue},
                                          {1, -1, 0.5f, kBlue},
                                          {-1, -1, 0.5f, kBlue}}));
                 ASSERT_TRUE(device->EndScene());
             });
         }},
        {"rendered by the render-to-surface helper without a mip filter", USAGE_RENDER_TARGET,
         [&](Texture* texture) {
             auto helper = RenderToSurface::Create(device.get(), 32, 32, Format::A8R8G8B8, true,
                                                   Format::D24X8, nullptr);
             ASSERT_NE(helper, nullptr);
             Surface* surface = texture->GetSurfaceLevel(0);
             ASSERT_TRUE(helper->BeginScene(surface, nullptr));
             device->Clear(1, &top, CLEAR_TARGET, kGreen, 1.0f, 0);
             device->Clear(1, &bottom, CLEAR_TARGET, kBlue, 1.0f, 0);
             ASSERT_TRUE(helper->EndScene(kMipFilterNone));
             surface->Release();
         }},
        // Video frames arrive this way.
        {"uploaded through a lock", 0,
         [&](Texture* texture) {
             LockedRect locked;
             // All 32 x 32 texels are written, row by row through the pitch, so the discard lock
             // needs none of the old contents.
             ASSERT_TRUE(texture->LockRect(0, &locked, nullptr, LOCK_DISCARD));
             for (int y = 0; y < 32; ++y) {
                 for (int x = 0; x < 32; ++x) {
                     const std::uint32_t texel = y < 16 ? kGreen : kBlue;
                     std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4,
                                 &texel, 4);
                 }
             }
             ASSERT_TRUE(texture->UnlockRect(0));
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.how);
        Texture* texture = device->CreateTexture(32, 32, 0, row.usage | USAGE_AUTO_GEN_MIPMAP,
                                                 Format::A8R8G8B8, Pool::Default);
        ASSERT_NE(texture, nullptr);
        // A level count of 0 with auto-generation gives the full chain from 32 down to 1, six
        // levels.
        ASSERT_EQ(texture->getLevelCount(), 6u);
        row.paint(texture);

        // Level 2 (8 x 8) read back.
        Surface* small = texture->GetSurfaceLevel(2);
        // In the 8x8 level the split falls between rows 3 and 4. Rows 1 and 6 keep away from that
        // boundary.
        EXPECT_EQ(PixelAt(small, 4, 1), kGreen);
        EXPECT_EQ(PixelAt(small, 4, 6), kBlue);
        small->Release();

        // Drawn a quarter of its size, 8 x 8 pixels: sampled from level 2.
        UseIdentityTransforms();
        ClearBlack();
        device->SetTexture(0, texture);
        // Clip space spans 2 units across kSize pixels, so 16 / kSize units is 8 pixels. The 8x8
        // quad minifies the 32x32 texture fourfold, to the size of level 2.
        const float right = -1.0f + 16.0f / kSize;
        const float lower = 1.0f - 16.0f / kSize;
        ASSERT_TRUE(DrawTextured({{-1, 1, 0.5f, 0, 0},
                                  {right, 1, 0.5f, 1, 0},
                                  {right, lower, 0.5f, 1, 1},
                                  {-1, lower, 0.5f, 0, 1}}));
        device->SetTexture(0, nullptr);
        // Pixels (4, 1) and (4, 6) of the drawn quad match the texels checked on level 2.
        EXPECT_EQ(BackBufferPixel(4, 1), kGreen);
        EXPECT_EQ(BackBufferPixel(4, 6), kBlue);
        texture->Release();
    }
}

}  // namespace
}  // namespace quor::render

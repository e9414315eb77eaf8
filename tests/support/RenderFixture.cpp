/*
 * Sets up a render device on a hidden square window and gives tests small helpers: one draws an
 * indexed triangle list through temporary buffers, and others read single pixels back from a
 * surface. Every window is opened after KeepGraphicsLoaded, whose own window is never freed. SetUp
 * builds two vertex declarations matching ColorVertex and TexturedVertex, and DrawColored and
 * DrawTextured each pick one. TearDown releases them before the device and checks the device's
 * error count first.
 */
#include "support/RenderFixture.h"

#include <cstring>

namespace quor::test {

using namespace render;

// Mesa's driver leaks by design at context teardown. Its frames can only be
// recognised (and the leaks suppressed) while the driver is still loaded when
// the process ends, so one hidden window stays open from the first render
// test on. The global keeps it reachable.
platform::Window* keepGraphicsLoaded = nullptr;

void KeepGraphicsLoaded() {
    // Made on the first call only and never destroyed; if creation fails the pointer stays null
    // and the next call tries again.
    if (keepGraphicsLoaded == nullptr) {
        platform::WindowParameters parameters;
        parameters.title = "keep";
        parameters.width = parameters.height = 1;
        parameters.visible = false;
        keepGraphicsLoaded = platform::Window::Create(parameters, nullptr).release();
    }
}

std::unique_ptr<platform::Window> OpenHiddenWindow(const std::string& title, int width,
                                                   int height) {
    KeepGraphicsLoaded();
    platform::WindowParameters parameters;
    parameters.title = title;
    parameters.width = width;
    parameters.height = height;
    parameters.visible = false;
    std::string error;
    std::unique_ptr<platform::Window> window = platform::Window::Create(parameters, &error);
    // A non-fatal check, so the caller receives null and decides whether to stop.
    EXPECT_NE(window, nullptr) << error;
    return window;
}

void RenderTest::SetUp() {
    window = OpenHiddenWindow("test", kSize, kSize);
    ASSERT_NE(window, nullptr);
    std::string error;
    device = Device::Create(window->getId(), {kSize, kSize, Format::D24S8}, &error);
    ASSERT_NE(device, nullptr) << error;

    const VertexElement color[] = {
        {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
        {0, 12, DeclType::Color, 0, DeclUsage::Color, 0},
        kDeclarationEnd,
    };
    colorDeclaration = device->CreateVertexDeclaration(color, 3);
    const VertexElement textured[] = {
        {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
        {0, 12, DeclType::Float2, 0, DeclUsage::TexCoord, 0},
        kDeclarationEnd,
    };
    texturedDeclaration = device->CreateVertexDeclaration(textured, 3);
}

void RenderTest::TearDown() {
    // Declarations are released while the device they came from still exists.
    if (colorDeclaration != nullptr) {
        colorDeclaration->Release();
    }
    if (texturedDeclaration != nullptr) {
        texturedDeclaration->Release();
    }
    if (device != nullptr) {
        EXPECT_EQ(device->getErrorCount(), 0u) << "OpenGL reported errors";
    }
    device.reset();
    window.reset();
}

template <typename Vertex>
static bool DrawList(Device* device, VertexDeclaration* declaration,
                     const std::vector<Vertex>& vertices,
                     const std::vector<std::uint16_t>& indices) {
    // Sizes are in bytes: 6 ColorVertex items take 96 bytes, and each index takes 2 bytes.
    const auto vertexBytes = static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex));
    VertexBuffer* vb = device->CreateVertexBuffer(vertexBytes);
    IndexBuffer* ib = device->CreateIndexBuffer(static_cast<std::uint32_t>(indices.size() * 2));
    void* data = nullptr;
    vb->Lock(0, 0, &data);
    std::memcpy(data, vertices.data(), vertexBytes);
    vb->Unlock();
    ib->Lock(0, 0, &data);
    std::memcpy(data, indices.data(), indices.size() * 2);
    ib->Unlock();
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);
    // The primitive count is the index count divided by three, so 6 indices draw 2 triangles.
    const bool drawn = device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0,
                                                    static_cast<std::uint32_t>(vertices.size()), 0,
                                                    static_cast<std::uint32_t>(indices.size() / 3));
    // The buffers are unbound before they are released, so the device keeps no pointer to them.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
    return drawn;
}

bool RenderTest::DrawColored(const std::vector<ColorVertex>& vertices) {
    // The indices simply count up, so every three vertices in order form one triangle.
    std::vector<std::uint16_t> indices(vertices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<std::uint16_t>(i);
    }
    return DrawList(device.get(), colorDeclaration, vertices, indices);
}

bool RenderTest::DrawTextured(const std::vector<TexturedVertex>& corners) {
    // Corners must go round the quad in order; triangles 0-1-2 and 0-2-3 share the 0-2 diagonal.
    return DrawList(device.get(), texturedDeclaration, corners, {0, 1, 2, 0, 2, 3});
}

std::uint32_t RenderTest::PixelAt(Surface* surface, std::uint32_t x, std::uint32_t y) {
    std::vector<std::uint8_t> pixels;
    std::uint32_t pitch = 0;
    if (!device->ReadSurface(surface, &pixels, &pitch)) {
        ADD_FAILURE() << "surface cannot be read";
        return 0;
    }
    std::uint32_t value;
    // Four bytes per pixel: with a pitch of 256, (3, 2) starts at 2 * 256 + 3 * 4 = 524, and the
    // value is copied in the machine's byte order.
    std::memcpy(&value, pixels.data() + std::size_t(y) * pitch + std::size_t(x) * 4, 4);
    return value;
}

std::uint32_t RenderTest::BackBufferPixel(std::uint32_t x, std::uint32_t y) {
    Surface* back = device->GetBackBuffer();
    const std::uint32_t value = PixelAt(back, x, y);
    // GetBackBuffer hands out a reference, which is given back after the read.
    back->Release();
    return value;
}

}  // namespace quor::test

// A hidden window with a render device on it, and helpers to draw simple
// geometry and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "render/Device.h"

namespace quor::test {

// Position and a 0xAARRGGBB colour: 16 bytes.
struct ColorVertex {
    float x, y, z;
    std::uint32_t color;
};

// Position and one texture coordinate pair: 20 bytes.
struct TexturedVertex {
    float x, y, z;
    float u, v;
};

// Keeps the graphics driver loaded until the process ends; every test that
// opens windows calls it first.
void KeepGraphicsLoaded();

// A hidden window of the given size, after KeepGraphicsLoaded; null, with a
// test failure naming the reason, when it cannot be made.
std::unique_ptr<platform::Window> OpenHiddenWindow(const std::string& title, int width, int height);

class RenderTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kSize = 64;

    void SetUp() override;
    void TearDown() override;

    // Draws a triangle list of coloured vertices with the current states.
    bool DrawColored(const std::vector<ColorVertex>& vertices);
    // Draws a quad of two triangles with texture coordinates.
    bool DrawTextured(const std::vector<TexturedVertex>& corners);
    // The 0xAARRGGBB value at (x, y) of an A8R8G8B8 surface, y from the top.
    std::uint32_t PixelAt(render::Surface* surface, std::uint32_t x, std::uint32_t y);
    std::uint32_t BackBufferPixel(std::uint32_t x, std::uint32_t y);

    std::unique_ptr<platform::Window> window;
    std::unique_ptr<render::Device> device;
    render::VertexDeclaration* colorDeclaration = nullptr;
    render::VertexDeclaration* texturedDeclaration = nullptr;
};

}  // namespace quor::test

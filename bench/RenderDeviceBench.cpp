// Frame times of the render device against the same frame written straight
// in OpenGL, so that the device's own cost shows as a ratio of the two.
//
// Every frame draws 400 textured grids of 200 triangles at 1024 x 768 and
// ends with glFinish, so the time covers the GPU (Mesa's rasteriser on a
// headless machine) as well as the calls.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "math/Matrix.h"
#include "platform/GLContext.h"
#include "platform/Window.h"
#include "render/Device.h"

namespace {

using quor::math::Matrix;
namespace math = quor::math;
namespace platform = quor::platform;
namespace render = quor::render;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kMeshColumns = 20;
constexpr int kMeshRows = 20;
// 20 columns by 20 rows: 400 meshes, one draw each per frame.
constexpr int kMeshCount = kMeshColumns * kMeshRows;
// Each mesh is a 10 x 10 grid of quads: 121 vertices, 200 triangles.
constexpr int kGridQuads = 10;
// 11 x 11 = 121 vertices, 10 x 10 x 2 = 200 triangles, 600 indices.
constexpr int kGridVertices = (kGridQuads + 1) * (kGridQuads + 1);
constexpr int kGridTriangles = kGridQuads * kGridQuads * 2;
constexpr int kGridIndices = kGridTriangles * 3;
constexpr int kTextureSize = 256;
constexpr render::Color kClearColor = render::MakeColor(255, 32, 48, 64);

// Position and one texture coordinate pair: 20 bytes, the same for both
// renderers.
struct Vertex {
    // Three floats then two: 20 bytes with u at offset 12, which both the device's declaration and
    // the raw glVertexAttribPointer calls rely on.
    float x, y, z;
    float u, v;
};

// What both renderers draw, built once.
struct Scene {
    std::vector<std::vector<Vertex>> vertices;  // one list per mesh
    std::vector<std::uint16_t> indices;         // shared layout, one buffer per mesh
    // One world matrix per mesh, in the same row-major order as vertices.
    std::vector<Matrix> worlds;
    Matrix view;
    Matrix projection;
    std::vector<std::uint8_t> texels;  // B, G, R, A, top row first
};

Scene BuildScene() {
    Scene scene;
    for (int mesh = 0; mesh < kMeshCount; ++mesh) {
        // Shift the texture per mesh so the buffers do not all hold the same bytes.
        const float uShift = static_cast<float>(mesh % 7) * 0.125f;
        std::vector<Vertex> grid;
        grid.reserve(kGridVertices);
        for (int j = 0; j <= kGridQuads; ++j) {
            for (int i = 0; i <= kGridQuads; ++i) {
                const float s = static_cast<float>(i) / kGridQuads;
                const float t = static_cast<float>(j) / kGridQuads;
                // Positions span -0.5 to 0.5 around the origin; v runs 1 to 0 as t goes 0 to 1.
                grid.push_back({s - 0.5f, t - 0.5f, 0.0f, s + uShift, 1.0f - t});
            }
        }
        scene.vertices.push_back(std::move(grid));
    }
    // Clockwise on screen seen from -z: the engine's front faces.
    for (int j = 0; j < kGridQuads; ++j) {
        for (int i = 0; i < kGridQuads; ++i) {
            // For j = 0, i = 0 the corners are 0, 1, 11, 12, giving triangles (0, 11, 12) and (0,
            // 12, 1); the largest index, 120, fits 16 bits.
            const auto v00 = static_cast<std::uint16_t>(j * (kGridQuads + 1) + i);
            const auto v10 = static_cast<std::uint16_t>(v00 + 1);
            const auto v01 = static_cast<std::uint16_t>(v00 + kGridQuads + 1);
            const auto v11 = static_cast<std::uint16_t>(v01 + 1);
            scene.indices.insert(scene.indices.end(), {v00, v01, v11, v00, v11, v10});
        }
    }
    // A 20 x 20 field of unit tiles, each turned a little, filling the view
    // 30 units ahead.
    for (int row = 0; row < kMeshRows; ++row) {
        for (int column = 0; column < kMeshColumns; ++column) {
            const int mesh = row * kMeshColumns + column;
            // Columns sit at x = -15.2 to 15.2 and rows at y = -11.4 to 11.4, symmetric about the
            // origin, leaving 0.6 and 0.2 unit gaps between tiles.
            const float x = -15.2f + 1.6f * static_cast<float>(column);
            const float y = -11.4f + 1.2f * static_cast<float>(row);
            // Each tile turns by at most 0.3 rad.
            const float angle = 0.3f * std::sin(static_cast<float>(mesh));
            // Rotation first, then translation, so each tile turns about its own centre; the raw
            // renderer multiplies in the same left-to-right order.
            scene.worlds.push_back(math::RotationZ(angle) * math::Translation(x, y, 0.0f));
        }
    }
    // Camera at z = -30 looking toward +z.
    scene.view = math::LookAtLH({0.0f, 0.0f, -30.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // A 45 degree vertical field at 30 units shows a half-height of about 12.4 and a half-width of
    // about 16.6, enough for the field's 11.9 and 15.7.
    scene.projection = math::PerspectiveFovLH(0.785398f, float(kWidth) / kHeight, 1.0f, 100.0f);

    scene.texels.resize(std::size_t(kTextureSize) * kTextureSize * 4);
    for (int y = 0; y < kTextureSize; ++y) {
        for (int x = 0; x < kTextureSize; ++x) {
            std::uint8_t* texel = &scene.texels[(std::size_t(y) * kTextureSize + x) * 4];
            texel[0] = static_cast<std::uint8_t>(x);
            texel[1] = static_cast<std::uint8_t>(y);
            // Blue follows x and green follows y; red makes a checkerboard of 32-texel squares,
            // 255 or 64.
            texel[2] = ((x / 32 + y / 32) & 1) != 0 ? 255 : 64;
            texel[3] = 255;
        }
    }
    return scene;
}

// A hidden window at the benchmark size; on failure the error is printed and null returned.
std::unique_ptr<platform::Window> MakeWindow(const char* title) {
    platform::WindowParameters parameters;
    parameters.title = title;
    parameters.width = kWidth;
    parameters.height = kHeight;
    parameters.visible = false;
    std::string error;
    auto window = platform::Window::Create(parameters, &error);
    if (window == nullptr) {
        std::fprintf(stderr, "Cannot create a window: %s\n", error.c_str());
    }
    return window;
}

// --- The frame through the render device ----------------------------------------------------

class DeviceRenderer {
public:
    // Returns false on the first failure; whatever was made by then is left for Destroy.
    bool Create(const Scene& scene) {
        window = MakeWindow("device");
        if (window == nullptr) {
            return false;
        }
        std::string error;
        device = render::Device::Create(window->getId(), {kWidth, kHeight, render::Format::D24S8},
                                        &error);
        if (device == nullptr) {
            std::fprintf(stderr, "Cannot create the device: %s\n", error.c_str());
            return false;
        }
        // The device has no call to make its context current again, and the
        // raw GL renderer has a context of its own: remember this one.
        sdlWindow = SDL_GetWindowFromID(window->getId());
        // This must run right after Device::Create, before any other context is made current.
        sdlContext = SDL_GL_GetCurrentContext();

        // Stream 0, position at offset 0 and texture coordinates at 12, matching Vertex; the count
        // of 3 includes the end marker.
        const render::VertexElement elements[] = {
            {0, 0, render::DeclType::Float3, 0, render::DeclUsage::Position, 0},
            {0, 12, render::DeclType::Float2, 0, render::DeclUsage::TexCoord, 0},
            render::kDeclarationEnd,
        };
        declaration = device->CreateVertexDeclaration(elements, 3);
        for (const std::vector<Vertex>& grid : scene.vertices) {
            const auto vertexBytes = static_cast<std::uint32_t>(grid.size() * sizeof(Vertex));
            // 600 indices of 2 bytes: 1200 bytes, the same for every mesh.
            const auto indexBytes = static_cast<std::uint32_t>(scene.indices.size() * 2);
            render::VertexBuffer* vb =
                device->CreateVertexBuffer(vertexBytes, render::USAGE_WRITE_ONLY);
            render::IndexBuffer* ib =
                device->CreateIndexBuffer(indexBytes, render::USAGE_WRITE_ONLY);
            void* data = nullptr;
            if (vb == nullptr || ib == nullptr || !vb->Lock(0, 0, &data)) {
                return false;
            }
            std::memcpy(data, grid.data(), vertexBytes);
            vb->Unlock();
            if (!ib->Lock(0, 0, &data)) {
                return false;
            }
            std::memcpy(data, scene.indices.data(), indexBytes);
            ib->Unlock();
            vertexBuffers.push_back(vb);
            indexBuffers.push_back(ib);
        }
        // One 256 x 256 level; the texels are copied in the same B, G, R, A order the raw renderer
        // uploads with GL_BGRA.
        texture = device->CreateTexture(kTextureSize, kTextureSize, 1, 0, render::Format::A8R8G8B8);
        render::LockedRect locked;
        if (texture == nullptr || !texture->LockRect(0, &locked)) {
            return false;
        }
        // Row by row, since the locked pitch may be wider than the 1024 bytes of a row.
        for (int y = 0; y < kTextureSize; ++y) {
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + std::size_t(y) * locked.pitch,
                        &scene.texels[std::size_t(y) * kTextureSize * 4], kTextureSize * 4);
        }
        texture->UnlockRect(0);
        // One level: plain bilinear filtering, as the raw GL texture has.
        device->SetSamplerState(0, render::SamplerState::MipFilter,
                                static_cast<std::uint32_t>(render::TextureFilter::None));
        // View and projection are set once here; DrawFrame changes only the world matrix.
        device->SetTransform(render::TransformType::View, scene.view);
        device->SetTransform(render::TransformType::Projection, scene.projection);
        worlds = scene.worlds;
        // A failed declaration is only reported here, after the buffers and texture are made.
        return declaration != nullptr;
    }

    // Clears the device's bindings before releasing the objects, then drops the device before its
    // window; without a device it does nothing.
    void Destroy() {
        if (device == nullptr) {
            return;
        }
        // Needed because the raw renderer's context may be current.
        MakeCurrent();
        device->SetTexture(0, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetVertexDeclaration(nullptr);
        for (render::VertexBuffer* vb : vertexBuffers) {
            vb->Release();
        }
        for (render::IndexBuffer* ib : indexBuffers) {
            ib->Release();
        }
        if (texture != nullptr) {
            texture->Release();
        }
        if (declaration != nullptr) {
            declaration->Release();
        }
        device.reset();
        window.reset();
    }

    void MakeCurrent() { SDL_GL_MakeCurrent(sdlWindow, sdlContext); }

    // Clear, 400 draws, present, finish.
    void DrawFrame() {
        device->Clear(0, nullptr, render::CLEAR_TARGET | render::CLEAR_DEPTH, kClearColor, 1.0f, 0);
        device->BeginScene();
        device->SetShaderProgram(nullptr);
        device->SetVertexDeclaration(declaration);
        device->SetTexture(0, texture);
        for (int mesh = 0; mesh < kMeshCount; ++mesh) {
            device->SetTransform(render::TransformType::World, worlds[mesh]);
            device->SetStreamSource(0, vertexBuffers[mesh], 0, sizeof(Vertex));
            device->SetIndices(indexBuffers[mesh]);
            // Base vertex 0, lowest index 0, 121 vertices, first index 0, 200 triangles.
            device->DrawIndexedPrimitive(render::PrimitiveType::TriangleList, 0, 0, kGridVertices,
                                         0, kGridTriangles);
        }
        device->EndScene();
        device->Present();
        glFinish();
    }

    // A frame with no draws: the fixed cost of clearing and presenting alone.
    void ClearPresentFrame() {
        device->Clear(0, nullptr, render::CLEAR_TARGET | render::CLEAR_DEPTH, kClearColor, 1.0f, 0);
        device->Present();
        glFinish();
    }

    // The back buffer as B, G, R, A bytes, top row first.
    std::vector<std::uint8_t> ReadBack() {
        std::vector<std::uint8_t> pixels;
        std::uint32_t pitch = 0;
        render::Surface* back = device->GetBackBuffer();
        device->ReadSurface(back, &pixels, &pitch);
        back->Release();
        return pixels;
    }

    // Checked once at the end of main, after all benchmarks ran.
    std::uint32_t ErrorCount() const { return device->getErrorCount(); }

private:
    // Declared before device, so even without Destroy the device is destroyed before its window.
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<render::Device> device;
    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext sdlContext = nullptr;
    render::VertexDeclaration* declaration = nullptr;
    std::vector<render::VertexBuffer*> vertexBuffers;
    std::vector<render::IndexBuffer*> indexBuffers;
    render::Texture* texture = nullptr;
    std::vector<Matrix> worlds;
};

// --- The same frame in plain OpenGL ---------------------------------------------------------

const char* const kRawVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texcoord;
uniform mat4 u_worldViewProjection;
out vec2 v_texcoord;
void main() {
    v_texcoord = texcoord;
    gl_Position = u_worldViewProjection * vec4(position, 1.0);
}
)";

// Samples the texture and nothing else.
const char* const kRawFragmentShader = R"(#version 330 core
in vec2 v_texcoord;
uniform sampler2D u_texture;
out vec4 fragColor;
void main() {
    fragColor = texture(u_texture, v_texcoord);
}
)";

// On failure the log is printed but the shader still returned; the failure then shows at the link
// check.
GLuint CompileShader(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "Shader does not compile: %s\n", log);
    }
    return shader;
}

// A hand-written renderer: one VAO per mesh, made once, so a draw is a VAO
// bind, a matrix upload and the draw call. It renders into its own 1024 x 768
// target and blits it flipped to the window, as the device's Present does;
// clip control matches the device's so the two produce the same image with
// the same matrices.
class RawGLRenderer {
public:
    bool Create(const Scene& scene) {
        window = MakeWindow("raw GL");
        if (window == nullptr) {
            return false;
        }
        std::string error;
        context = platform::GLContext::Create(window->getId(), &error);
        if (context == nullptr) {
            std::fprintf(stderr, "Cannot create a GL context: %s\n", error.c_str());
            return false;
        }
        // With an upper-left origin, framebuffer row 0 holds the top of the image, so ReadBack
        // gets the top row first, as the device's read-back gives it.
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);

        const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kRawVertexShader);
        const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kRawFragmentShader);
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        // Attached shaders stay alive until the program goes, so they can be flagged for deletion
        // now.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            std::fprintf(stderr, "The raw GL program does not link\n");
            return false;
        }
        // Looked up once; DrawFrame uploads to this location 400 times a frame.
        worldViewProjection = glGetUniformLocation(program, "u_worldViewProjection");
        glUseProgram(program);
        // The sampler is set to unit 0 once, while the program is in use.
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);

        vertexArrays.resize(kMeshCount);
        buffers.resize(std::size_t(kMeshCount) * 2);
        // One VAO and two buffers per mesh: buffers[2m] holds vertices, buffers[2m + 1] indices.
        glGenVertexArrays(kMeshCount, vertexArrays.data());
        glGenBuffers(kMeshCount * 2, buffers.data());
        for (int mesh = 0; mesh < kMeshCount; ++mesh) {
            const std::vector<Vertex>& grid = scene.vertices[mesh];
            glBindVertexArray(vertexArrays[mesh]);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[mesh * 2]);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(grid.size() * sizeof(Vertex)), grid.data(),
                         GL_STATIC_DRAW);
            // The element buffer binding is part of the VAO, so it is bound while that VAO is
            // bound.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[mesh * 2 + 1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(scene.indices.size() * 2),
                         scene.indices.data(), GL_STATIC_DRAW);
            // Stride 20 for both attributes, texture coordinates from offset 12.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offsetof(Vertex, u)));
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(1);
        }
        // Unbinding keeps later buffer binds from changing the last mesh's VAO.
        glBindVertexArray(0);

        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // A single level, like the device's texture with MipFilter None.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Repeat wrapping is needed because shifted u values reach 1.75.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, scene.texels.data());

        // The colour target has no initial data; DrawFrame clears it first.
        glGenTextures(1, &colorTarget);
        glBindTexture(GL_TEXTURE_2D, colorTarget);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        glGenRenderbuffers(1, &depthTarget);
        glBindRenderbuffer(GL_RENDERBUFFER, depthTarget);
        // Depth 24 and stencil 8, the D24S8 format the device was created with.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTarget, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthTarget);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "The raw GL framebuffer is incomplete\n");
            return false;
        }

        // The device's defaults: depth test less-or-equal, clockwise front
        // faces, back faces culled.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);

        worlds = scene.worlds;
        // Multiplied once here, so a draw costs one matrix product on the CPU.
        viewProjection = scene.view * scene.projection;
        // Create fails if setup left any GL error.
        return glGetError() == GL_NO_ERROR;
    }

    // GL deletions act on the current context, so this renderer's is made current first; without a
    // context it does nothing.
    void Destroy() {
        if (context == nullptr) {
            return;
        }
        context->MakeCurrent();
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &depthTarget);
        glDeleteTextures(1, &colorTarget);
        glDeleteTextures(1, &texture);
        glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
        glDeleteVertexArrays(GLsizei(vertexArrays.size()), vertexArrays.data());
        glDeleteProgram(program);
        context.reset();
        window.reset();
    }

    void MakeCurrent() { context->MakeCurrent(); }

    void DrawFrame() {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        // kClearColor is unpacked as alpha in bits 24-31, then red, green, blue: red 32/255, green
        // 48/255, blue 64/255, alpha 1.
        glClearColor(((kClearColor >> 16) & 0xFF) / 255.0f, ((kClearColor >> 8) & 0xFF) / 255.0f,
                     (kClearColor & 0xFF) / 255.0f, ((kClearColor >> 24) & 0xFF) / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        for (int mesh = 0; mesh < kMeshCount; ++mesh) {
            const Matrix wvp = worlds[mesh] * viewProjection;
            // Uploaded without transpose: the row-vector matrix read as column-major is its
            // transpose, which is what the shader's matrix-times-vector needs.
            glUniformMatrix4fv(worldViewProjection, 1, GL_FALSE, &wvp.m[0][0]);
            glBindVertexArray(vertexArrays[mesh]);
            glDrawElements(GL_TRIANGLES, kGridIndices, GL_UNSIGNED_SHORT, nullptr);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Destination rows 768 to 0 flip the image vertically on the way to the window.
        glBlitFramebuffer(0, 0, kWidth, kHeight, 0, kHeight, kWidth, 0, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        context->SwapBuffers();
        glFinish();
    }

    // Reads the off-screen target, not the window, in the device's B, G, R, A byte order.
    std::vector<std::uint8_t> ReadBack() {
        std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

private:
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::GLContext> context;
    GLuint program = 0;
    // -1 marks no uniform found; GL ignores uploads to location -1.
    GLint worldViewProjection = -1;
    std::vector<GLuint> vertexArrays;
    std::vector<GLuint> buffers;  // vertex and index buffer of each mesh
    GLuint texture = 0;
    GLuint colorTarget = 0;
    GLuint depthTarget = 0;
    GLuint framebuffer = 0;
    std::vector<Matrix> worlds;
    Matrix viewProjection;
};

// The benchmark functions reach the renderers only through these; main sets them before any
// benchmark runs.
DeviceRenderer* deviceRenderer = nullptr;
RawGLRenderer* rawRenderer = nullptr;

// A few untimed frames first: Mesa compiles shader variants on first use.
constexpr int kWarmUpFrames = 3;

// Made current first, since with random interleaving the previous benchmark may have left the
// other context current.
void BM_DeviceFrame(benchmark::State& state) {
    deviceRenderer->MakeCurrent();
    for (int i = 0; i < kWarmUpFrames; ++i) {
        deviceRenderer->DrawFrame();
    }
    for (auto _ : state) {
        deviceRenderer->DrawFrame();
    }
}

void BM_RawGLFrame(benchmark::State& state) {
    rawRenderer->MakeCurrent();
    for (int i = 0; i < kWarmUpFrames; ++i) {
        rawRenderer->DrawFrame();
    }
    for (auto _ : state) {
        rawRenderer->DrawFrame();
    }
}

// The same warm-up and loop as BM_DeviceFrame, but only clearing and presenting.
void BM_ClearPresentFrame(benchmark::State& state) {
    deviceRenderer->MakeCurrent();
    for (int i = 0; i < kWarmUpFrames; ++i) {
        deviceRenderer->ClearPresentFrame();
    }
    for (auto _ : state) {
        deviceRenderer->ClearPresentFrame();
    }
}

// Wall time per frame; the CPU column is the benchmark thread alone, so it
// leaves out the rasteriser's worker threads and the wait in glFinish.
// Repetitions and their length come from the command line (see main).
BENCHMARK(BM_DeviceFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGLFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClearPresentFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Median {
    double wall = 0;  // milliseconds
    // Also milliseconds, the unit the benchmarks report in.
    double cpu = 0;
};

// The console output, plus the medians kept for the ratio printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so that captured output stays plain text.
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

    // With aggregates only, each run set carries summary rows; only the median is kept, keyed by
    // function name, e.g. "BM_DeviceFrame", which main looks up.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = {run.GetAdjustedRealTime(),
                                                       run.GetAdjustedCPUTime()};
            }
        }
    }

    std::map<std::string, Median> medians;
};

// Both renderers must draw the same picture for the comparison to mean
// anything; a channel may differ by a step or two of rounding.
bool SameImage(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Empty read-backs also fail.
    if (a.size() != b.size() || a.empty()) {
        std::fprintf(stderr, "check: read-backs differ in size\n");
        return false;
    }
    std::size_t differing = 0;
    std::size_t covered = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 2) {
                ++differing;
                break;
            }
        }
        // Pixel bytes B, G, R packed as B | G << 8 | R << 16 line up with kClearColor's low 24
        // bits, so a pixel equal to the clear colour counts as uncovered.
        const std::uint32_t clear = kClearColor & 0xFFFFFF;
        const std::uint32_t pixel =
            std::uint32_t(a[i]) | std::uint32_t(a[i + 1]) << 8 | std::uint32_t(a[i + 2]) << 16;
        covered += pixel != clear ? 1 : 0;
    }
    const std::size_t pixels = a.size() / 4;
    std::printf("check: the meshes cover %.1f %% of the frame; %zu of %zu pixels differ\n",
                100.0 * double(covered) / double(pixels), differing, pixels);
    // At 1024 x 768 = 786432 pixels this allows 786 differing pixels and needs more than 196608
    // covered.
    return differing <= pixels / 1000 && covered > pixels / 4;
}

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a driver already set in the environment; the offscreen driver
    // needs no display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);

    // Defaults the command line can override. Many short repetitions,
    // interleaved at random, give steady medians on a shared or virtual
    // machine: a slow spell lands on a few repetitions of every benchmark
    // rather than on all repetitions of one.
    static char defaults[][64] = {
        "--benchmark_enable_random_interleaving=true",
        "--benchmark_repetitions=60",
        "--benchmark_min_time=0.1",
        "--benchmark_report_aggregates_only=true",
    };
    // Given arguments come first and defaults not given are appended; the defaults are writable
    // arrays because Initialize takes char**.
    std::vector<char*> arguments(argv, argv + argc);
    for (char* option : defaults) {
        // Matching up to the '=' means any value the user gives for an option, e.g.
        // --benchmark_repetitions=5, replaces the default.
        const std::size_t nameLength = std::strchr(option, '=') - option;
        bool given = false;
        for (int i = 1; i < argc; ++i) {
            given |= std::strncmp(argv[i], option, nameLength) == 0;
        }
        if (!given) {
            arguments.push_back(option);
        }
    }
    // count excludes the null that ends the list, as argv[argc] is null.
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    // Initialize removes the options it knows, so anything left is unrecognised and ends the run.
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }

    // Built once; both renderers upload from the same scene.
    const Scene scene = BuildScene();
    DeviceRenderer device;
    RawGLRenderer raw;
    deviceRenderer = &device;
    rawRenderer = &raw;
    int status = 0;
    // If the device fails, the raw renderer is not created; both Destroy calls still handle that.
    if (!device.Create(scene) || !raw.Create(scene)) {
        status = 1;
    } else {
        // One frame from each, read back and compared before any timing, each with its own context
        // current.
        device.MakeCurrent();
        device.DrawFrame();
        const std::vector<std::uint8_t> deviceImage = device.ReadBack();
        raw.MakeCurrent();
        raw.DrawFrame();
        const std::vector<std::uint8_t> rawImage = raw.ReadBack();
        if (!SameImage(deviceImage, rawImage)) {
            std::fprintf(stderr, "The device and the raw GL renderer draw different images\n");
            status = 1;
        }
    }
    if (status == 0) {
        MedianReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // Either entry may be missing, e.g. when a filter option skips a benchmark; the ratios are
        // then not printed.
        const auto deviceFrame = reporter.medians.find("BM_DeviceFrame");
        const auto rawFrame = reporter.medians.find("BM_RawGLFrame");
        if (deviceFrame != reporter.medians.end() && rawFrame != reporter.medians.end()) {
            const Median& a = deviceFrame->second;
            const Median& b = rawFrame->second;
            // Above 1 means the device takes longer per frame than plain OpenGL.
            std::printf("\ndevice / raw GL = %.2f (median wall time per frame)\n", a.wall / b.wall);
            std::printf("device / raw GL = %.2f (median CPU time of the calling thread)\n",
                        a.cpu / b.cpu);
        }
        // Made current again, since the last benchmark may have left the raw context current.
        device.MakeCurrent();
        if (device.ErrorCount() != 0) {
            std::fprintf(stderr, "The device saw %u OpenGL errors\n", device.ErrorCount());
            status = 1;
        }
    }
    // Each Destroy makes its own context current, so the order does not matter.
    device.Destroy();
    raw.Destroy();
    benchmark::Shutdown();
    return status;
}

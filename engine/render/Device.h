// The render device: resources, render targets, transforms, render states
// and the indexed draw, on OpenGL 3.3 core.
//
// Its interface keeps the engine's conventions: row-vector matrices,
// left-handed coordinates with depth 0 to 1, clockwise front faces, and
// texture coordinate v = 0 at the top of images and render targets. Every
// render target, the back buffer included, is a texture whose first row in
// memory is its top row; Present copies the back buffer into the window
// upright.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Api.h"
#include "math/Matrix.h"
#include "render/Buffer.h"
#include "render/Format.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "render/Types.h"
#include "render/VertexDeclaration.h"

namespace quor::platform {
class GLContext;
}

namespace quor::render {

// Texture stages a draw can sample; GL 3.3 guarantees 16 units to a fragment
// shader.
constexpr int kMaxTextureStages = 16;

struct DeviceParameters {
    // Back-buffer size in pixels.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The depth-stencil buffer made with the device, the back buffer's size.
    Format depthStencilFormat = Format::D24S8;
};

class QUOR_API Device {
public:
    // Creates an OpenGL context on the window with that identifier and the
    // device on it. Null, with the reason in *error when given, on failure.
    static std::unique_ptr<Device> Create(std::uint32_t windowId,
                                          const DeviceParameters& parameters, std::string* error);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Why the latest creation call failed.
    const std::string& getLastError() const { return lastError; }

    // Resources. Each returns an object holding one reference, or null (see
    // getLastError). Levels 0 means the whole mip chain.
    VertexBuffer* CreateVertexBuffer(std::uint32_t length, std::uint32_t usage = 0);
    IndexBuffer* CreateIndexBuffer(std::uint32_t length, std::uint32_t usage = 0);
    // The list ends at its first kDeclarationEnd element or at its end.
    VertexDeclaration* CreateVertexDeclaration(const VertexElement* elements, std::size_t count);
    Texture* CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                           std::uint32_t usage, Format format, Pool pool = Pool::Managed);
    CubeTexture* CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                   Format format, Pool pool = Pool::Managed);
    Surface* CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format);
    // GLSL 330 sources; the link log comes back in *log on failure.
    ShaderProgram* CreateShaderProgram(const std::string& vertexSource,
                                       const std::string& fragmentSource, std::string* log);

    // Render target 0 and the depth-stencil buffer. The getters add a
    // reference. Setting a render target resets the viewport to the whole
    // target. A null render target is refused. A texture made with
    // USAGE_AUTO_GEN_MIPMAP gets its levels rebuilt from level 0 after a
    // render into that level: at EndScene, or when another target replaces
    // it.
    Surface* GetRenderTarget(std::uint32_t index);
    bool SetRenderTarget(std::uint32_t index, Surface* surface);
    Surface* GetDepthStencilSurface();
    // Null draws without a depth buffer.
    void SetDepthStencilSurface(Surface* surface);
    // Adds a reference.
    Surface* GetBackBuffer();

    void SetViewport(const Viewport& viewport);
    Viewport GetViewport() const { return viewport; }

    // Clears the viewport (or the given rectangles inside it) of the render
    // target, depth and stencil, whatever the write states say.
    void Clear(std::uint32_t rectCount, const Rect* rects, std::uint32_t flags, Color color,
               float z, std::uint32_t stencil);
    // Brackets drawing; a second BeginScene without an EndScene is refused.
    bool BeginScene();
    bool EndScene();
    // Shows the back buffer in the window.
    void Present();

    void SetTransform(TransformType type, const math::Matrix& matrix);
    math::Matrix GetTransform(TransformType type) const;
    void SetRenderState(RenderState state, std::uint32_t value);
    std::uint32_t GetRenderState(RenderState state) const;
    void SetSamplerState(std::uint32_t stage, SamplerState state, std::uint32_t value);
    std::uint32_t GetSamplerState(std::uint32_t stage, SamplerState state) const;

    // The built-in shader draws with a colour when the vertices have none
    // (white unless set): the material colour of the fixed-function path.
    void SetMaterialColor(const math::Vector4& rgba);

    void SetVertexDeclaration(VertexDeclaration* declaration);
    bool SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                         std::uint32_t stride);
    void SetIndices(IndexBuffer* buffer);
    // What is bound, without adding a reference (like GetTexture): for code
    // that sets its own and puts these back afterwards.
    VertexDeclaration* GetVertexDeclaration() const;
    // False for a stream number out of range.
    bool GetStreamSource(std::uint32_t stream, VertexBuffer** buffer, std::uint32_t* offset,
                         std::uint32_t* stride) const;
    IndexBuffer* GetIndices() const;
    // A 2D or cube texture for a stage (null unbinds).
    bool SetTexture(std::uint32_t stage, BaseTexture* texture);
    BaseTexture* GetTexture(std::uint32_t stage) const;
    // The program later draws use; null returns to the built-in shader, which
    // transforms by world x view x projection, multiplies the vertex colour
    // by the stage-0 texture and draws unlit.
    void SetShaderProgram(ShaderProgram* program);
    ShaderProgram* GetShaderProgram() const { return program; }

    // Draws primitiveCount triangles from startIndex of the index buffer,
    // each index offset by baseVertex. Refused (false, nothing drawn) when a
    // buffer or the declaration is missing, or the indices reach past the
    // index buffer or past the vertices of stream 0.
    bool DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertex, std::uint32_t minIndex,
                              std::uint32_t vertexCount, std::uint32_t startIndex,
                              std::uint32_t primitiveCount);

    // Reads a surface back: rows top first, `pitch` bytes apart, texels in
    // the surface's format (depth buffers as 32-bit floats).
    bool ReadSurface(Surface* surface, std::vector<std::uint8_t>* pixels, std::uint32_t* pitch);
    // Writes a colour surface as a PNG file; float formats are clamped to 0..1.
    bool SaveSurfaceToPng(Surface* surface, const std::string& path, std::string* error);

    // OpenGL errors seen so far (counted in debug builds only).
    std::uint32_t getErrorCount() const { return errorCount; }

    std::uint32_t getWidth() const { return width; }
    std::uint32_t getHeight() const { return height; }

private:
    friend class Resource;
    friend class Buffer;
    friend class BaseTexture;
    friend class ShaderProgram;
    struct State;
    void Track(Resource* resource);
    void Untrack(Resource* resource);
    // Binds a program so that its uniforms can be set, keeping the device's
    // record of the bound program true.
    void BindProgram(unsigned int glName);
    // Unbinds a texture about to be deleted from every stage it is bound to,
    // so a new texture that gets its GL name is not taken as bound.
    void OnTextureDeleted(unsigned int glName);
    Device(std::unique_ptr<platform::GLContext> context, const DeviceParameters& parameters);
    bool Initialize(std::string* error);
    bool Fail(const std::string& message);
    void ApplyFramebuffer();
    // Rebuilds the levels of the render target's texture when it was drawn
    // into and asks for automatic mipmaps.
    void FinishTargetLevels();
    void ApplyRasterState();
    void ApplyVertexInput();
    void ApplyTextures();
    void ApplyBuiltinShader();
    unsigned int TargetOf(const BaseTexture* texture) const;

    std::unique_ptr<platform::GLContext> context;
    std::unique_ptr<State> state;
    std::uint32_t width;
    std::uint32_t height;
    DeviceParameters parameters;
    std::string lastError;
    Viewport viewport;
    ShaderProgram* program = nullptr;
    Resource* liveResources = nullptr;
    std::uint32_t errorCount = 0;
};

}  // namespace quor::render

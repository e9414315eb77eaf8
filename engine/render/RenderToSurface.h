// Off-screen rendering helpers: drawing into a texture's surface with a
// depth buffer of the helper's own, and drawing the six faces of a cube
// texture. Each puts back the render target, depth buffer and viewport it
// found when it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Api.h"
#include "render/Format.h"
#include "render/Types.h"

namespace quor::render {

class Device;
class Surface;
class CubeTexture;

// Mip filters at the end of a scene: None leaves the levels below 0 as they
// are; any other value rebuilds them from level 0 (when the texture has any).
// A texture made with automatic mipmaps has them rebuilt by the device
// whatever the filter.
constexpr std::uint32_t kMipFilterNone = 1;

class QUOR_API RenderToSurface {
public:
    // Null, with the reason in *error when given, when the depth buffer
    // cannot be made. `format` is recorded for callers.
    static std::unique_ptr<RenderToSurface> Create(Device* device, std::uint32_t width,
                                                   std::uint32_t height, Format format,
                                                   bool depthStencil, Format depthFormat,
                                                   std::string* error);
    ~RenderToSurface();
    RenderToSurface(const RenderToSurface&) = delete;
    RenderToSurface& operator=(const RenderToSurface&) = delete;

    // Makes the surface the render target (with the helper's depth buffer)
    // and the viewport current (the whole surface when null). False when a
    // scene is already begun or the surface is null.
    bool BeginScene(Surface* surface, const Viewport* viewport);
    bool EndScene(std::uint32_t mipFilter);

    Format getFormat() const { return format; }

private:
    RenderToSurface(Device* device, Format format, Surface* depth);

    Device* device;
    Format format;
    Surface* depth;
    // What BeginScene found, put back by EndScene.
    Surface* savedTarget = nullptr;
    Surface* savedDepth = nullptr;
    Viewport savedViewport;
    Surface* target = nullptr;
    bool active = false;
    bool beganDeviceScene = false;
};

class QUOR_API RenderToEnvMap {
public:
    static std::unique_ptr<RenderToEnvMap> Create(Device* device, std::uint32_t size,
                                                  std::uint32_t mipLevels, Format format,
                                                  bool depthStencil, Format depthFormat,
                                                  std::string* error);
    ~RenderToEnvMap();
    RenderToEnvMap(const RenderToEnvMap&) = delete;
    RenderToEnvMap& operator=(const RenderToEnvMap&) = delete;

    // Starts rendering into a cube texture. False when one is in progress.
    bool BeginCube(CubeTexture* cube);
    // Ends the face before (if any) and makes `face` the render target,
    // cleared to transparent black and depth 1.
    bool Face(CubeFace face, std::uint32_t mipFilter);
    // Ends the last face and puts the saved targets back.
    bool End(std::uint32_t mipFilter);

private:
    RenderToEnvMap(Device* device, Surface* depth);
    void FinishFace();

    Device* device;
    Surface* depth;
    CubeTexture* cube = nullptr;
    Surface* face = nullptr;
    Surface* savedTarget = nullptr;
    Surface* savedDepth = nullptr;
    Viewport savedViewport;
    bool beganDeviceScene = false;
};

}  // namespace quor::render

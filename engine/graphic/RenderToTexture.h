// A small off-screen target: a texture with a depth buffer of its own,
// rendered into between BeginScene and EndScene. The shadow map is one.
#pragma once

#include <cstdint>
#include <memory>

#include "Api.h"
#include "render/Format.h"
#include "render/Types.h"

namespace quor {
class EngineDevice;
namespace render {
class Texture;
class Surface;
class RenderToSurface;
}  // namespace render
}  // namespace quor

namespace quor::graphic {

struct QUOR_API RenderToTextureFlags {
    std::uint32_t width = 640;
    std::uint32_t height = 480;
    std::uint32_t mipLevels = 1;
    render::Format format = render::Format::R32F;
    bool depthBuffer = true;
    render::Format depthFormat = render::Format::D24X8;
    render::Viewport viewport{0, 0, 640, 480, 0.0f, 1.0f};
    bool autoMipmaps = false;
};

class QUOR_API RenderToTexture {
public:
    explicit RenderToTexture(EngineDevice* device);
    // Releases what the target still holds.
    ~RenderToTexture();
    RenderToTexture(const RenderToTexture&) = delete;
    RenderToTexture& operator=(const RenderToTexture&) = delete;

    // Creates the texture, the depth buffer and takes the texture's surface.
    // False when already initialised (nothing changes) or a part cannot be
    // made; what was made is kept and reused by the next Initialize.
    bool Initialize(const RenderToTextureFlags* flags);
    // Releases everything; not initialised afterwards.
    void Destroy();
    // Renders into the texture with the stored viewport until EndScene; both
    // do nothing before Initialize.
    void BeginScene();
    void EndScene();
    render::Texture* GetTexture() const { return texture; }
    bool isInitialized() const { return initialized; }

private:
    bool initialized = false;
    render::Viewport viewport;
    render::Texture* texture = nullptr;
    std::unique_ptr<render::RenderToSurface> renderer;
    render::Surface* surface = nullptr;
    EngineDevice* device;
};

}  // namespace quor::graphic

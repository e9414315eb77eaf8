/*
 * Backs the off-screen target. Initialize makes a render-target texture (asking for auto mipmaps
 * when flagged), a render-to-surface helper with its own depth buffer, and the texture's top
 * surface, in that order and each only when not already held. BeginScene and EndScene send drawing
 * into that surface with the stored viewport. Destroy releases the surface, then the helper, then
 * the texture.
 */
#include "graphic/RenderToTexture.h"

#include "device/EngineDevice.h"
#include "render/Device.h"
#include "render/RenderToSurface.h"

namespace quor::graphic {

RenderToTexture::RenderToTexture(EngineDevice* device) : device(device) {}

RenderToTexture::~RenderToTexture() { Destroy(); }

bool RenderToTexture::Initialize(const RenderToTextureFlags* flags) {
    render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
    // A second call on a ready target returns false and keeps the old parts and viewport.
    if (initialized || flags == nullptr || renderDevice == nullptr) {
        return false;
    }
    std::uint32_t usage = render::USAGE_RENDER_TARGET;
    if (flags->autoMipmaps) {
        usage |= render::USAGE_AUTO_GEN_MIPMAP;
    }
    // Non-null here only when an earlier Initialize failed further on; that texture is kept even
    // if these flags ask for another size or format.
    if (texture == nullptr) {
        texture = renderDevice->CreateTexture(flags->width, flags->height, flags->mipLevels, usage,
                                              flags->format, render::Pool::Default);
        if (texture == nullptr) {
            return false;
        }
    }
    if (renderer == nullptr) {
        renderer = render::RenderToSurface::Create(renderDevice, flags->width, flags->height,
                                                   flags->format, flags->depthBuffer,
                                                   flags->depthFormat, nullptr);
        if (renderer == nullptr) {
            return false;
        }
    }
    if (surface == nullptr) {
        surface = texture->GetSurfaceLevel(0);
        if (surface == nullptr) {
            return false;
        }
    }
    // Copied only once every part exists, so a failed call leaves the previous viewport in place.
    viewport = flags->viewport;
    initialized = true;
    return true;
}

void RenderToTexture::Destroy() {
    // Released before the texture it was taken from.
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
    renderer.reset();
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
    initialized = false;
}

void RenderToTexture::BeginScene() {
    if (initialized) {
        renderer->BeginScene(surface, &viewport);
    }
}

void RenderToTexture::EndScene() {
    if (initialized) {
        renderer->EndScene(render::kMipFilterNone);
    }
}

}  // namespace quor::graphic

/*
 * Both off-screen helpers own an optional depth buffer, made at creation and released by the
 * destructor. They borrow the caller's surface or cube texture only from a begin call to the
 * matching end call. Each begin call saves the device's render target, depth buffer and viewport,
 * and the end call puts them back and releases the saved surfaces. RenderToEnvMap expects
 * BeginCube, then Face for each face, then End, with one device scene per face. A helper destroyed
 * mid-scene ends the scene without mip filtering.
 */
#include "render/RenderToSurface.h"

#include "render/Device.h"

namespace quor::render {
namespace {

// Reports success through *ok rather than the return value, because null is also the right result
// when no depth buffer is wanted; only a failed creation clears *ok and copies the device's last
// error.
Surface* MakeDepth(Device* device, std::uint32_t width, std::uint32_t height, bool wanted,
                   Format format, std::string* error, bool* ok) {
    *ok = true;
    if (!wanted) {
        return nullptr;
    }
    Surface* depth = device->CreateDepthStencilSurface(width, height, format);
    if (depth == nullptr) {
        *ok = false;
        if (error != nullptr) {
            *error = device->getLastError();
        }
    }
    return depth;
}

// Takes the pointer by reference so the member itself is nulled, which lets the end calls and
// destructors call it again without releasing twice.
void ReleaseAndClear(Surface*& surface) {
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
}

// Builds the levels below 0 of the texture a surface belongs to.
void FilterDown(Surface* surface, std::uint32_t mipFilter) {
    if (mipFilter == kMipFilterNone || surface == nullptr) {
        return;
    }
    // A surface that belongs to neither a 2D texture nor a cube texture gets no mips built.
    if (Texture* texture = surface->getTexture()) {
        texture->GenerateMipSubLevels();
    } else if (CubeTexture* cube = surface->getCubeTexture()) {
        cube->GenerateMipSubLevels();
    }
}

}  // namespace

std::unique_ptr<RenderToSurface> RenderToSurface::Create(Device* device, std::uint32_t width,
                                                         std::uint32_t height, Format format,
                                                         bool depthStencil, Format depthFormat,
                                                         std::string* error) {
    if (device == nullptr) {
        return nullptr;
    }
    bool ok = false;
    Surface* depth = MakeDepth(device, width, height, depthStencil, depthFormat, error, &ok);
    if (!ok) {
        return nullptr;
    }
    return std::unique_ptr<RenderToSurface>(new RenderToSurface(device, format, depth));
}

RenderToSurface::RenderToSurface(Device* device, Format format, Surface* depth)
    : device(device), format(format), depth(depth) {}

RenderToSurface::~RenderToSurface() {
    if (active) {
        EndScene(kMipFilterNone);
    }
    ReleaseAndClear(depth);
}

bool RenderToSurface::BeginScene(Surface* surface, const Viewport* viewport) {
    if (active || surface == nullptr) {
        return false;
    }
    // When the target cannot be set below, the saved surfaces are released at once and the device
    // is left as it was, since nothing else has been changed yet.
    savedTarget = device->GetRenderTarget(0);
    savedDepth = device->GetDepthStencilSurface();
    savedViewport = device->GetViewport();
    if (!device->SetRenderTarget(0, surface)) {
        ReleaseAndClear(savedTarget);
        ReleaseAndClear(savedDepth);
        return false;
    }
    device->SetDepthStencilSurface(depth);
    if (viewport != nullptr) {
        device->SetViewport(*viewport);
    }
    target = surface;
    target->AddRef();
    // Kept so that EndScene ends the device scene only when this call began one.
    beganDeviceScene = device->BeginScene();
    active = true;
    return true;
}

bool RenderToSurface::EndScene(std::uint32_t mipFilter) {
    if (!active) {
        return false;
    }
    active = false;
    if (beganDeviceScene) {
        device->EndScene();
    }
    // Runs after the device scene has ended, so the mips are built from the level 0 just drawn.
    FilterDown(target, mipFilter);
    ReleaseAndClear(target);
    if (savedTarget != nullptr) {
        device->SetRenderTarget(0, savedTarget);
    }
    device->SetDepthStencilSurface(savedDepth);
    device->SetViewport(savedViewport);
    ReleaseAndClear(savedTarget);
    ReleaseAndClear(savedDepth);
    return true;
}

std::unique_ptr<RenderToEnvMap> RenderToEnvMap::Create(Device* device, std::uint32_t size,
                                                       std::uint32_t, Format, bool depthStencil,
                                                       Format depthFormat, std::string* error) {
    if (device == nullptr) {
        return nullptr;
    }
    bool ok = false;
    // Square, the size of a face at level 0.
    Surface* depth = MakeDepth(device, size, size, depthStencil, depthFormat, error, &ok);
    if (!ok) {
        return nullptr;
    }
    return std::unique_ptr<RenderToEnvMap>(new RenderToEnvMap(device, depth));
}

RenderToEnvMap::RenderToEnvMap(Device* device, Surface* depth) : device(device), depth(depth) {}

RenderToEnvMap::~RenderToEnvMap() {
    if (cube != nullptr) {
        End(kMipFilterNone);
    }
    ReleaseAndClear(depth);
}

bool RenderToEnvMap::BeginCube(CubeTexture* texture) {
    if (cube != nullptr || texture == nullptr) {
        return false;
    }
    cube = texture;
    cube->AddRef();
    // Saved once for the whole cube, not per face, so End restores what was bound before
    // BeginCube.
    savedTarget = device->GetRenderTarget(0);
    savedDepth = device->GetDepthStencilSurface();
    savedViewport = device->GetViewport();
    return true;
}

void RenderToEnvMap::FinishFace() {
    if (face == nullptr) {
        return;
    }
    if (beganDeviceScene) {
        device->EndScene();
        beganDeviceScene = false;
    }
    ReleaseAndClear(face);
}

bool RenderToEnvMap::Face(CubeFace which, std::uint32_t) {
    if (cube == nullptr) {
        return false;
    }
    FinishFace();
    face = cube->GetCubeMapSurface(which, 0);
    // On failure the cube stays begun, so another Face call or End can still follow.
    if (face == nullptr || !device->SetRenderTarget(0, face)) {
        ReleaseAndClear(face);
        return false;
    }
    device->SetDepthStencilSurface(depth);
    device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_DEPTH, 0, 1.0f, 0);
    beganDeviceScene = device->BeginScene();
    return true;
}

bool RenderToEnvMap::End(std::uint32_t mipFilter) {
    if (cube == nullptr) {
        return false;
    }
    FinishFace();
    // Mips are built once for all six faces, and only when the cube has levels below 0.
    if (mipFilter != kMipFilterNone && cube->getLevelCount() > 1) {
        cube->GenerateMipSubLevels();
    }
    cube->Release();
    cube = nullptr;
    if (savedTarget != nullptr) {
        device->SetRenderTarget(0, savedTarget);
    }
    device->SetDepthStencilSurface(savedDepth);
    device->SetViewport(savedViewport);
    ReleaseAndClear(savedTarget);
    ReleaseAndClear(savedDepth);
    return true;
}

}  // namespace quor::render

/*
 * Builds and runs the engine's root object. The constructor creates the render device, clears an
 * off-screen target, makes the default camera, sets the base render states, starts the timer and
 * creates the managers in dependency order. Draw runs one frame over every camera, then applies
 * the post effect, draws the GUI and presents. Release frees the managers in its own fixed order,
 * then the cameras, the render objects and the archive. Each pointer is nulled once freed, so
 * Release may run again, as the destructor does.
 */
#include "device/EngineDevice.h"

#include <cstdio>

#include "graph/Camera.h"
#include "graph/SceneControl.h"
#include "graphic/AVIControl.h"
#include "graphic/EnvironmentMapControl.h"
#include "graphic/Light.h"
#include "graphic/MaterialControl.h"
#include "graphic/ModelControl.h"
#include "graphic/PostEffectControl.h"
#include "graphic/ShaderControl.h"
#include "graphic/TextureControl.h"
#include "gui/GUIFontManager.h"
#include "gui/GUIManager.h"
#include "io/ZPakControl.h"
#include "platform/Messages.h"
#include "render/Device.h"
#include "scripting/ScriptControl.h"
#include "sound/SoundControl.h"

namespace quor {

namespace {
constexpr float kDefaultFieldOfView = 0.7853982f;  // pi / 4
constexpr float kDefaultNear = 0.1f;
constexpr float kDefaultFar = 1000.0f;
}  // namespace

EngineDevice::EngineDevice(EngineDeviceParameters& parameters, bool* ok)
    : width(parameters.width), height(parameters.height) {
    *ok = false;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "EngineDevice: the screen size %d x %d is not usable\n", width,
                     height);
        return;
    }
    render::DeviceParameters deviceParameters;
    deviceParameters.width = static_cast<std::uint32_t>(width);
    deviceParameters.height = static_cast<std::uint32_t>(height);
    deviceParameters.depthStencilFormat = render::Format::D24S8;
    std::string error;
    renderDevice = render::Device::Create(parameters.window, deviceParameters, &error);
    if (renderDevice == nullptr) {
        std::fprintf(stderr, "EngineDevice: %s\n", error.c_str());
        return;
    }

    auto* camera = new Camera();
    // The target matches the back buffer's size; if it cannot be made, the default camera gets a
    // null surface.
    renderTarget = renderDevice->CreateTexture(deviceParameters.width, deviceParameters.height, 1,
                                               render::USAGE_RENDER_TARGET,
                                               render::Format::A8R8G8B8, render::Pool::Default);
    if (renderTarget != nullptr) {
        renderTargetSurface = renderTarget->GetSurfaceLevel(0);
        // Black until a scene draws into it, so the first frames show nothing
        // left over in memory.
        render::Surface* backBuffer = renderDevice->GetRenderTarget(0);
        renderDevice->SetRenderTarget(0, renderTargetSurface);
        renderDevice->Clear(0, nullptr, render::CLEAR_TARGET, render::MakeColor(255, 0, 0, 0), 1.0f,
                            0);
        // The back buffer fetched above is put back and its reference released.
        renderDevice->SetRenderTarget(0, backBuffer);
        backBuffer->Release();
    }
    camera->Init(this, kDefaultFieldOfView, static_cast<float>(width) / static_cast<float>(height),
                 kDefaultNear, kDefaultFar, renderTargetSurface);
    cameras.push_back(camera);
    // The default camera is the first entry, so its index is 0.
    cameraIndex[kDefaultCameraName] = cameras.size() - 1;

    // Base states: no fixed-function lighting, counterclockwise faces culled, depth testing and
    // depth writes on.
    renderDevice->SetRenderState(render::RenderState::Lighting, 0);
    renderDevice->SetRenderState(render::RenderState::CullMode,
                                 static_cast<std::uint32_t>(render::CullMode::Counterclockwise));
    renderDevice->SetRenderState(render::RenderState::DepthEnable, 1);
    renderDevice->SetRenderState(render::RenderState::DepthWriteEnable, 1);

    timer.Start();

    // The managers, in the order that lets each use those made before it.
    soundControl = new sound::SoundControl(this);
    textureControl = new graphic::TextureControl(this);
    materialControl = new graphic::MaterialControl(this);
    shaderControl = new graphic::ShaderControl(this);
    modelControl = new graphic::ModelControl(this);
    aviControl = new graphic::AVIControl(this);
    scriptControl = new scripting::ScriptControl(this);
    guiControl = new GUIManager(this);
    guiFontControl = new GUIFontManager(this);
    sceneControl = new graph::SceneControl(this);
    postEffectControl = new graphic::PostEffectControl(this);
    // The archive manager alone is made without the device.
    zpakControl = new io::ZPakControl();
    lightControl = new graphic::LightControl(this);
    environmentMapControl = new graphic::EnvironmentMapControl(this);
    *ok = true;
}

EngineDevice::~EngineDevice() {
    // What Release did not free goes now, so a device destroyed without
    // Release leaks nothing.
    Release();
}

namespace {

// IControl::Release, then destruction, of one manager.
template <typename Control>
void ReleaseControl(Control*& control) {
    // Nulling the pointer makes a second Release skip this manager.
    if (control != nullptr) {
        control->Release();
        delete control;
        control = nullptr;
    }
}

}  // namespace

void EngineDevice::Draw() {
    timer.Update();
    // currentCamera is set before the stages so that they can read it through getCurrentCamera.
    // The light, environment and scene stages run once per camera, and after the loop
    // currentCamera is left at the last camera.
    for (Camera* camera : cameras) {
        currentCamera = camera;
        // The null checks let Draw run after Release without touching freed managers.
        if (lightControl != nullptr) {
            lightControl->Update();
            lightControl->DrawShadowMap();
        }
        if (environmentMapControl != nullptr) {
            environmentMapControl->Draw();
        }
        if (sceneControl != nullptr) {
            sceneControl->Update();
            sceneControl->Draw();
        }
    }
    if (postEffectControl != nullptr) {
        // The post effect runs once, on the shared target that all cameras drew into.
        postEffectControl->Draw(renderTarget);
    }
    if (guiControl != nullptr) {
        guiControl->Draw();
    }
    if (renderDevice != nullptr) {
        renderDevice->Present();
    }
    // A program that draws without a message loop of its own still gets its
    // window events handled; a quit request stays pending for it to see.
    platform::PumpMessages();
}

void EngineDevice::Release() {
    // Managers go mostly in creation order, except that scripts follow materials here and the
    // archive manager is closed last; the font manager is released inline rather than through
    // ReleaseControl.
    ReleaseControl(soundControl);
    ReleaseControl(textureControl);
    ReleaseControl(materialControl);
    ReleaseControl(scriptControl);
    ReleaseControl(shaderControl);
    ReleaseControl(modelControl);
    ReleaseControl(aviControl);
    ReleaseControl(guiControl);
    if (guiFontControl != nullptr) {
        guiFontControl->Release();
        delete guiFontControl;
        guiFontControl = nullptr;
    }
    ReleaseControl(sceneControl);
    ReleaseControl(postEffectControl);
    ReleaseControl(lightControl);
    ReleaseControl(environmentMapControl);
    // Cameras go after the scene manager, whose worlds hold the default camera.
    ReleaseCameras();
    // The surface is released before the texture it came from, and both before the render device.
    if (renderTargetSurface != nullptr) {
        renderTargetSurface->Release();
        renderTargetSurface = nullptr;
    }
    if (renderTarget != nullptr) {
        renderTarget->Release();
        renderTarget = nullptr;
    }
    renderDevice.reset();
    if (zpakControl != nullptr) {
        // The archive goes last: its zip file is closed before the manager is deleted.
        zpakControl->CloseZipFile();
        delete zpakControl;
        zpakControl = nullptr;
    }
}

void EngineDevice::ReleaseCameras() {
    for (Camera* camera : cameras) {
        delete camera;
    }
    cameras.clear();
    cameraIndex.clear();
    currentCamera = nullptr;
}

bool EngineDevice::RegisterModule(ModuleRegistration& registration) {
    return modules.RegisterModule(registration);
}

Module* EngineDevice::FindModule(const std::string& name) {
    return modules.FindModule(name);
}

Camera* EngineDevice::getCamera(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    const auto found = cameraIndex.find(name);
    // The stored index is also checked against the camera list, so an entry left behind after the
    // cameras change returns null.
    if (found == cameraIndex.end() || found->second >= cameras.size()) {
        return nullptr;
    }
    return cameras[found->second];
}

void EngineDevice::setScreenSize(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
}

void EngineDevice::getData(EngineDeviceData* data) const {
    if (data != nullptr) {
        data->width = width;
        data->height = height;
    }
}

EngineDevice* EngineCreateDevice(EngineDeviceParameters& parameters) {
    // The size stamp rejects a caller built against a different parameter layout.
    if (parameters.size != sizeof(EngineDeviceParameters)) {
        return nullptr;
    }
    bool ok = false;
    auto* device = new EngineDevice(parameters, &ok);
    if (!ok) {
        // Deleting a half-built device runs Release through the destructor, which frees whatever
        // the constructor made.
        delete device;
        return nullptr;
    }
    device->width = parameters.width;
    device->height = parameters.height;
    return device;
}

bool DestroyEngineDevice(EngineDevice** device) {
    if (device == nullptr || *device == nullptr) {
        return false;
    }
    // The destructor calls Release, so the managers and render objects are freed here too.
    delete *device;
    *device = nullptr;
    return true;
}

}  // namespace quor

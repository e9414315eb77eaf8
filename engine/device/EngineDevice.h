// The root object of the engine: it owns the render device, the off-screen
// render target every camera draws into, the cameras, the frame timer, the
// module registry and every resource manager, and runs one frame per Draw.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Api.h"
#include "core/Module.h"
#include "core/Timer.h"

namespace quor {

class Camera;
class GUIManager;
class GUIFontManager;
namespace render {
class Device;
class Texture;
class Surface;
}  // namespace render
namespace sound {
class SoundControl;
}
namespace scripting {
class ScriptControl;
}
namespace io {
class ZPakControl;
}
namespace graph {
class SceneControl;
}
namespace graphic {
class TextureControl;
class MaterialControl;
class ShaderControl;
class ModelControl;
class AVIControl;
class PostEffectControl;
class LightControl;
class EnvironmentMapControl;
}  // namespace graphic

// Crosses from the program to the engine library; its first field is checked
// as a size stamp, so the layout is fixed: six 32-bit slots, 24 bytes.
struct EngineDeviceParameters {
    // Must be 24.
    std::uint32_t size = sizeof(EngineDeviceParameters);
    // Back-buffer size in pixels.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // 0 or 1 in a whole slot. The window's placement (see the platform
    // window) decides what the user sees; the device renders the same.
    std::uint32_t fullscreen = 0;
    // The 32-bit identifier of the platform window to draw into.
    std::uint32_t window = 0;
    // Kept for callers; the device renders without multisampling.
    std::int32_t multiSampleType = 0;
};
static_assert(sizeof(EngineDeviceParameters) == 24, "the size stamp is part of the interface");

struct EngineDeviceData {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class QUOR_API EngineDevice {
public:
    // *ok tells whether the render device could be created. Use
    // EngineCreateDevice rather than this constructor.
    EngineDevice(EngineDeviceParameters& parameters, bool* ok);
    // Frees the device's own containers only; call Release first for an
    // orderly teardown.
    ~EngineDevice();
    EngineDevice(const EngineDevice&) = delete;
    EngineDevice& operator=(const EngineDevice&) = delete;

    // One frame: the timer, then for each camera the light, shadow,
    // environment-map and scene stages, then the post effect, the GUI and
    // the present. Afterwards the window messages pending are dispatched, so
    // a program without a message loop still has its window handled.
    void Draw();
    // Releases the managers in their fixed order, the cameras and the render
    // objects. Afterwards only the plain getters mean anything.
    void Release();

    bool RegisterModule(ModuleRegistration& registration);
    Module* FindModule(const std::string& name);

    // Null for an empty or unknown name.
    Camera* getCamera(const std::string& name);
    Camera* getCurrentCamera() const { return currentCamera; }
    // Stores the size only: nothing is recreated.
    void setScreenSize(int width, int height);
    void getData(EngineDeviceData* data) const;
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    Timer* getTimer() { return &timer; }

    render::Device* getRenderDevice() const { return renderDevice.get(); }
    // The image the cameras render into and the post effect puts on screen.
    render::Texture* getRenderTargetTexture() const { return renderTarget; }

    sound::SoundControl* getSoundControl() const { return soundControl; }
    graphic::TextureControl* getTextureControl() const { return textureControl; }
    graphic::MaterialControl* getMaterialControl() const { return materialControl; }
    scripting::ScriptControl* getScriptControl() const { return scriptControl; }
    graphic::ShaderControl* getShaderControl() const { return shaderControl; }
    graphic::ModelControl* getModelControl() const { return modelControl; }
    graphic::AVIControl* getAVIControl() const { return aviControl; }
    GUIManager* getGUIControl() const { return guiControl; }
    GUIFontManager* getGUIFontControl() const { return guiFontControl; }
    graph::SceneControl* getSceneControl() const { return sceneControl; }
    graphic::PostEffectControl* getPostEffectControl() const { return postEffectControl; }
    io::ZPakControl* getZPakControl() const { return zpakControl; }
    graphic::LightControl* getLightControl() const { return lightControl; }
    graphic::EnvironmentMapControl* getEnvironmentMapControl() const {
        return environmentMapControl;
    }

private:
    // Frees every camera; getCamera finds none afterwards. Only Release calls
    // it, after the scenes whose worlds hold the default camera are gone.
    void ReleaseCameras();

    friend QUOR_API EngineDevice* EngineCreateDevice(EngineDeviceParameters& parameters);

    // First member, as the frame's first stage reads it.
    Timer timer;
    int width = 0;
    int height = 0;
    std::unique_ptr<render::Device> renderDevice;
    render::Texture* renderTarget = nullptr;
    render::Surface* renderTargetSurface = nullptr;
    ModuleRegistry modules;
    std::vector<Camera*> cameras;
    std::map<std::string, std::size_t> cameraIndex;
    Camera* currentCamera = nullptr;

    // Managers, owned; each joins the creation and release orders as it
    // becomes part of the engine.
    sound::SoundControl* soundControl = nullptr;
    graphic::TextureControl* textureControl = nullptr;
    graphic::MaterialControl* materialControl = nullptr;
    scripting::ScriptControl* scriptControl = nullptr;
    graphic::ShaderControl* shaderControl = nullptr;
    graphic::ModelControl* modelControl = nullptr;
    graphic::AVIControl* aviControl = nullptr;
    GUIManager* guiControl = nullptr;
    GUIFontManager* guiFontControl = nullptr;
    graph::SceneControl* sceneControl = nullptr;
    graphic::PostEffectControl* postEffectControl = nullptr;
    io::ZPakControl* zpakControl = nullptr;
    graphic::LightControl* lightControl = nullptr;
    graphic::EnvironmentMapControl* environmentMapControl = nullptr;
};

// The name every device gives its default camera.
constexpr const char* kDefaultCameraName = "CAMERA_DEFUALT";

// Null when parameters.size is not 24 or the render device cannot be made.
QUOR_API EngineDevice* EngineCreateDevice(EngineDeviceParameters& parameters);
// False when *device is null; otherwise destroys it (without Release) and
// nulls the pointer.
QUOR_API bool DestroyEngineDevice(EngineDevice** device);

}  // namespace quor

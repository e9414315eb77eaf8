// The shader manager: loads each shader description once, by name without
// regard to letter case, owns the shaders, and holds the shader constants
// with the engine-fed globals it refreshes on every camera update.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Api.h"
#include "core/IControl.h"
#include "graphic/ShaderConstants.h"

namespace quor {
class EngineDevice;
}

namespace quor::graphic {

class Shader;

class QUOR_API ShaderControl : public IControl {
public:
    // Creates the engine-fed global constants.
    explicit ShaderControl(EngineDevice* device);
    ~ShaderControl() override;

    // The shader of that description, loaded on the first request. Null when
    // it cannot be loaded; the name is tried again on the next request.
    Shader* getShader(const std::string& name);
    ShaderConstants* getConstants() { return &constants; }

    // Refreshes the per-camera globals from the render device's world
    // transform, the current camera and the timer. Does nothing once the
    // globals are gone.
    void Update();

private:
    void SetupConstants();
    // Frees every shader and every constant.
    void ReleaseData() override;

    EngineDevice* device;
    std::map<std::string, std::size_t> loaded;
    std::vector<Shader*> shaders;
    ShaderConstants constants;
};

}  // namespace quor::graphic

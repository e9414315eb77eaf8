/*
 * Runs the shader manager. The constructor registers the engine-fed globals under the null owner.
 * getShader loads each description once under an upper-cased key and keeps the shader in a vector
 * that the name map indexes. Update writes the transform, camera, time and random globals, which
 * shaders then send through ApplyVariables. ReleaseData frees the shaders before the constants
 * their variables point at.
 */
#include "graphic/ShaderControl.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "device/EngineDevice.h"
#include "graph/Camera.h"
#include "graphic/Shader.h"
#include "render/Device.h"

namespace quor::graphic {

namespace {

std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

ShaderControl::ShaderControl(EngineDevice* device) : device(device) { SetupConstants(); }

ShaderControl::~ShaderControl() { ReleaseData(); }

void ShaderControl::SetupConstants() {
    const struct {
        const char* name;
        SSDTYPE kind;
    } globals[] = {
        {"g_world_matrix", SSD_MATRIX},
        {"g_worldit_matrix", SSD_MATRIX},
        {"g_view_projection_matrix", SSD_MATRIX},
        {"g_light_view_projection_matrix", SSD_MATRIX},
        {"g_camera_eye_vector", SSD_VECTOR},
        {"g_camera_pos_vector", SSD_VECTOR},
        {"g_tex0", SSD_TEXTURE},
        {"g_tex1", SSD_TEXTURE},
        {"g_tex2", SSD_TEXTURE},
        {"g_tex3", SSD_TEXTURE},
        {"g_tex4", SSD_TEXTURE},
        {"g_tex5", SSD_TEXTURE},
        {"g_tex6", SSD_TEXTURE},
        {"g_tex7", SSD_TEXTURE},
        {"g_shadowtex", SSD_TEXTURE},
        {"g_envMap", SSD_CUBETEXTURE},
        {"g_diffuse_mtrl", SSD_VECTOR},
        {"g_ambient_mtrl", SSD_VECTOR},
        {"g_delta_time", SSD_FLOAT},
        {"g_random", SSD_FLOAT},
    };
    for (const auto& global : globals) {
        // A repeated call would leave the existing globals as they are, because a duplicate name
        // returns null and changes nothing.
        constants.AddConstant(nullptr, global.name, global.kind);
    }
}

Shader* ShaderControl::getShader(const std::string& name) {
    // Upper-casing makes "water.fx" and "Water.FX" one entry. The upper-cased name is also the
    // path passed to Load.
    const std::string key = UpperCase(name);
    const auto found = loaded.find(key);
    if (found != loaded.end()) {
        return shaders[found->second];
    }
    auto* shader = new Shader(device);
    if (!shader->Load(key)) {
        shader->Release();
        // Constants the rejected description made must not pass to a later
        // shader that happens to get the same address.
        constants.RemoveOwner(shader);
        delete shader;
        return nullptr;
    }
    shaders.push_back(shader);
    // The map stores a vector index. The indices stay valid because shaders are only appended,
    // until ReleaseData empties the vector and the map together.
    loaded[key] = shaders.size() - 1;
    return shader;
}

void ShaderControl::Update() {
    auto* world = constants.getGlobal<ShaderDataMatrix>("g_world_matrix");
    auto* worldIT = constants.getGlobal<ShaderDataMatrix>("g_worldit_matrix");
    auto* viewProjection = constants.getGlobal<ShaderDataMatrix>("g_view_projection_matrix");
    auto* eye = constants.getGlobal<ShaderDataVector>("g_camera_eye_vector");
    auto* position = constants.getGlobal<ShaderDataVector>("g_camera_pos_vector");
    auto* random = constants.getGlobal<ShaderDataFloat>("g_random");
    auto* deltaTime = constants.getGlobal<ShaderDataFloat>("g_delta_time");
    if (world == nullptr || worldIT == nullptr || viewProjection == nullptr || eye == nullptr ||
        position == nullptr || random == nullptr || deltaTime == nullptr || device == nullptr) {
        return;
    }
    if (render::Device* renderDevice = device->getRenderDevice()) {
        world->value = renderDevice->GetTransform(render::TransformType::World);
    }
    // Without a current camera, the view-projection global keeps its old value, and the eye and
    // position vectors below are read from this default-constructed matrix.
    math::Matrix view;
    if (Camera* camera = device->getCurrentCamera()) {
        view = *camera->getView();
        viewProjection->value = view * *camera->getProj();
    }
    // If the world matrix cannot be inverted, g_worldit_matrix keeps its previous value.
    math::Matrix inverse;
    if (math::Inverse(world->value, &inverse)) {
        worldIT->value = math::Transpose(inverse);
    }
    // The eye vector is the view matrix's third row and the position is its fourth row, with w set
    // to 0 for a direction and 1 for a point.
    eye->value = {view._31, view._32, view._33, 0.0f};
    position->value = {view._41, view._42, view._43, 1.0f};
    // rand() % 500 spans 0 to 499, so the result runs from 0.5 to 0.999. For example, 250 gives
    // 0.25 + 0.5 = 0.75.
    random->value = static_cast<float>(std::rand() % 500) / 1000.0f + 0.5f;
    deltaTime->value = device->getTimer()->deltaTime;
}

void ShaderControl::ReleaseData() {
    // Shaders go first because their variables hold pointers into the constant tables, which
    // constants.Release destroys afterwards.
    for (Shader* shader : shaders) {
        shader->Release();
        delete shader;
    }
    shaders.clear();
    loaded.clear();
    constants.Release();
}

}  // namespace quor::graphic

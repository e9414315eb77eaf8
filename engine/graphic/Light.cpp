/*
 * Lights are scene nodes whose view follows their position, look-at point and up vector;
 * LightControl owns them together with one shadow render target. DrawShadowMap uses the first
 * light only. It publishes that light's view-projection, collects the scene nodes inside its
 * frustum, draws them into the shadow target with the shadow material, and then publishes the
 * target's texture for later passes. CreateLight must run before shadows can draw, because it both
 * adds the light and fetches the shadow material.
 */
#include "graphic/Light.h"

#include "device/EngineDevice.h"
#include "graph/SceneControl.h"
#include "graphic/MaterialControl.h"
#include "graphic/RenderToTexture.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"

namespace quor::graphic {

using math::Vector3;

Light::Light(EngineDevice* device, float fovY, float aspect, float zNear, float zFar)
    : view(math::LookAtLH(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0))),
      projection(math::PerspectiveFovLH(fovY, aspect, zNear, zFar)),
      device(device) {
    // Until the first Update the view looks from the origin along +z with y up, and the frustum is
    // built for that pose.
    viewProjection = view * projection;
    frustum.ExtractPlanes(&viewProjection);
}

void Light::Update() {
    ISceneNode::Update(nullptr, nullptr, nullptr, graph::SCENE_UPDATE_FULL);
    // `at` is taken as the point looked at, not as a direction.
    view = math::LookAtLH(pos, at, up);
    viewProjection = view * projection;
    frustum.ExtractPlanes(&viewProjection);
}

void Light::Yaw(float angle) {
    // The same matrix turns up, at and right about the y axis through the world origin, with `at`
    // turned as a point.
    const math::Matrix rotation = math::RotationAxis(Vector3(0, 1, 0), angle);
    up = math::TransformCoord(up, rotation);
    at = math::TransformCoord(at, rotation);
    right = math::TransformCoord(right, rotation);
}

LightControl::LightControl(EngineDevice* device)
    : shadowTarget(std::make_unique<RenderToTexture>(device)), device(device) {
    RenderToTextureFlags flags;
    flags.width = flags.height = kShadowMapSize;
    flags.mipLevels = 1;
    flags.format = render::Format::R32F;
    flags.depthBuffer = true;
    flags.depthFormat = render::Format::D24X8;
    flags.viewport = {0, 0, kShadowMapSize, kShadowMapSize, 0.0f, 1.0f};
    flags.autoMipmaps = false;
    shadowTarget->Initialize(&flags);
}

LightControl::~LightControl() {
    ReleaseData();
}

Light* LightControl::CreateLight(float fovY, float aspect, float zNear, float zFar) {
    auto* light = new Light(device, fovY, aspect, zNear, zFar);
    lights.push_back(light);
    MaterialControl* materials = device != nullptr ? device->getMaterialControl() : nullptr;
    // The material is fetched again on every call, so one the manager could not supply for the
    // first light can still be found later.
    shadowMaterial = materials != nullptr ? materials->getMaterial("ENGINE_SHADOWMAP") : nullptr;
    return light;
}

Light* LightControl::getLight() const {
    return lights.empty() ? nullptr : lights.front();
}

void LightControl::Update() {
    for (Light* light : lights) {
        if (light != nullptr) {
            light->Update();
        }
    }
}

render::Texture* LightControl::getShadowMap() const {
    return shadowTarget != nullptr ? shadowTarget->GetTexture() : nullptr;
}

void LightControl::DrawShadowMap() {
    Light* light = getLight();
    if (!shadowsEnabled || light == nullptr || shadowMaterial == nullptr || device == nullptr) {
        return;
    }
    ShaderControl* shaders = device->getShaderControl();
    ShaderConstants* constants = shaders != nullptr ? shaders->getConstants() : nullptr;
    if (constants != nullptr) {
        if (auto* matrix =
                constants->getGlobal<ShaderDataMatrix>("g_light_view_projection_matrix")) {
            // Published before the draw so that the shadow material's shader sees this light's
            // transform.
            matrix->value = *light->getViewProj();
        }
    }
    if (graph::SceneControl* scenes = device->getSceneControl()) {
        // Collect only, as the environment maps do: the scene's own update
        // later in the frame is the one that runs the nodes' per-frame
        // logic, which must not run twice with shadows on.
        scenes->Update(&shadowQueue, light->getFrustum(), graph::SCENE_UPDATE_COLLECT);
        scenes->Draw(&shadowQueue, shadowMaterial, shadowTarget.get());
    }
    // Whatever the scene pass did, a queue left filled would hold stale links.
    shadowQueue.Clear();
    if (constants != nullptr) {
        if (auto* texture = constants->getGlobal<ShaderDataTexture>("g_shadowtex")) {
            // Published after the pass so that later draws in the frame sample the new shadow map.
            texture->value = getShadowMap();
        }
    }
}

void LightControl::ReleaseData() {
    for (Light*& light : lights) {
        delete light;
        light = nullptr;
    }
    lights.clear();
    // After this getShadowMap returns null, and DrawShadowMap returns early because getLight finds
    // no light.
    shadowTarget.reset();
    shadowMaterial = nullptr;
}

}  // namespace quor::graphic

// Lights: scene nodes with a perspective projection, the viewpoints shadow
// maps are rendered from, and the manager that owns them and renders the
// shadow map of the first light with the material "ENGINE_SHADOWMAP".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Api.h"
#include "core/IControl.h"
#include "graph/Frustum.h"
#include "graph/HashTable.h"
#include "graph/ISceneNode.h"
#include "math/Vector.h"

namespace quor {
class EngineDevice;
namespace render {
class Texture;
}
}  // namespace quor

namespace quor::graphic {

class Material;
class RenderToTexture;

// Colours and a specular power kept with a light for its users.
struct QUOR_API LightMaterial {
    math::Vector4 ambient{1, 1, 1, 1};
    math::Vector4 diffuse{1, 1, 1, 1};
    math::Vector4 specular{1, 1, 1, 1};
    float power = 8.0f;
};

class QUOR_API Light : public graph::ISceneNode {
public:
    Light(EngineDevice* device, float fovY, float aspect, float zNear, float zFar);

    using graph::ISceneNode::Update;
    // Updates the node, then looks from its position at `at` taken as a
    // point, and refreshes the view-projection and its frustum.
    void Update() override;

    math::Matrix* getView() { return &view; }
    math::Matrix* getProj() { return &projection; }
    math::Matrix* getViewProj() { return &viewProjection; }
    Frustum* getFrustum() { return &frustum; }
    LightMaterial* getMaterial() { return &material; }
    void setMaterial(const LightMaterial* value) { material = *value; }

    // Turns about the world's y axis; pitch and roll turn about the light's
    // own right and at axes.
    void Yaw(float angle);
    void Pitch(float angle) { RotateX(angle); }
    void Roll(float angle) { RotateZ(angle); }

private:
    LightMaterial material;
    math::Matrix view;
    math::Matrix projection;
    math::Matrix viewProjection;
    Frustum frustum;
    EngineDevice* device;
};

class QUOR_API LightControl : public IControl {
public:
    static constexpr std::uint32_t kShadowMapSize = 1024;

    // Creates the 1024 x 1024 R32F shadow target.
    explicit LightControl(EngineDevice* device);
    ~LightControl() override;

    // A new light, owned by the manager; also fetches the shadow material.
    Light* CreateLight(float fovY, float aspect, float zNear, float zFar);
    // The first light, or null.
    Light* getLight() const;
    void Update();
    // With shadows on, renders the active scene from the first light into
    // the shadow target with the shadow material and publishes the light's
    // view-projection and the shadow texture.
    void DrawShadowMap();
    void EnableShadows(bool enable) { shadowsEnabled = enable; }
    bool IsEnabled() const { return shadowsEnabled; }
    std::uint32_t getShadowMapSize() const { return shadowMapSize; }
    // The shadow target's texture (null when it could not be made).
    render::Texture* getShadowMap() const;

private:
    void ReleaseData() override;

    graph::HashTable shadowQueue;
    Material* shadowMaterial = nullptr;
    bool shadowsEnabled = false;
    std::uint32_t shadowMapSize = kShadowMapSize;
    std::unique_ptr<RenderToTexture> shadowTarget;
    std::vector<Light*> lights;
    EngineDevice* device;
};

}  // namespace quor::graphic

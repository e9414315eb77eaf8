#include "graph/Camera.h"

#include "device/EngineDevice.h"
#include "graphic/ShaderControl.h"
#include "render/Device.h"

namespace quor {

using math::Matrix;
using math::Vector3;

Camera::Camera() {
    autoDelete = false;
}

bool Camera::Init(EngineDevice* engine, float fovY, float aspect, float zNear, float zFar,
                  render::Surface* target) {
    if (engine == nullptr || !(fovY > 0.0f) || engine->getRenderDevice() == nullptr) {
        return false;
    }
    render::Device* renderDevice = engine->getRenderDevice();
    device = engine;
    if (target == nullptr) {
        // The device keeps its render target alive; the camera only points
        // at it, so the reference the getter added goes straight back.
        target = renderDevice->GetRenderTarget(0);
        if (target != nullptr) {
            target->Release();
        }
    }
    surface = target;
    view = math::LookAtLH(Vector3(0, 0, -1), Vector3(0, 0, 1), Vector3(0, 1, 0));
    renderDevice->SetTransform(render::TransformType::View, view);
    proj = math::PerspectiveFovLH(fovY, aspect, zNear, zFar);
    renderDevice->SetTransform(render::TransformType::Projection, proj);
    return true;
}

void Camera::Update(graph::HashTable* queue, Frustum* cullFrustum,
                    std::vector<graphic::IRenderNode*>* renderNodes, graph::SceneUpdateType type) {
    ISceneNode::Update(queue, cullFrustum, renderNodes, type);
    if (type != graph::SCENE_UPDATE_FULL) {
        return;
    }
    // The world matrix holds the axes in its columns: with the translation
    // taken from the local position it is the look-to view.
    view = worldMatrix;
    view._41 = -math::Dot(localPos, right);
    view._42 = -math::Dot(localPos, up);
    view._43 = -math::Dot(localPos, at);
    view._44 = 1.0f;
    viewProj = view * proj;
    frustum.ExtractPlanes(&viewProj);
    if (device == nullptr) {
        return;
    }
    if (device->getRenderDevice() != nullptr) {
        device->getRenderDevice()->SetTransform(render::TransformType::View, view);
    }
    if (graphic::ShaderControl* shaders = device->getShaderControl()) {
        shaders->Update();
    }
}

void Camera::Yaw(float angle) {
    const Matrix rotation = math::RotationAxis(Vector3(0, 1, 0), angle);
    up = math::TransformCoord(up, rotation);
    at = math::TransformCoord(at, rotation);
    right = math::TransformCoord(right, rotation);
}

}  // namespace quor

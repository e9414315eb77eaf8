// A scene node that owns a view, a projection, their product, the frustum
// of that product and the render-target surface its scene is drawn into.
// Every loaded scene hangs the engine's default camera under its root; the
// camera's update turns its frame into the view.
#pragma once

#include <cstdint>

#include "Api.h"
#include "graph/Frustum.h"
#include "graph/ISceneNode.h"

namespace quor {

class EngineDevice;
namespace render {
class Surface;
}

class QUOR_API Camera : public graph::ISceneNode {
public:
    // Camera type 0, no surface; parents detach cameras but never free them.
    Camera();
    Camera(const Camera&) = default;
    Camera& operator=(const Camera&) = default;

    // Sets up the view (from (0, 0, -1) looking along +z) and the projection,
    // and hands both to the render device. A null surface takes the device's
    // current render target. False, changing nothing, for a null device or a
    // field of view that is not positive.
    bool Init(EngineDevice* device, float fovY, float aspect, float zNear, float zFar,
              render::Surface* surface);

    using graph::ISceneNode::Update;
    // The node update, then on a full update the view from the frame's local
    // position and axes, the view-projection and its frustum.
    void Update(graph::HashTable* queue, Frustum* frustum,
                std::vector<graphic::IRenderNode*>* renderNodes,
                graph::SceneUpdateType type) override;

    math::Matrix* getView() { return &view; }
    math::Matrix* getProj() { return &proj; }
    math::Matrix* getViewProj() { return &viewProj; }
    // Copies into the view; the next full update overwrites it.
    void setView(const math::Matrix* matrix) { view = *matrix; }
    Frustum* getFrustum() { return &frustum; }
    // Not owned: the render target belongs to the engine device.
    render::Surface* getSurface() const { return surface; }
    std::uint32_t getCameraType() const { return cameraType; }
    void setCameraType(std::uint32_t type) { cameraType = type; }

    // Turns about the world's y axis (not the camera's own up).
    void Yaw(float angle);
    void Pitch(float angle) { RotateX(angle); }
    void Roll(float angle) { RotateZ(angle); }

private:
    render::Surface* surface = nullptr;
    EngineDevice* device = nullptr;
    std::uint32_t cameraType = 0;
    math::Matrix view;
    math::Matrix proj;
    math::Matrix viewProj;
    Frustum frustum;
};

}  // namespace quor

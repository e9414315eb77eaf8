// Cube environment maps for render nodes. A node gets either a cube texture
// the caller supplies (static) or one the manager makes and re-renders every
// frame (dynamic): the active scene, without the node itself, seen from the
// node's world position into each of the six faces.
#pragma once

#include <map>
#include <memory>

#include "Api.h"
#include "core/IControl.h"
#include "graph/HashTable.h"
#include "math/Matrix.h"

namespace quor {
class EngineDevice;
namespace render {
class CubeTexture;
class RenderToEnvMap;
}  // namespace render
}  // namespace quor

namespace quor::graphic {

class IRenderNode;

class QUOR_API EnvironmentMapControl : public IControl {
public:
    static constexpr unsigned int kFaceSize = 256;

    // Creates the cube renderer; without it Draw does nothing.
    explicit EnvironmentMapControl(EngineDevice* device);
    ~EnvironmentMapControl() override;

    // Gives the node a cube texture: `cube` when not null (static), else a
    // new one the manager re-renders every frame. A null node, a node
    // already registered, or a cube texture that cannot be made registers
    // nothing.
    void AddNode(IRenderNode* node, render::CubeTexture* cube);
    // Takes the node's cube texture away (releasing it when dynamic).
    void RemoveNode(IRenderNode* node);
    void ClearRenderList();
    // Re-renders every dynamic cube texture, each face with a 90-degree
    // square projection, then restores the current camera's view and
    // projection.
    void Draw();
    // (Re)creates the cube renderer, as after losing the device.
    bool InitializeEnvMapTarget();

    // The view of a face, looking out from `eye`.
    static math::Matrix getCubeViewMatrix(short face,
                                          const math::Vector3& eye = math::Vector3(0, 0, 0));
    // The projection of every face: 90 degrees, square, with the near and
    // far planes of the camera's perspective projection.
    static math::Matrix getCubeProjection(const math::Matrix& cameraProjection);
    bool isRegistered(IRenderNode* node) const { return entries.count(node) != 0; }

private:
    struct Entry {
        bool dynamic = false;
        render::CubeTexture* cube = nullptr;
        IRenderNode* node = nullptr;
    };
    // Releases the dynamic cube textures and the renderer without touching
    // the nodes, which may already be gone.
    void ReleaseData() override;

    graph::HashTable environmentQueue;
    std::unique_ptr<render::RenderToEnvMap> renderer;
    std::map<IRenderNode*, Entry> entries;
    EngineDevice* device;
};

}  // namespace quor::graphic

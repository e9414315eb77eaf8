// A loaded scene: a world node read from a scene file as the root of its
// tree, and the render queue its updates fill and its draws empty.
#pragma once

#include <string>
#include <vector>

#include "Api.h"
#include "graph/HashTable.h"
#include "graph/SceneUpdateType.h"

namespace quor {
class EngineDevice;
class Frustum;
namespace io {
class Stream;
}
namespace render {
class Surface;
}
namespace graphic {
class IRenderNode;
class Material;
class RenderToTexture;
class World;
}  // namespace graphic
}  // namespace quor

namespace quor::graph {

class ISceneNode;

class QUOR_API Scene {
public:
    explicit Scene(EngineDevice* device);
    // Releases and frees the root.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Reads a scene file: its material table, its world geometry and its
    // node records. Returns an empty string on success, otherwise the error
    // message; nothing is kept from a file that fails.
    std::string LoadFromFile(const std::string& path);

    ISceneNode* getRoot() const;

    // Updates the tree into the scene's queue with the current camera's
    // frustum, or into a caller's queue.
    // Passes other than the frame's own collect only (SCENE_UPDATE_COLLECT),
    // so per-frame logic runs once a frame.
    void Update();
    void Update(HashTable* queue, Frustum* frustum, SceneUpdateType type = SCENE_UPDATE_FULL);

    // Every draw empties the queue it is given, even one that draws nothing,
    // so no node stays linked to it.
    //
    // Draws the scene's queue into the current camera's surface.
    void Draw();
    // Draws a caller's queue with an override material into a surface; draws
    // nothing when the material or the surface is null.
    void Draw(HashTable* queue, graphic::Material* material, render::Surface* surface);
    // Draws a caller's queue into a render-to-texture target, with an
    // override material or (null) the nodes' own.
    void Draw(HashTable* queue, graphic::Material* material, graphic::RenderToTexture* target);

    // Releases the root's tree; the root itself is freed with the scene.
    void Release();

    HashTable* getQueue() { return &queue; }

private:
    // Reads one node record under `parent`. False on a short read.
    bool LoadNextNode(ISceneNode* parent, io::Stream* stream);
    // Releases and frees the root.
    void Discard();
    // Clear, BeginScene, the queue's draw, Clear of the queue, EndScene.
    void DrawQueue(HashTable* target, graphic::Material* material, bool overrideMaterial);

    EngineDevice* device;
    graphic::World* root = nullptr;
    std::vector<graphic::IRenderNode*> renderNodes;
    HashTable queue;
    // Whether the load under way has shown its sound-node box.
    bool soundNodeReported = false;
};

}  // namespace quor::graph

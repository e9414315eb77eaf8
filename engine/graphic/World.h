// The root node of a loaded scene: it holds the scene file's static world
// geometry in a quadtree and queues all of it on every update, before the
// nodes attached under it.
#pragma once

#include "Api.h"
#include "graph/ISceneNode.h"
#include "graphic/GeometryReader.h"
#include "graphic/QuadTree.h"

namespace quor {
class EngineDevice;
}

namespace quor::graphic {

class Geometry;

class QUOR_API World : public graph::ISceneNode {
public:
    // A quadtree deeper than this is refused: the loader and the tree walks
    // recurse once per level.
    static constexpr int kMaxTreeDepth = 64;

    explicit World(EngineDevice* device);
    // Frees the quadtree if Release has not; children are left alone.
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Reads the quadtree, pre-order, into the world. On failure what was
    // read so far stays in the tree until Release.
    GeometryError LoadTree(GeometryReader* reader, const MaterialTable& materials);

    using graph::ISceneNode::Update;
    // Queues every mesh of the world geometry (the frustum is not
    // consulted), runs the node update, then sets the engine vertex
    // declaration for the geometry and models queued.
    void Update(graph::HashTable* queue, Frustum* frustum, std::vector<IRenderNode*>* renderNodes,
                graph::SceneUpdateType type) override;
    // Frees the quadtree with its geometry, then releases the children.
    void Release() override;

    data::QuadTreeNode<Geometry*>* getQuadTree() const { return tree; }

private:
    struct LoadContext;
    GeometryError LoadNode(data::QuadTreeNode<Geometry*>** slot, int depth, LoadContext* context);
    void DestroyTree();

    static bool Visible(const BoundingBox* box, void* context);
    static void VisitLeaf(data::QuadTreeLeaf<Geometry*>* leaf, void* context);
    static bool LoadSector(data::QuadTreeSector<Geometry*>* sector, void* context);
    static bool LoadLeaf(data::QuadTreeLeaf<Geometry*>* leaf, void* context);
    static void DestroyLeaf(data::QuadTreeLeaf<Geometry*>* leaf, void* context);

    data::QuadTreeCallbacks<Geometry*> callbacks;
    // Null when there is no tree.
    data::QuadTreeNode<Geometry*>* tree = nullptr;
    EngineDevice* device;
};

}  // namespace quor::graphic

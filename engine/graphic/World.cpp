/*
 * Builds the world's quadtree from a geometry reader and queues its meshes on each update.
 * LoadTree clears any old tree, then LoadNode reads one kind byte per node in pre-order and hands
 * each new sector or leaf to the loadSector or loadLeaf callback. Those callbacks read the node's
 * box, and a leaf's geometry, from the reader carried in LoadContext. The same callbacks record
 * serves two later walks: in Update's walk VisitLeaf inserts meshes into the queue, and in
 * DestroyTree's walk DestroyLeaf frees each geometry.
 */
#include "graphic/World.h"

#include "device/EngineDevice.h"
#include "graph/HashTable.h"
#include "graphic/Geometry.h"
#include "graphic/Mesh.h"
#include "render/Device.h"

namespace quor::graphic {

using Node = data::QuadTreeNode<Geometry*>;
using Sector = data::QuadTreeSector<Geometry*>;
using Leaf = data::QuadTreeLeaf<Geometry*>;

// Passed through the tree callbacks as void*; a callback that returns false leaves its reason in
// error, and LoadNode returns that reason.
struct World::LoadContext {
    World* world;
    GeometryReader* reader;
    const MaterialTable* materials;
    GeometryError error = GeometryError::None;
};

World::World(EngineDevice* device) : device(device) {
    callbacks.visible = &World::Visible;
    callbacks.visitLeaf = &World::VisitLeaf;
    callbacks.loadSector = &World::LoadSector;
    callbacks.loadLeaf = &World::LoadLeaf;
    callbacks.destroyLeaf = &World::DestroyLeaf;
}

World::~World() {
    DestroyTree();
}

GeometryError World::LoadTree(GeometryReader* reader, const MaterialTable& materials) {
    DestroyTree();
    LoadContext context{this, reader, &materials};
    return LoadNode(&tree, 1, &context);
}

GeometryError World::LoadNode(Node** slot, int depth, LoadContext* context) {
    // Depth counts from 1 at the root, so a tree of exactly kMaxTreeDepth levels loads and one
    // more level fails with TooDeep.
    if (depth > kMaxTreeDepth) {
        return GeometryError::TooDeep;
    }
    std::uint8_t kind = 0;
    if (!context->reader->ReadU8(&kind)) {
        return GeometryError::EndOfFile;
    }
    if (kind != 0) {
        // The node is hung in its slot before its callback runs, so a node that fails to load is
        // still reached and freed by DestroyTree.
        auto* sector = new Sector();
        *slot = sector;
        if (!callbacks.loadSector(sector, context)) {
            return context->error;
        }
        // Children are read in list order, each subtree completely before the next, and the first
        // error stops the whole load.
        for (Node*& child : sector->children) {
            const GeometryError error = LoadNode(&child, depth + 1, context);
            if (error != GeometryError::None) {
                return error;
            }
        }
        return GeometryError::None;
    }
    auto* leaf = new Leaf();
    *slot = leaf;
    return callbacks.loadLeaf(leaf, context) ? GeometryError::None : context->error;
}

bool World::LoadSector(Sector* sector, void* context) {
    auto* load = static_cast<LoadContext*>(context);
    BoundingBox box;
    if (!load->reader->ReadBox(&box)) {
        load->error = GeometryError::EndOfFile;
        return false;
    }
    sector->box = new BoundingBox(box);
    return true;
}

bool World::LoadLeaf(Leaf* leaf, void* context) {
    auto* load = static_cast<LoadContext*>(context);
    BoundingBox box;
    if (!load->reader->ReadBox(&box)) {
        load->error = GeometryError::EndOfFile;
        return false;
    }
    leaf->box = new BoundingBox(box);
    // The geometry is attached before Load, so a leaf whose load fails still has its payload freed
    // by DestroyLeaf.
    leaf->payload = new Geometry(load->world->device);
    load->error = leaf->payload->Load(load->reader, *load->materials);
    return load->error == GeometryError::None;
}

bool World::Visible(const BoundingBox*, void*) {
    // All world geometry is drawn; the boxes are kept for passes that cull.
    return true;
}

void World::VisitLeaf(Leaf* leaf, void* context) {
    auto* queue = static_cast<graph::HashTable*>(context);
    if (leaf->payload == nullptr) {
        return;
    }
    for (Mesh* mesh : leaf->payload->getMeshes()) {
        queue->Insert(mesh);
    }
}

void World::DestroyLeaf(Leaf* leaf, void*) {
    if (leaf->payload != nullptr) {
        leaf->payload->Release();
        delete leaf->payload;
    }
}

void World::Update(graph::HashTable* queue, Frustum* frustum,
                   std::vector<IRenderNode*>* renderNodes, graph::SceneUpdateType type) {
    if (tree != nullptr && queue != nullptr) {
        tree->Visit(callbacks, queue);
    }
    ISceneNode::Update(queue, frustum, renderNodes, type);
    render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
    // Set after the node update so the declaration is in place for everything both steps queued.
    if (renderDevice != nullptr) {
        renderDevice->SetVertexDeclaration(Geometry::getVertexDeclaration(renderDevice));
    }
}

void World::DestroyTree() {
    if (tree != nullptr) {
        tree->Destroy(callbacks, nullptr);
        delete tree;
        tree = nullptr;
    }
}

void World::Release() {
    DestroyTree();
    ISceneNode::Release();
}

}  // namespace quor::graphic

// Base of every object in a scene tree: a Frame with a name, a parent, an
// ordered list of children, the links through which the render queue groups
// nodes, and the recursive per-frame update that computes world matrices and
// fills the render queue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Api.h"
#include "graph/Frame.h"
#include "graph/SceneUpdateType.h"

namespace quor {
class Frustum;
namespace graphic {
class IRenderNode;
}
}  // namespace quor

namespace quor::graph {

class HashTable;
class HashRow;

class QUOR_API ISceneNode : public Frame {
public:
    ISceneNode();
    explicit ISceneNode(const std::string& name);
    // Copies share the children (pointers) and the parent; a copy is not
    // linked into any render queue.
    ISceneNode(const ISceneNode& other);
    ISceneNode& operator=(const ISceneNode& other);
    // Frees the child list and the name only; children are not released. A
    // node destroyed while queued takes itself out of its render queue.
    ~ISceneNode() override;

    using Frame::Update;

    // The tree update: queues this node, recomputes its transforms on a full
    // update, then updates the children in order. A plain node follows its
    // parent's transform with its position only; its orientation and scale
    // stay its own. `frustum` and `renderNodes` are handed down unchanged.
    virtual void Update(HashTable* queue, Frustum* frustum,
                        std::vector<graphic::IRenderNode*>* renderNodes, SceneUpdateType type);

    // Detaches every child, releasing and freeing those marked autoDelete
    // whose parent is this node. The node does not free itself.
    virtual void Release();

    // Sets the node's parent and appends it to the children. Neither checks
    // for duplicates nor removes the node from a previous parent's list; the
    // previous parent keeps an entry that no longer owns the node.
    void AddChild(ISceneNode* node);
    // Sets the parent pointer only.
    void SetParent(ISceneNode* node) { parent = node; }
    // Detaches the first entry equal to `node`, releasing and freeing it when
    // it is marked autoDelete and this node is its parent. Returns true when no children are left,
    // which says nothing about whether `node` was found.
    bool RemoveChild(ISceneNode* node);
    // Depth-first, pre-order search by exact name; this node first.
    ISceneNode* getNodeFromName(const std::string& name);

    std::string getNodeName() const { return name; }
    void setNodeName(const std::string& newName) { name = newName; }
    bool isRenderNode() const { return renderable; }
    ISceneNode* getParent() const { return parent; }
    const std::vector<ISceneNode*>& getChildren() const { return children; }

    bool getAutoDelete() const { return autoDelete; }
    void setAutoDelete(bool value) { autoDelete = value; }
    std::int32_t getRenderKey() const { return renderKey; }
    void setRenderKey(std::int32_t key) { renderKey = key; }
    std::uint32_t getPriority() const { return priority; }
    void setPriority(std::uint32_t value) { priority = value; }
    // The next node of the same render-queue row; null when not queued.
    ISceneNode* getNextInRow() const { return nextInRow; }
    // Whether the node is linked into a render queue that has not drawn yet.
    bool isQueued() const { return queue != nullptr; }

protected:
    // When true, the parent releases and frees this node when the parent is
    // released or removes it. Cameras clear it.
    bool autoDelete = true;
    std::int32_t renderKey = 0;
    std::uint32_t priority = 0;
    std::string name;
    std::vector<ISceneNode*> children;
    ISceneNode* parent = nullptr;
    // Set by drawable nodes; the render queue draws only these.
    bool renderable = false;

private:
    // Drops the parent link of a child taken out of the list, and frees the
    // child when this node owns it.
    void DetachChild(ISceneNode* child);

    friend class HashTable;
    friend class HashRow;
    // Render-queue links, owned by the queue that holds the node.
    ISceneNode* nextInRow = nullptr;
    HashTable* queue = nullptr;
};

}  // namespace quor::graph

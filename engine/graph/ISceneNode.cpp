#include "graph/ISceneNode.h"

#include <algorithm>

#include "graph/HashTable.h"

namespace quor::graph {

ISceneNode::ISceneNode() = default;

ISceneNode::ISceneNode(const std::string& name) : name(name) {}

ISceneNode::ISceneNode(const ISceneNode& other)
    : Frame(other),
      autoDelete(other.autoDelete),
      renderKey(other.renderKey),
      priority(other.priority),
      name(other.name),
      children(other.children),
      parent(other.parent),
      renderable(other.renderable) {}

ISceneNode& ISceneNode::operator=(const ISceneNode& other) {
    if (this != &other) {
        Frame::operator=(other);
        autoDelete = other.autoDelete;
        renderKey = other.renderKey;
        priority = other.priority;
        name = other.name;
        children = other.children;
        parent = other.parent;
        renderable = other.renderable;
    }
    return *this;
}

ISceneNode::~ISceneNode() {
    // A node freed between a tree update and the queue's draw must not stay
    // in the row, where the draw would read it.
    if (queue != nullptr) {
        queue->Remove(this);
    }
}

void ISceneNode::Update(HashTable* renderQueue, Frustum* frustum,
                        std::vector<graphic::IRenderNode*>* renderNodes, SceneUpdateType type) {
    if (renderQueue != nullptr) {
        renderQueue->Insert(this);
    }
    if (type == SCENE_UPDATE_FULL) {
        Frame::Update();
        if (parent != nullptr) {
            // Only the position follows the parent's full transform; the
            // node's own axes and scale stay as they are.
            const math::Matrix composed = localMatrix * *parent->getMatrix();
            worldMatrix = localMatrix;
            worldMatrix._41 = composed._41;
            worldMatrix._42 = composed._42;
            worldMatrix._43 = composed._43;
            rotation += *parent->getRotation();
        } else {
            worldMatrix = localMatrix;
        }
        pos = math::Vector3(worldMatrix._41, worldMatrix._42, worldMatrix._43);
    }
    for (ISceneNode* child : children) {
        child->Update(renderQueue, frustum, renderNodes, type);
    }
}

void ISceneNode::Release() {
    // Taken out first so that a child's release cannot disturb the walk.
    std::vector<ISceneNode*> detached;
    detached.swap(children);
    for (ISceneNode* child : detached) {
        DetachChild(child);
    }
}

void ISceneNode::DetachChild(ISceneNode* child) {
    // A node added to a second parent stays in the first one's list, but
    // only the parent it names owns it: freeing it from both lists would
    // free it twice.
    if (child->parent != this) {
        return;
    }
    child->parent = nullptr;
    if (child->autoDelete) {
        child->Release();
        delete child;
    }
}

void ISceneNode::AddChild(ISceneNode* node) {
    node->parent = this;
    children.push_back(node);
}

bool ISceneNode::RemoveChild(ISceneNode* node) {
    const auto found = std::find(children.begin(), children.end(), node);
    if (found != children.end()) {
        children.erase(found);
        DetachChild(node);
    }
    return children.empty();
}

ISceneNode* ISceneNode::getNodeFromName(const std::string& searched) {
    if (name == searched) {
        return this;
    }
    for (ISceneNode* child : children) {
        if (ISceneNode* found = child->getNodeFromName(searched)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace quor::graph

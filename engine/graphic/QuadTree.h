// The quadtree that holds a scene's static world geometry: sectors with four
// children and leaves with a payload, each with the bounding box read from
// the scene file. The world node walks it through a table of callbacks.
#pragma once

#include <cstdint>

#include "graph/Frustum.h"

namespace quor::data {

enum QuadTreeKind : std::uint32_t { QUADTREE_SECTOR = 1, QUADTREE_LEAF = 2 };

template <typename T>
class QuadTreeNode;
template <typename T>
class QuadTreeSector;
template <typename T>
class QuadTreeLeaf;

// What a tree's owner does at each step; `context` is handed through
// unchanged. The load callbacks return false to stop the load.
template <typename T>
struct QuadTreeCallbacks {
    bool (*visible)(const BoundingBox* box, void* context) = nullptr;
    void (*visitLeaf)(QuadTreeLeaf<T>* leaf, void* context) = nullptr;
    bool (*loadSector)(QuadTreeSector<T>* sector, void* context) = nullptr;
    bool (*loadLeaf)(QuadTreeLeaf<T>* leaf, void* context) = nullptr;
    // Frees a leaf's payload; the leaf forgets it afterwards.
    void (*destroyLeaf)(QuadTreeLeaf<T>* leaf, void* context) = nullptr;
};

template <typename T>
class QuadTreeNode {
public:
    QuadTreeNode(const QuadTreeNode&) = delete;
    QuadTreeNode& operator=(const QuadTreeNode&) = delete;
    virtual ~QuadTreeNode() { delete box; }

    // Frees everything below this node, depth-first, handing every leaf's
    // payload to the callback first. The node itself stays.
    virtual void Destroy(const QuadTreeCallbacks<T>& callbacks, void* context) = 0;

    // Pre-order: a sector before its children, children in slot order.
    // Nodes whose box the visible callback rejects are skipped with their
    // subtree; a node without a box counts as visible.
    void Visit(const QuadTreeCallbacks<T>& callbacks, void* context);

    std::uint32_t getKind() const { return kind; }

    // Owned; null until the node's load callback has read it.
    BoundingBox* box = nullptr;
    std::uint32_t reserved = 0;

protected:
    explicit QuadTreeNode(std::uint32_t kind) : kind(kind) {}

private:
    std::uint32_t kind;
};

template <typename T>
class QuadTreeSector : public QuadTreeNode<T> {
public:
    static constexpr int kChildCount = 4;

    QuadTreeSector() : QuadTreeNode<T>(QUADTREE_SECTOR) {}
    ~QuadTreeSector() override {
        // Destroy should have emptied the slots; nothing is left behind if
        // it did not.
        for (QuadTreeNode<T>*& child : children) {
            delete child;
            child = nullptr;
        }
    }

    void Destroy(const QuadTreeCallbacks<T>& callbacks, void* context) override {
        for (QuadTreeNode<T>*& child : children) {
            if (child != nullptr) {
                child->Destroy(callbacks, context);
                delete child;
                child = nullptr;
            }
        }
    }

    // Owned, in file order; a slot stays null when the load stopped early.
    QuadTreeNode<T>* children[kChildCount] = {nullptr, nullptr, nullptr, nullptr};
};

template <typename T>
class QuadTreeLeaf : public QuadTreeNode<T> {
public:
    QuadTreeLeaf() : QuadTreeNode<T>(QUADTREE_LEAF) {}

    void Destroy(const QuadTreeCallbacks<T>& callbacks, void* context) override {
        if (callbacks.destroyLeaf != nullptr) {
            callbacks.destroyLeaf(this, context);
        }
        payload = T();
    }

    T payload = T();
};

template <typename T>
void QuadTreeNode<T>::Visit(const QuadTreeCallbacks<T>& callbacks, void* context) {
    if (box != nullptr && callbacks.visible != nullptr && !callbacks.visible(box, context)) {
        return;
    }
    if (kind == QUADTREE_LEAF) {
        if (callbacks.visitLeaf != nullptr) {
            callbacks.visitLeaf(static_cast<QuadTreeLeaf<T>*>(this), context);
        }
        return;
    }
    for (QuadTreeNode<T>* child : static_cast<QuadTreeSector<T>*>(this)->children) {
        if (child != nullptr) {
            child->Visit(callbacks, context);
        }
    }
}

}  // namespace quor::data

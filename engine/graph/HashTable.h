// The per-pass render queue. A scene update inserts every node it visits;
// the queue groups them into rows by render key and, at draw time, draws the
// rows in ascending order of their mean priority, each node through its own
// material or through one override material.
//
// Nodes of a row are chained through their own links, so a node can be in
// one row of one queue at a time. Inserting a node that is already queued
// (here or in another queue that has not drawn yet) is refused and changes
// nothing: a second link would close the row into a ring that never ends.
//
// The queue owns its links: drawing, clearing or destroying it unlinks its
// nodes, and a node destroyed while queued takes itself out of the row, so
// no node is ever locked out of other queues and no row holds a freed node.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Api.h"

namespace quor::graphic {
class Material;
}

namespace quor::graph {

class ISceneNode;

class QUOR_API HashRow {
public:
    explicit HashRow(ISceneNode* root, std::int32_t key = 0);

    // priority = mean of the row's node priorities (read as unsigned).
    void UpdatePriority();
    bool operator<(const HashRow& other) const { return priority < other.priority; }

    // Draw the row's render nodes in insertion order, skipping `exclude`,
    // and unlink every node of the row.
    void Draw(ISceneNode* exclude);
    void Draw(ISceneNode* exclude, graphic::Material* material);

    ISceneNode* getHead() const { return head; }
    ISceneNode* getTail() const { return tail; }
    ISceneNode* getRoot() const { return root; }
    float getPriority() const { return priority; }
    std::int32_t getKey() const { return key; }

private:
    friend class HashTable;
    void DrawNodes(ISceneNode* exclude, graphic::Material* material, bool overrideMaterial);
    void Unlink();
    // Takes `node` out of the row; false when the row does not hold it.
    bool Remove(ISceneNode* node);

    ISceneNode* head = nullptr;
    ISceneNode* tail = nullptr;
    // Handed to each drawn node as its scene argument.
    ISceneNode* root = nullptr;
    float priority = 0.0f;
    // The render key the row groups, so the index can be rebuilt after the
    // rows are sorted.
    std::int32_t key = 0;
};

class QUOR_API HashTable {
public:
    HashTable() = default;
    // A copy has the same rows, root and key index, but no nodes: a node is
    // linked into one queue at a time, and it stays in the original.
    HashTable(const HashTable& other);
    HashTable& operator=(const HashTable& other);
    // Unlinks the nodes still queued.
    ~HashTable();

    // Appends the node to the row of its render key, creating the row (with
    // the current root) for a new key. Returns false, changing nothing, for a
    // null node or one that is already queued.
    bool Insert(ISceneNode* node);

    // Draws every queued render node through its own material (or through
    // `material` in the override form), rows in ascending mean priority with
    // ties in creation order, skipping `exclude` (may be null). Every queued
    // node is unlinked afterwards; the rows stay, empty, until Clear.
    void Draw(ISceneNode* exclude);
    void Draw(ISceneNode* exclude, graphic::Material* material);

    // Empties the queue, unlinking nodes that were queued but never drawn,
    // and forgets the root.
    void Clear();

    void setRoot(ISceneNode* node) { root = node; }
    ISceneNode* getRoot() const { return root; }
    const std::vector<HashRow>& getRows() const { return rows; }

private:
    friend class ISceneNode;
    // Takes a node out of its row; called by a node destroyed while queued.
    void Remove(ISceneNode* node);
    void UnlinkAll();
    void DrawRows(ISceneNode* exclude, graphic::Material* material, bool overrideMaterial);

    std::map<std::int32_t, std::size_t> rowIndex;
    // In creation order until the first draw sorts them. The vector keeps its
    // capacity between passes, so steady-state frames allocate nothing.
    std::vector<HashRow> rows;
    ISceneNode* root = nullptr;
};

}  // namespace quor::graph

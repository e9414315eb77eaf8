/*
 * Queues scene nodes in rows keyed by render key, with a map from key to row position. Each row is
 * an intrusive list chained through the nodes' own next links. Insert appends. Draw sorts the rows
 * by mean priority, rebuilds the map, then draws and unlinks each row. Remove, Clear, assignment
 * and destruction unlink without drawing, so a node's queue pointer is cleared whenever it leaves
 * a row.
 */
#include "graph/HashTable.h"

#include <algorithm>

#include "graph/ISceneNode.h"
#include "graphic/IRenderNode.h"

namespace quor::graph {

HashRow::HashRow(ISceneNode* root, std::int32_t key) : root(root), key(key) {}

void HashRow::UpdatePriority() {
    float sum = 0.0f;
    int count = 0;
    // For priorities 2 and 5 the row's priority is 3.5; an empty row gets 0.
    for (ISceneNode* node = head; node != nullptr; node = node->nextInRow) {
        sum += static_cast<float>(node->priority);
        ++count;
    }
    priority = count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

void HashRow::Draw(ISceneNode* exclude) {
    DrawNodes(exclude, nullptr, false);
}

void HashRow::Draw(ISceneNode* exclude, graphic::Material* material) {
    DrawNodes(exclude, material, true);
}

void HashRow::DrawNodes(ISceneNode* exclude, graphic::Material* material, bool overrideMaterial) {
    ISceneNode* node = head;
    while (node != nullptr) {
        if (node->renderable && node != exclude) {
            auto* drawable = static_cast<graphic::IRenderNode*>(node);
            if (overrideMaterial) {
                drawable->Draw(root, material);
            } else {
                drawable->Draw(root);
            }
        }
        // The link is read before it is cleared. The excluded node is unlinked too, so every node
        // can be queued again next pass.
        ISceneNode* next = node->nextInRow;
        node->nextInRow = nullptr;
        node->queue = nullptr;
        node = next;
    }
    head = tail = nullptr;
}

void HashRow::Unlink() {
    ISceneNode* node = head;
    while (node != nullptr) {
        ISceneNode* next = node->nextInRow;
        node->nextInRow = nullptr;
        node->queue = nullptr;
        node = next;
    }
    head = tail = nullptr;
}

bool HashRow::Remove(ISceneNode* node) {
    ISceneNode* previous = nullptr;
    for (ISceneNode* current = head; current != nullptr; current = current->nextInRow) {
        if (current == node) {
            ISceneNode* next = node->nextInRow;
            if (previous == nullptr) {
                head = next;
            } else {
                previous->nextInRow = next;
            }
            // Removing the last of A→B→C leaves B as the tail; removing a row's only node leaves
            // both ends null.
            if (tail == node) {
                tail = previous;
            }
            node->nextInRow = nullptr;
            node->queue = nullptr;
            return true;
        }
        previous = current;
    }
    return false;
}

HashTable::HashTable(const HashTable& other)
    : rowIndex(other.rowIndex), rows(other.rows), root(other.root) {
    for (HashRow& row : rows) {
        // The copied rows still point at the other queue's nodes; clearing them keeps those nodes
        // linked only in the original.
        row.head = row.tail = nullptr;
    }
}

HashTable& HashTable::operator=(const HashTable& other) {
    if (this != &other) {
        // This queue's own nodes are unlinked first, or they would keep a queue pointer and be
        // refused by every later Insert.
        UnlinkAll();
        rowIndex = other.rowIndex;
        rows = other.rows;
        root = other.root;
        for (HashRow& row : rows) {
            row.head = row.tail = nullptr;
        }
    }
    return *this;
}

HashTable::~HashTable() {
    UnlinkAll();
}

void HashTable::UnlinkAll() {
    for (HashRow& row : rows) {
        row.Unlink();
    }
}

void HashTable::Remove(ISceneNode* node) {
    // The node's key may have changed since it was queued, so look in its
    // key's row first and then in every row.
    const auto found = rowIndex.find(node->renderKey);
    if (found != rowIndex.end() && found->second < rows.size() &&
        rows[found->second].Remove(node)) {
        return;
    }
    for (HashRow& row : rows) {
        if (row.Remove(node)) {
            return;
        }
    }
}

bool HashTable::Insert(ISceneNode* node) {
    if (node == nullptr || node->queue != nullptr) {
        return false;
    }
    // The queue pointer is what marks the node as taken, both for the check above and for the
    // node's destructor.
    node->queue = this;
    node->nextInRow = nullptr;
    const auto found = rowIndex.find(node->renderKey);
    if (found == rowIndex.end()) {
        HashRow row(root, node->renderKey);
        row.head = row.tail = node;
        rows.push_back(row);
        rowIndex.emplace(node->renderKey, rows.size() - 1);
        return true;
    }
    HashRow& row = rows[found->second];
    // A row emptied by a draw keeps its key and its place, so the next node queued for that key
    // becomes its head.
    if (row.tail == nullptr) {
        row.head = node;
    } else {
        row.tail->nextInRow = node;
    }
    row.tail = node;
    return true;
}

void HashTable::Draw(ISceneNode* exclude) {
    DrawRows(exclude, nullptr, false);
}

void HashTable::Draw(ISceneNode* exclude, graphic::Material* material) {
    DrawRows(exclude, material, true);
}

void HashTable::DrawRows(ISceneNode* exclude, graphic::Material* material, bool overrideMaterial) {
    for (HashRow& row : rows) {
        row.UpdatePriority();
    }
    std::stable_sort(rows.begin(), rows.end());
    // Later inserts must find their rows at the new places.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rowIndex[rows[i].key] = i;
    }
    for (HashRow& row : rows) {
        row.DrawNodes(exclude, material, overrideMaterial);
    }
}

void HashTable::Clear() {
    UnlinkAll();
    rowIndex.clear();
    rows.clear();
    // Rows created after Clear get a null root until setRoot is called.
    root = nullptr;
}

}  // namespace quor::graph

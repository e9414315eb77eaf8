/*
 * Tests the render queue that buckets scene nodes into rows by render key and draws them row by
 * row. Rows are drawn in ascending mean priority of their nodes, ties go by row-creation order,
 * and nodes within a row are drawn in insertion order. Nodes are chained through their own
 * next-in-row link and carry a queued flag, so a node sits in one queue at a time. Draw, Clear and
 * the queue's destruction unlink them. RecordingNode appends each draw to the shared log, which
 * the tests compare by name.
 */
#include "graph/HashTable.h"

#include <gtest/gtest.h>

#include <memory>

#include "graph/ISceneNode.h"
#include "support/RecordingNode.h"

namespace quor::graph {
namespace {

using test::DrawRecord;
using test::Names;
using test::RecordingNode;
using Strings = std::vector<std::string>;

class HashTableTest : public ::testing::Test {
protected:
    // Each node is owned by the nodes vector, so the returned pointer stays valid for the whole
    // test.
    RecordingNode* Node(const std::string& name, std::int32_t key = 0, std::uint32_t priority = 0) {
        nodes.push_back(std::make_unique<RecordingNode>(name, &log));
        nodes.back()->setRenderKey(key);
        nodes.back()->setPriority(priority);
        return nodes.back().get();
    }

    std::vector<DrawRecord> log;
    std::vector<std::unique_ptr<RecordingNode>> nodes;
    // Declared last so it is destroyed first, while the nodes it may still link are alive.
    HashTable queue;
};

TEST_F(HashTableTest, RowsAreDrawnByMeanPriorityWithTiesInCreationOrder) {
    struct Entry {
        const char* name;
        std::int32_t key;
        std::uint32_t priority;
    };
    struct Case {
        const char* title;
        std::vector<Entry> inserted;
        Strings drawn;
    };
    // In the third case key 1 holds priorities 10 and 20, mean 15, so key 2's single 12 draws
    // first. In the fourth, 0x80000000 read as unsigned is far above 1, so key 2 leads again.
    const Case cases[] = {
        {"one key keeps insertion order", {{"A", 0, 0}, {"B", 0, 0}, {"C", 0, 0}}, {"A", "B", "C"}},
        {"equal priorities: first-created row first",
         {{"A", 5, 0}, {"B", 1, 0}, {"C", 5, 0}},
         {"A", "C", "B"}},
        {"mean 15 after a single 12", {{"A", 1, 10}, {"B", 2, 12}, {"C", 1, 20}}, {"B", "A", "C"}},
        {"priorities read as unsigned", {{"A", 1, 0x80000000u}, {"B", 2, 1}}, {"B", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        log.clear();
        queue.Clear();
        for (const Entry& n : c.inserted) {
            EXPECT_TRUE(queue.Insert(Node(n.name, n.key, n.priority)));
        }
        queue.Draw(nullptr);
        EXPECT_EQ(Names(log), c.drawn);
    }
}

TEST_F(HashTableTest, ManyRowsOfEqualPriorityKeepCreationOrder) {
    Strings expected;
    // Forty rows, keys 100 down to 61, all with priority 0: the draw order must stay the order the
    // rows were created in, even with this many rows.
    for (int key = 100; key > 60; --key) {
        const std::string name = "N" + std::to_string(key);
        queue.Insert(Node(name, key));
        expected.push_back(name);
    }
    queue.Draw(nullptr);
    EXPECT_EQ(Names(log), expected);
}

TEST_F(HashTableTest, SkippedNodesAreUnlinkedAndEveryNodeGetsTheRowRoot) {
    ISceneNode root("root");
    ISceneNode plain("plain");  // not drawable
    RecordingNode* a = Node("A");
    RecordingNode* excluded = Node("excluded");
    RecordingNode* c = Node("C");
    queue.setRoot(&root);
    for (ISceneNode* node : std::vector<ISceneNode*>{a, &plain, excluded, c}) {
        queue.Insert(node);
    }
    // The plain node is linked into the row like any other; Draw skips it because it is not
    // drawable.
    EXPECT_EQ(a->getNextInRow(), &plain);

    // The node passed to Draw is skipped. Every drawn node gets the queue's root as its scene, and
    // afterwards each node, drawn or skipped, is unlinked and no longer queued.
    queue.Draw(excluded);
    EXPECT_EQ(Names(log), (Strings{"A", "C"}));
    for (const DrawRecord& record : log) {
        EXPECT_EQ(record.scene, &root);
    }
    for (ISceneNode* node : std::vector<ISceneNode*>{a, &plain, excluded, c}) {
        EXPECT_EQ(node->getNextInRow(), nullptr);
        EXPECT_FALSE(node->isQueued());
    }

    // Clear drops the root as well as the rows.
    queue.Clear();
    EXPECT_TRUE(queue.getRows().empty());
    EXPECT_EQ(queue.getRoot(), nullptr);
}

TEST_F(HashTableTest, EmptyQueueDrawsNothing) {
    queue.Draw(nullptr);
    queue.Draw(nullptr, nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(HashTableTest, ANodeAlreadyQueuedIsRefusedAndDrawnOnce) {
    RecordingNode* a = Node("A");
    RecordingNode* b = Node("B");
    HashTable other;
    EXPECT_TRUE(queue.Insert(a));
    EXPECT_TRUE(queue.Insert(b));
    EXPECT_FALSE(queue.Insert(a));  // would close the row into a ring
    EXPECT_FALSE(queue.Insert(b));  // the tail: would link to itself
    EXPECT_FALSE(other.Insert(a));  // one queue at a time
    EXPECT_FALSE(queue.Insert(nullptr));

    queue.Draw(nullptr);
    EXPECT_EQ(Names(log), (Strings{"A", "B"}));

    // Once drawn, the nodes may be queued again.
    EXPECT_TRUE(other.Insert(a));
    other.Draw(nullptr);
    EXPECT_EQ(Names(log), (Strings{"A", "B", "A"}));
}

TEST_F(HashTableTest, ClearUnlinksNodesThatWereNeverDrawn) {
    RecordingNode* a = Node("A");
    RecordingNode* b = Node("B");
    queue.Insert(a);
    queue.Insert(b);
    // Clear unlinks nodes that were never drawn, so they can be queued again; reinserted as B then
    // A, they draw in that new order.
    queue.Clear();
    EXPECT_EQ(a->getNextInRow(), nullptr);
    EXPECT_FALSE(b->isQueued());

    EXPECT_TRUE(queue.Insert(b));
    EXPECT_TRUE(queue.Insert(a));
    queue.Draw(nullptr);
    EXPECT_EQ(Names(log), (Strings{"B", "A"}));
}

TEST_F(HashTableTest, InsertsAfterADrawFindTheirOwnRowsAndOldNodesStayDrawn) {
    queue.Insert(Node("low", 1, 1));
    queue.Insert(Node("high", 2, 9));
    queue.Insert(Node("zero", 3, 0));
    // Drawing sorts the rows by mean priority, 0, 1, 9, so keys come out as 3, 1, 2. Later inserts
    // must find their row by key, not by its old position, which the loop checks through each row
    // head.
    queue.Draw(nullptr);  // sorts the rows: 3, 1, 2
    log.clear();

    queue.Insert(Node("again-high", 2, 9));
    queue.Insert(Node("again-low", 1, 1));
    for (const HashRow& row : queue.getRows()) {
        if (row.getHead() != nullptr) {
            EXPECT_EQ(row.getHead()->getRenderKey(), row.getKey());
        }
    }
    queue.Draw(nullptr);
    EXPECT_EQ(Names(log), (Strings{"again-low", "again-high"}));
}

TEST_F(HashTableTest, OverrideFormDrawsEachNodeWithTheGivenMaterial) {
    auto* own = reinterpret_cast<graphic::Material*>(0x10);
    auto* shadow = reinterpret_cast<graphic::Material*>(0x20);
    RecordingNode* a = Node("A");
    RecordingNode* b = Node("B");
    a->setMaterial(own);
    // B opts out of override drawing, so with an override material only A is drawn, using the
    // override, and A's own material is left unchanged.
    b->setOverrideDraw(false);
    queue.Insert(a);
    queue.Insert(b);
    queue.Draw(nullptr, shadow);
    ASSERT_EQ(Names(log), (Strings{"A"}));
    EXPECT_EQ(log[0].material, shadow);
    EXPECT_EQ(a->getMaterial(), own);
}

TEST_F(HashTableTest, AQueueThatGoesAwayLeavesItsNodesFreeToQueueAgain) {
    RecordingNode* a = Node("A");
    RecordingNode* b = Node("B", 4);
    {
        HashTable abandoned;
        abandoned.Insert(a);
        abandoned.Insert(b);
    }
    // The queue's destructor unlinked both nodes, so another queue accepts them.
    EXPECT_FALSE(a->isQueued());
    EXPECT_EQ(a->getNextInRow(), nullptr);
    EXPECT_TRUE(queue.Insert(a));
    EXPECT_TRUE(queue.Insert(b));
    queue.Draw(nullptr);
    EXPECT_EQ(Names(log), (Strings{"A", "B"}));
}

TEST_F(HashTableTest, ACopyHasTheRowsButNotTheNodes) {
    RecordingNode* a = Node("A");
    RecordingNode* b = Node("B", 4);
    queue.Insert(a);
    queue.Insert(b);
    {
        HashTable copy(queue);
        HashTable assigned;
        assigned = queue;
        // The copy keeps both rows but with no heads, so drawing either copy draws nothing.
        EXPECT_EQ(copy.getRows().size(), 2u);
        EXPECT_EQ(copy.getRows()[0].getHead(), nullptr);
        EXPECT_FALSE(copy.Insert(a));  // still in the original
        copy.Draw(nullptr);
        assigned.Draw(nullptr);
        EXPECT_TRUE(log.empty());
    }
    // Nothing the copies did took the nodes from the original.
    EXPECT_TRUE(a->isQueued());
    queue.Draw(nullptr);
    EXPECT_EQ(Names(log), (Strings{"A", "B"}));
}

// A module that drops a child during its update frees it between the tree
// update and the draw; the draw must neither read it nor lose the others,
// wherever the freed node sat in its row.
TEST_F(HashTableTest, ANodeFreedWhileQueuedLeavesItsRow) {
    struct Case {
        const char* freed;
        Strings drawn;
    };
    const Case cases[] = {
        {"A", {"B", "C", "late"}},
        {"B", {"A", "C", "late"}},
        {"C", {"A", "B", "late"}},  // the tail: a later insert must not link to it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freed);
        log.clear();
        ISceneNode parent("parent");
        for (const char* name : {"A", "B", "C"}) {
            parent.AddChild(new RecordingNode(name, &log));  // owned by the parent
        }
        // The collect pass queues the three children; removing one frees it while it is still
        // linked in the row.
        parent.Update(&queue, nullptr, nullptr, SCENE_UPDATE_COLLECT);
        parent.RemoveChild(parent.getNodeFromName(c.freed));
        // late goes into the same key-0 row, after whichever nodes remain.
        queue.Insert(Node("late"));
        queue.Draw(nullptr);
        EXPECT_EQ(Names(log), c.drawn);
        // The queue is cleared before parent.Release frees the remaining children, so it holds no
        // links to them.
        queue.Clear();
        parent.Release();
    }

    // The only node of a row.
    log.clear();
    auto* alone = new RecordingNode("alone", &log);
    queue.Insert(alone);
    // Freeing a row's only node leaves that row with no live node, and the next insert must not
    // reach the freed node.
    delete alone;
    queue.Insert(Node("next"));
    queue.Draw(nullptr);
    EXPECT_EQ(Names(log), (Strings{"next"}));
}

}  // namespace
}  // namespace quor::graph

/*
 * Checks how scene nodes keep their tree: pre-order name search, removing and releasing children
 * according to each child's autoDelete flag, a node listed under two parents, how a full update
 * passes position and rotation down, collect-only updates that link nodes into a draw queue, and
 * copying a node. TalliedNode writes each Release call and each destructor run into a shared
 * Tally, so a test can tell a freed child from one that was only detached.
 */
#include "graph/ISceneNode.h"

#include <gtest/gtest.h>

#include "graph/HashTable.h"
#include "support/MathMatchers.h"

namespace quor::graph {
namespace {

using math::Matrix;
using math::Vector3;
using test::Near;
// A quarter turn in radians, given to RotateY so the parent's turn moves a z offset onto the x
// axis.
constexpr float kHalfPi = 1.57079632679f;

// Counts how often nodes are released and destroyed.
struct Tally {
    int releases = 0;
    int destroyed = 0;
};

// Stack-allocated instances pass owned=false so that a parent only detaches them and never deletes
// memory it did not allocate.
class TalliedNode : public ISceneNode {
public:
    TalliedNode(const std::string& name, Tally* tally, bool owned = true)
        : ISceneNode(name), tally(tally) {
        autoDelete = owned;
    }
    // Writes through the Tally pointer, so each test declares its Tally before its nodes, and the
    // Tally is therefore destroyed after them.
    ~TalliedNode() override { ++tally->destroyed; }
    // Counts first and then calls the base Release, so the base can still release this node's own
    // children.
    void Release() override {
        ++tally->releases;
        ISceneNode::Release();
    }

private:
    Tally* tally;
};

// The root is also named "same" to show that a node tests itself before its children; aChild sits
// under the first child and so is found before b, which is its sibling's sibling.
TEST(SceneNode, NameSearchIsDepthFirstPreOrderAndExact) {
    ISceneNode root("same"), a("a"), aChild("target"), b("target"), sameChild("same");
    root.AddChild(&a);
    a.AddChild(&aChild);
    root.AddChild(&b);
    root.AddChild(&sameChild);

    EXPECT_EQ(root.getNodeFromName("same"), &root);
    EXPECT_EQ(root.getNodeFromName("target"), &aChild);
    EXPECT_EQ(root.getNodeFromName("Target"), nullptr);
    EXPECT_EQ(b.getNodeFromName("target"), &b);
}

// The return value reports whether the list is empty after the call: false on a non-empty list
// even when the node is absent, and true on an empty list even for a node that was never added.
TEST(SceneNode, RemoveChildFreesOwnedChildrenAndReportsAnEmptyList) {
    Tally tally;
    ISceneNode parent("parent");
    auto* owned = new TalliedNode("owned", &tally);
    TalliedNode kept("kept", &tally, /*owned=*/false);
    ISceneNode stranger("stranger");
    parent.AddChild(owned);
    parent.AddChild(&kept);

    EXPECT_FALSE(parent.RemoveChild(&stranger));  // not a child: nothing changes
    EXPECT_EQ(parent.getChildren().size(), 2u);

    // The owned child is both released and destroyed, and the list is left with one entry.
    EXPECT_FALSE(parent.RemoveChild(owned));  // one of two
    EXPECT_EQ(tally.releases, 1);
    EXPECT_EQ(tally.destroyed, 1);

    EXPECT_TRUE(parent.RemoveChild(&kept));  // the last one, detached only
    EXPECT_EQ(kept.getParent(), nullptr);
    EXPECT_EQ(tally.destroyed, 1);

    EXPECT_TRUE(parent.RemoveChild(&stranger));  // empty list
}

// Releasing root releases branch, which releases leaf in turn; camera is not owned, so it is
// neither released nor destroyed, only detached.
TEST(SceneNode, ReleaseFreesOwnedSubtreesAndDetachesTheRest) {
    Tally tally;
    ISceneNode root("root");
    auto* branch = new TalliedNode("branch", &tally);
    auto* leaf = new TalliedNode("leaf", &tally);
    TalliedNode camera("camera", &tally, /*owned=*/false);
    root.AddChild(branch);
    branch->AddChild(leaf);
    root.AddChild(&camera);

    root.Release();
    EXPECT_TRUE(root.getChildren().empty());
    EXPECT_EQ(tally.releases, 2);   // branch and leaf
    EXPECT_EQ(tally.destroyed, 2);  // camera lives on
    EXPECT_EQ(camera.getParent(), nullptr);
}

// The second AddChild moves the parent pointer but leaves the first list unchanged.
TEST(SceneNode, AddChildToASecondParentKeepsItInBothLists) {
    ISceneNode first("first"), second("second"), child("child");
    child.setAutoDelete(false);
    first.AddChild(&child);
    second.AddChild(&child);
    EXPECT_EQ(child.getParent(), &second);
    EXPECT_EQ(first.getChildren().size(), 1u);
    EXPECT_EQ(second.getChildren().size(), 1u);
}

// A node listed under two parents belongs to the one it names; the other
// list only refers to it, so it is freed once whichever list goes first.
TEST(SceneNode, ANodeUnderTwoParentsIsFreedOnlyByTheParentItNames) {
    const struct {
        const char* title;
        bool removeFromFirst;  // RemoveChild rather than Release
    } cases[] = {{"released", false}, {"removed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Tally tally;
        ISceneNode first("first"), second("second");
        auto* child = new TalliedNode("child", &tally);
        first.AddChild(child);
        second.AddChild(child);
        if (c.removeFromFirst) {
            EXPECT_TRUE(first.RemoveChild(child));
        } else {
            first.Release();
        }
        EXPECT_TRUE(first.getChildren().empty());
        EXPECT_EQ(tally.destroyed, 0);
        EXPECT_EQ(child->getParent(), &second);
        second.Release();
        // The single release comes from second; first dropped the child from its list without
        // releasing it.
        EXPECT_EQ(tally.releases, 1);
        EXPECT_EQ(tally.destroyed, 1);
    }
}

TEST(SceneNode, PlainChildTakesOnlyThePositionFromItsParent) {
    ISceneNode parent("parent"), child("child");
    child.setAutoDelete(false);
    parent.AddChild(&child);
    parent.setPos(10, 0, 0);
    parent.RotateY(kHalfPi);
    child.setPos(0, 0, 5);

    // The null queue arguments give a full update that computes transforms and queues nothing.
    parent.Update(nullptr, nullptr, nullptr, SCENE_UPDATE_FULL);
    // The parent's axes stand in the columns, so its turn acts inversely on
    // the child's offset.
    EXPECT_TRUE(Near(*child.getPos(), {5, 0, 0}));
    Matrix expected;  // the child's own orientation, the composed position
    // An identity matrix with only the translation row set shows that the parent's turn did not
    // reach the child's axes.
    expected._41 = 5;
    EXPECT_TRUE(Near(*child.getMatrix(), expected));
    EXPECT_TRUE(Near(*parent.getPos(), {10, 0, 0}));
}

TEST(SceneNode, RotationVectorGrowsByTheParentsOnEveryFullUpdate) {
    ISceneNode parent("parent"), child("child");
    child.setAutoDelete(false);
    parent.AddChild(&child);
    *parent.getRotation() = Vector3(0, 0.5f, 0);
    for (int i = 0; i < 3; ++i) {
        parent.Update(nullptr, nullptr, nullptr, SCENE_UPDATE_FULL);
    }
    // Each of the three updates adds 0.5 to the child's rotation: 3 × 0.5 = 1.5, while the
    // parent's own value stays fixed.
    EXPECT_TRUE(Near(*child.getRotation(), {0, 1.5f, 0}));
    EXPECT_TRUE(Near(*parent.getRotation(), {0, 0.5f, 0}));
}

TEST(SceneNode, CollectOnlyQueuesEveryNodeAndKeepsTheTransforms) {
    ISceneNode root("root"), a("a"), b("b");
    a.setAutoDelete(false);
    b.setAutoDelete(false);
    root.AddChild(&a);
    a.AddChild(&b);
    root.Update(nullptr, nullptr, nullptr, SCENE_UPDATE_FULL);
    const Matrix before = *b.getMatrix();
    b.setPos(7, 7, 7);  // would move the matrix on a full update

    HashTable queue;
    // Collect mode links root, a and b into one row in pre-order through their next-in-row
    // pointers and leaves every matrix as it is.
    root.Update(&queue, nullptr, nullptr, SCENE_UPDATE_COLLECT);
    EXPECT_EQ(*b.getMatrix(), before);
    ASSERT_EQ(queue.getRows().size(), 1u);
    EXPECT_EQ(queue.getRows()[0].getHead(), &root);
    EXPECT_EQ(root.getNextInRow(), &a);
    EXPECT_EQ(a.getNextInRow(), &b);
    EXPECT_EQ(queue.getRows()[0].getTail(), &b);
    // Drawing with a null argument empties the queue and clears each node's queued flag.
    queue.Draw(nullptr);
    EXPECT_FALSE(a.isQueued());
}

TEST(SceneNode, CopySharesChildrenAndIsNotQueued) {
    ISceneNode parent("parent"), child("child");
    child.setAutoDelete(false);
    parent.AddChild(&child);
    HashTable queue;
    queue.Insert(&parent);

    ISceneNode copy(parent);
    EXPECT_EQ(copy.getNodeName(), "parent");
    EXPECT_EQ(copy.getChildren(), parent.getChildren());
    // The copy takes the name and the child list but not the queued state, so inserting it
    // succeeds.
    EXPECT_FALSE(copy.isQueued());
    EXPECT_TRUE(queue.Insert(&copy));
    // Empties the queue while parent and copy still exist.
    queue.Clear();
}

}  // namespace
}  // namespace quor::graph

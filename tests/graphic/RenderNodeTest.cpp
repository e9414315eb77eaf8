/*
 * Checks the render node base through a recording node that logs each draw it receives: its
 * starting state, which nodes a draw with an override material reaches, and that a disabled node
 * still draws when a hash table queue draws it.
 */
#include "graphic/IRenderNode.h"

#include <gtest/gtest.h>

#include "graph/HashTable.h"
#include "support/RecordingNode.h"

namespace quor::graphic {
namespace {

using test::DrawRecord;
using test::RecordingNode;

// Distinct pointer values that the tests only store and compare by identity.
Material* const kOwn = reinterpret_cast<Material*>(0x100);
Material* const kOverride = reinterpret_cast<Material*>(0x200);
render::CubeTexture* const kCube = reinterpret_cast<render::CubeTexture*>(0x300);

TEST(RenderNode, StartsDrawableEnabledWithTheEngineVertexStride) {
    std::vector<DrawRecord> log;
    RecordingNode node("node", &log);
    EXPECT_TRUE(node.isRenderNode());
    EXPECT_TRUE(node.isEnabled());
    EXPECT_TRUE(node.getOverrideDraw());
    EXPECT_EQ(node.getVertexStride(), 72u);
    EXPECT_EQ(node.getCubeTexture(), nullptr);
    EXPECT_EQ(node.getMaterial(), nullptr);
    node.setCubeTexture(kCube);
    EXPECT_EQ(node.getCubeTexture(), kCube);
}

TEST(RenderNode, OverrideDrawRules) {
    struct Case {
        const char* name;
        bool enabled;
        bool overrideDraw;
        Material* material;
        bool drawn;
    };
    // Of the four cases, only an enabled node open to override passes, given a non-null material,
    // is drawn. Its log then holds the override material and the scene passed in.
    const Case cases[] = {
        {"draws with the override material", true, true, kOverride, true},
        {"disabled nodes sit out", false, true, kOverride, false},
        {"nodes kept out of override passes sit out", true, false, kOverride, false},
        {"a null override material draws nothing", true, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DrawRecord> log;
        RecordingNode node("node", &log);
        node.setMaterial(kOwn);
        node.setCubeTexture(kCube);
        node.setEnabled(c.enabled);
        node.setOverrideDraw(c.overrideDraw);
        graph::ISceneNode scene("scene");

        node.Draw(&scene, c.material);
        ASSERT_EQ(log.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(log[0].material, kOverride);
            EXPECT_EQ(log[0].scene, &scene);
        }
        // Drawing with an override leaves the node's own material in place in every case.
        EXPECT_EQ(node.getMaterial(), kOwn);
    }
}

TEST(RenderNode, DisabledNodeIsStillQueuedAndDrawnNormally) {
    std::vector<DrawRecord> log;
    RecordingNode node("node", &log);
    node.setEnabled(false);
    graph::HashTable queue;
    // The queue draws the disabled node anyway: being disabled keeps a node out of override draws,
    // not out of a queue's draw.
    EXPECT_TRUE(queue.Insert(&node));
    queue.Draw(nullptr);
    EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace quor::graphic

// How far a tree update goes.
#pragma once

#include <cstdint>

namespace quor::graph {

enum SceneUpdateType : std::int32_t {
    // Recompute local and world transforms, then queue the nodes.
    SCENE_UPDATE_FULL = 0,
    // Queue the nodes and leave their transforms as they are (the
    // environment-map pass draws the scene again from other viewpoints).
    SCENE_UPDATE_COLLECT = 1,
};

}  // namespace quor::graph

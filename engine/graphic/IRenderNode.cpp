#include "graphic/IRenderNode.h"

namespace quor::graphic {

IRenderNode::IRenderNode(EngineDevice* device) : device(device) {
    renderable = true;
}

void IRenderNode::BindEnvironmentMap() {
    if (!enabled || cubeTexture == nullptr) {
        return;
    }
    // The shader constants that carry the cube texture to the material's
    // effect are not part of the engine yet; nothing to publish into.
}

void IRenderNode::Draw(graph::ISceneNode* /*scene*/) {
    BindEnvironmentMap();
}

void IRenderNode::Draw(graph::ISceneNode* scene, Material* overrideMaterial) {
    if (!overrideDraw || !enabled) {
        return;
    }
    BindEnvironmentMap();
    if (overrideMaterial == nullptr) {
        return;
    }
    Material* own = material;
    material = overrideMaterial;
    Draw(scene);
    material = own;
}

}  // namespace quor::graphic

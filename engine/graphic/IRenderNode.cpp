/*
 * The base drawable node. Its default draw only publishes the node's cube texture, and its
 * override-material draw swaps in the caller's material around a virtual Draw call.
 */
#include "graphic/IRenderNode.h"

#include "device/EngineDevice.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"

namespace quor::graphic {

IRenderNode::IRenderNode(EngineDevice* device) : device(device) {
    renderable = true;
}

void IRenderNode::BindEnvironmentMap() {
    if (!enabled || cubeTexture == nullptr || device == nullptr) {
        return;
    }
    ShaderControl* shaders = device->getShaderControl();
    if (shaders == nullptr) {
        return;
    }
    // Skipped quietly when the constant is gone.
    if (auto* envMap = shaders->getConstants()->getGlobal<ShaderDataCubeTexture>("g_envMap")) {
        envMap->value = cubeTexture;
    }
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
    // Draw(scene) is virtual, so a derived node draws itself with the override. Restoring the
    // material afterwards keeps the override from sticking to the node.
    material = overrideMaterial;
    Draw(scene);
    material = own;
}

}  // namespace quor::graphic

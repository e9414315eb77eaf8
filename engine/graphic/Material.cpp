/*
 * Each draw through a Material first publishes its stage sources to the global shader constants
 * g_tex0 to g_tex7 and its two colours to g_ambient_mtrl and g_diffuse_mtrl. It then hands the
 * node or buffer pair to its shader with the technique "normal".
 */
#include "graphic/Material.h"

#include <string>

#include "device/EngineDevice.h"
#include "graphic/Shader.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "graphic/VideoStream.h"

namespace quor::graphic {

namespace {
const char* const kTechnique = "normal";
const char* const kStageConstants[Material::kStageCount] = {"g_tex0", "g_tex1", "g_tex2", "g_tex3",
                                                            "g_tex4", "g_tex5", "g_tex6", "g_tex7"};
}  // namespace

Material::Material(EngineDevice* device) : device(device) {}

void Material::PublishConstants() {
    ShaderControl* shaders = device != nullptr ? device->getShaderControl() : nullptr;
    if (shaders == nullptr) {
        return;
    }
    ShaderConstants* constants = shaders->getConstants();
    for (int i = 0; i < kStageCount; ++i) {
        MaterialStage& stage = stages[i];
        // UNUSED and MARKED stages publish nothing, so their slot keeps whatever was last
        // published there. A TEXTURE stage with a null texture publishes null.
        if (stage.type == MaterialStage::TEXTURE) {
            if (auto* slot = constants->getGlobal<ShaderDataTexture>(kStageConstants[i])) {
                slot->value = stage.texture;
            }
        } else if (stage.type == MaterialStage::VIDEO && stage.video != nullptr) {
            // The stream keeps the clock, so a video advances once a frame
            // however many materials and passes draw it.
            stage.frame = stage.video->Advance(*device->getTimer());
            // Both values are read from the stream after Advance, so they match the frame
            // published just below.
            stage.elapsed = static_cast<float>(stage.video->getTimeIntoFrame());
            if (auto* slot = constants->getGlobal<ShaderDataTexture>(kStageConstants[i])) {
                slot->value = stage.video->GetFrame(stage.frame);
            }
        }
    }
    // Colour constants missing from the shader set are skipped one by one, as the stage slots are.
    if (auto* ambientConstant = constants->getGlobal<ShaderDataVector>("g_ambient_mtrl")) {
        ambientConstant->value = ambient;
    }
    if (auto* diffuseConstant = constants->getGlobal<ShaderDataVector>("g_diffuse_mtrl")) {
        diffuseConstant->value = diffuse;
    }
}

void Material::Draw(IRenderNode* node, graph::ISceneNode*) {
    PublishConstants();
    // Without a shader the constants are still published, but nothing is drawn.
    if (shader != nullptr) {
        shader->DrawNode(kTechnique, node);
    }
}

void Material::Draw(render::VertexBuffer* vertices, render::IndexBuffer* indices,
                    unsigned short vertexCount, unsigned short indexCount,
                    unsigned short primitiveCount, unsigned int stride) {
    PublishConstants();
    if (shader != nullptr) {
        shader->DrawBuffers(kTechnique, vertices, indices, vertexCount, indexCount, primitiveCount,
                            stride);
    }
}

}  // namespace quor::graphic

// How a drawable is shaded: the shader that draws it, the textures (or
// video streams) of the shader's eight texture slots, two colours, and the
// two sound-occlusion factors the sound geometry takes from it. Drawing
// through a material publishes its textures and colours as global shader
// constants, then lets its shader run the technique "normal".
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Api.h"
#include "math/Vector.h"

namespace quor {
class EngineDevice;
namespace graph {
class ISceneNode;
}
namespace render {
class Texture;
class VertexBuffer;
class IndexBuffer;
}  // namespace render
}  // namespace quor

namespace quor::graphic {

class IRenderNode;
class Shader;
class VideoStream;

struct QUOR_API MaterialStage {
    enum Type : std::int32_t { UNUSED = -1, TEXTURE = 0, VIDEO = 1, MARKED = 2 };

    std::int32_t type = UNUSED;
    // The source of a TEXTURE stage (from the texture manager) or of a VIDEO
    // stage (from the video manager); not owned. Null otherwise, or when the
    // source could not be loaded.
    render::Texture* texture = nullptr;
    VideoStream* video = nullptr;
    // Texture-stage settings read from the material file, in file order:
    // (state, value). Kept with the stage; no draw applies them.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> states;
    // The video's frame shown by the latest draw, and seconds into it; the
    // stream's clock decides both (VideoStream::Advance).
    float elapsed = 0.0f;
    std::uint32_t frame = 0;
};

class QUOR_API Material {
public:
    static constexpr int kStageCount = 8;

    explicit Material(EngineDevice* device);

    // Publishes the constants, then draws the node with the shader's
    // technique "normal". The scene node is not used.
    void Draw(IRenderNode* node, graph::ISceneNode* scene);
    // Publishes the constants, then draws the buffer pair the same way.
    void Draw(render::VertexBuffer* vertices, render::IndexBuffer* indices,
              unsigned short vertexCount, unsigned short indexCount, unsigned short primitiveCount,
              unsigned int stride);

    Shader* getShader() const { return shader; }
    void setShader(Shader* value) { shader = value; }
    MaterialStage* getStage(int index) {
        return index >= 0 && index < kStageCount ? &stages[index] : nullptr;
    }
    const math::Vector4& getDiffuse() const { return diffuse; }
    void setDiffuse(const math::Vector4& value) { diffuse = value; }
    const math::Vector4& getAmbient() const { return ambient; }
    void setAmbient(const math::Vector4& value) { ambient = value; }
    float getDirectOcclusion() const { return directOcclusion; }
    float getReverbOcclusion() const { return reverbOcclusion; }
    void setOcclusion(float direct, float reverb) {
        directOcclusion = direct;
        reverbOcclusion = reverb;
    }
    EngineDevice* getDevice() const { return device; }

private:
    void PublishConstants();

    // Not owned: shaders belong to the shader manager.
    Shader* shader = nullptr;
    MaterialStage stages[kStageCount];
    math::Vector4 diffuse;
    math::Vector4 ambient;
    float directOcclusion = 0.0f;
    float reverbOcclusion = 0.0f;
    EngineDevice* device;
};

}  // namespace quor::graphic

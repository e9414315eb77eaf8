// The drawable scene node: it carries a material, an optional cube
// environment texture and a vertex stride, and the render queue draws it
// through its material.
#pragma once

#include "Api.h"
#include "graph/ISceneNode.h"

namespace quor {
class EngineDevice;
namespace render {
class VertexBuffer;
class IndexBuffer;
class CubeTexture;
}  // namespace render
}  // namespace quor

namespace quor::graphic {

class Material;

class QUOR_API IRenderNode : public graph::ISceneNode {
public:
    // Bytes per vertex of the engine vertex: position, normal, colour and
    // four texture-coordinate pairs.
    static constexpr unsigned int kEngineVertexStride = 72;

    explicit IRenderNode(EngineDevice* device);

    using graph::ISceneNode::Update;

    // Binds the environment map when enabled and set; draws nothing itself.
    // Drawable kinds override it to draw through their material.
    virtual void Draw(graph::ISceneNode* scene);

    // The draw of an override-material pass (shadow maps, for one): skipped
    // when the node is disabled or kept out of override passes; otherwise the
    // node draws itself with `material` in place of its own, which is
    // restored afterwards. A null material binds the environment map only.
    virtual void Draw(graph::ISceneNode* scene, Material* material);

    // The vertex buffer, writing its vertex count.
    virtual render::VertexBuffer* getVertexBuffer(unsigned short* vertexCount) = 0;
    // The 16-bit index buffer, writing its index and triangle counts.
    virtual render::IndexBuffer* getIndexBuffer(unsigned short* indexCount,
                                                unsigned short* primitiveCount) = 0;
    virtual unsigned int getVertexStride() { return vertexStride; }
    // Not owned: the environment-map manager sets it.
    virtual void setCubeTexture(render::CubeTexture* texture) { cubeTexture = texture; }
    virtual render::CubeTexture* getCubeTexture() { return cubeTexture; }

    Material* getMaterial() const { return material; }
    void setMaterial(Material* value) { material = value; }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool value) { enabled = value; }
    bool getOverrideDraw() const { return overrideDraw; }
    void setOverrideDraw(bool value) { overrideDraw = value; }
    EngineDevice* getDevice() const { return device; }

protected:
    // Publishes the node's cube texture for its material's shader when the
    // node is enabled and has one.
    void BindEnvironmentMap();

    // Gates the environment-map binding and the override-material draw; a
    // disabled node is still queued and drawn normally.
    bool enabled = true;
    // When false the node sits out override-material passes.
    bool overrideDraw = true;
    render::CubeTexture* cubeTexture = nullptr;
    EngineDevice* device = nullptr;
    // Not owned: materials belong to the material manager.
    Material* material = nullptr;
    unsigned int vertexStride = kEngineVertexStride;
};

}  // namespace quor::graphic

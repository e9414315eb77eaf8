// Drawable models: a node drawn from one vertex buffer and one 16-bit index
// buffer with its own world matrix. DynamicModel comes from the engine's
// mesh files, XModel from X files. Models inherit their parent's whole
// transform, rotation included (plain scene nodes take only its position).
#pragma once

#include <cstdint>

#include "Api.h"
#include "graph/Frustum.h"
#include "graphic/IRenderNode.h"

namespace quor::graphic {

class QUOR_API Model : public IRenderNode {
public:
    enum Type : std::uint32_t { MESH_FILE = 0, X_FILE = 1 };

    // The vertex buffer is borrowed (its owner releases it); the index
    // buffer is the model's. The box is copied.
    Model(EngineDevice* device, render::VertexBuffer* vertices, unsigned short vertexCount,
          render::IndexBuffer* indices, unsigned short indexCount, unsigned short primitiveCount,
          Material* material, const BoundingBox* box);

    using IRenderNode::Update;
    // Queues the node (the queue must not be null), composes the full
    // parent transform on a full update, then updates the children.
    void Update(graph::HashTable* queue, Frustum* frustum,
                std::vector<IRenderNode*>* renderNodes, graph::SceneUpdateType type) override;
    // Forgets the vertex buffer, releases the index buffer, clears the
    // material and the counts.
    void Release() override;
    using IRenderNode::Draw;
    // Binds the environment map, publishes the world matrix as
    // "g_world_matrix" and draws through the material.
    void Draw(graph::ISceneNode* scene) override;

    render::VertexBuffer* getVertexBuffer(unsigned short* vertexCount) override;
    render::IndexBuffer* getIndexBuffer(unsigned short* indexCount,
                                        unsigned short* primitiveCount) override;
    std::uint32_t getType() const { return type; }
    const BoundingBox& getBoundingBox() const { return box; }

protected:
    render::VertexBuffer* vertexBuffer;
    unsigned short vertexCount;
    render::IndexBuffer* indexBuffer;
    unsigned short primitiveCount;
    unsigned short indexCount;
    std::uint32_t type = MESH_FILE;
    BoundingBox box;
    EngineDevice* engine;
};

// A model from the engine's own mesh file.
class QUOR_API DynamicModel : public Model {
public:
    DynamicModel(EngineDevice* device, render::VertexBuffer* vertices, unsigned short vertexCount,
                 render::IndexBuffer* indices, unsigned short indexCount,
                 unsigned short primitiveCount, Material* material, const BoundingBox* box);
};

// A model from an X file: 32-byte vertices (position, normal, one texture
// coordinate pair). It owns both of its buffers, which its loader made.
class QUOR_API XModel : public Model {
public:
    static constexpr unsigned int kXVertexStride = 32;

    XModel(EngineDevice* device, render::VertexBuffer* vertices, unsigned short vertexCount,
           render::IndexBuffer* indices, unsigned short indexCount, unsigned short primitiveCount,
           Material* material, const BoundingBox* box);
    // Releases both buffers, then clears as Model does.
    void Release() override;
};

}  // namespace quor::graphic

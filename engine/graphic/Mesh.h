// One subset of a scene's static world geometry: the block's shared vertex
// buffer, an index buffer of its own and a material. World geometry is
// stored in world coordinates, so a mesh draws with whatever world matrix is
// current.
#pragma once

#include <cstdint>

#include "Api.h"
#include "graphic/IRenderNode.h"

namespace quor::graphic {

class QUOR_API Mesh : public IRenderNode {
public:
    // Copies the indices into a new index buffer (null when it cannot be
    // made). The vertex buffer belongs to the geometry block; so does the
    // mesh (its parent never frees it).
    Mesh(EngineDevice* device, render::VertexBuffer* vertices, unsigned short vertexCount,
         unsigned short primitiveCount, Material* material, unsigned short indexCount,
         const std::uint16_t* indices);

    void Release() override;
    using IRenderNode::Draw;
    // Binds the environment map and draws through the material.
    void Draw(graph::ISceneNode* scene) override;
    render::VertexBuffer* getVertexBuffer(unsigned short* vertexCount) override;
    render::IndexBuffer* getIndexBuffer(unsigned short* indexCount,
                                        unsigned short* primitiveCount) override;

private:
    render::VertexBuffer* vertexBuffer;
    unsigned short vertexCount;
    render::IndexBuffer* indexBuffer = nullptr;
    unsigned short primitiveCount;
    unsigned short indexCount;
};

}  // namespace quor::graphic

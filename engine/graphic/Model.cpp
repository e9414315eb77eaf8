/*
 * Each model publishes its own world matrix before its material draws, unlike world-geometry
 * meshes. Update queues the node and, on a full update, recomposes its world matrix and position
 * from the parent. It then passes the call on to every child, so the subset children of a mesh
 * file are queued with their root. Model and DynamicModel only borrow the vertex buffer, but
 * XModel owns it, and its Release frees it before the shared clearing.
 */
#include "graphic/Model.h"

#include "device/EngineDevice.h"
#include "graph/HashTable.h"
#include "graphic/Material.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "render/Buffer.h"

namespace quor::graphic {

Model::Model(EngineDevice* device, render::VertexBuffer* vertices, unsigned short vertexCount,
             render::IndexBuffer* indices, unsigned short indexCount,
             unsigned short primitiveCount, Material* material, const BoundingBox* box)
    : IRenderNode(device),
      vertexBuffer(vertices),
      vertexCount(vertexCount),
      indexBuffer(indices),
      primitiveCount(primitiveCount),
      indexCount(indexCount),
      box(box != nullptr ? *box : BoundingBox()),
      engine(device) {
    this->material = material;
}

void Model::Update(graph::HashTable* queue, Frustum* frustum,
                   std::vector<IRenderNode*>* renderNodes, graph::SceneUpdateType type) {
    if (queue != nullptr) {
        queue->Insert(this);
    }
    // Only a full update recomputes the transform. Other update types only queue the node and
    // recurse.
    if (type == graph::SCENE_UPDATE_FULL) {
        Frame::Update();
        if (parent != nullptr) {
            // The whole parent transform, rotation included.
            worldMatrix = localMatrix * *parent->getMatrix();
            rotation += *parent->getRotation();
        } else {
            worldMatrix = localMatrix;
        }
        // Row-vector layout puts the translation in the fourth row, so _41 = 2, _42 = 0, _43 = -5
        // places the node at (2, 0, -5).
        pos = math::Vector3(worldMatrix._41, worldMatrix._42, worldMatrix._43);
    }
    // Children are updated on every call, after this node's matrix is set, so they compose against
    // the new one.
    for (ISceneNode* child : children) {
        child->Update(queue, frustum, renderNodes, type);
    }
}

void Model::Release() {
    vertexBuffer = nullptr;
    vertexCount = 0;
    if (indexBuffer != nullptr) {
        indexBuffer->Release();
        indexBuffer = nullptr;
    }
    material = nullptr;
    indexCount = 0;
    primitiveCount = 0;
    // Children (the other subsets of a mesh file) go with their root.
    ISceneNode::Release();
}

void Model::Draw(graph::ISceneNode* scene) {
    BindEnvironmentMap();
    ShaderControl* shaders = engine != nullptr ? engine->getShaderControl() : nullptr;
    if (shaders != nullptr) {
        if (auto* world = shaders->getConstants()->getGlobal<ShaderDataMatrix>("g_world_matrix")) {
            // This is set just before the material draws, since every model writes the same shared
            // constant.
            world->value = worldMatrix;
        }
    }
    if (material != nullptr) {
        material->Draw(this, scene);
    }
}

render::VertexBuffer* Model::getVertexBuffer(unsigned short* count) {
    // With a null buffer the caller's count is left as it was, so the returned pointer tells
    // whether it was filled.
    if (vertexBuffer != nullptr && count != nullptr) {
        *count = vertexCount;
    }
    return vertexBuffer;
}

render::IndexBuffer* Model::getIndexBuffer(unsigned short* indices, unsigned short* primitives) {
    if (indexBuffer != nullptr) {
        if (indices != nullptr) {
            *indices = indexCount;
        }
        if (primitives != nullptr) {
            *primitives = primitiveCount;
        }
    }
    return indexBuffer;
}

DynamicModel::DynamicModel(EngineDevice* device, render::VertexBuffer* vertices,
                           unsigned short vertexCount, render::IndexBuffer* indices,
                           unsigned short indexCount, unsigned short primitiveCount,
                           Material* material, const BoundingBox* box)
    : Model(device, vertices, vertexCount, indices, indexCount, primitiveCount, material, box) {
    type = MESH_FILE;
}

XModel::XModel(EngineDevice* device, render::VertexBuffer* vertices, unsigned short vertexCount,
               render::IndexBuffer* indices, unsigned short indexCount,
               unsigned short primitiveCount, Material* material, const BoundingBox* box)
    : Model(device, vertices, vertexCount, indices, indexCount, primitiveCount, material, box) {
    type = X_FILE;
    // XModel buffers hold 32-byte vertices, so the stride used for drawing is set to match.
    vertexStride = kXVertexStride;
}

void XModel::Release() {
    // The buffer is released before Model::Release, which nulls the pointer; in the other order
    // the buffer would be lost.
    if (vertexBuffer != nullptr) {
        vertexBuffer->Release();
    }
    Model::Release();
}

}  // namespace quor::graphic

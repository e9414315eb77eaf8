/*
 * Builds and draws the subsets of static world geometry. The constructor copies a subset's 16-bit
 * indices into an index buffer of its own, while the vertex buffer is shared with the rest of the
 * block and only borrowed. Draw resets the shared world-matrix constant to identity before the
 * material draws, and Release gives back only the index buffer.
 */
#include "graphic/Mesh.h"

#include <cstring>

#include "device/EngineDevice.h"
#include "graphic/Material.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "render/Device.h"

namespace quor::graphic {

Mesh::Mesh(EngineDevice* device, render::VertexBuffer* vertices, unsigned short vertexCount,
           unsigned short primitiveCount, Material* material, unsigned short indexCount,
           const std::uint16_t* indices)
    : IRenderNode(device),
      vertexBuffer(vertices),
      vertexCount(vertexCount),
      primitiveCount(primitiveCount),
      indexCount(indexCount) {
    this->material = material;
    // The geometry block owns its meshes.
    autoDelete = false;
    render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
    // With no render device, no indices or a zero count, the mesh has no index buffer and
    // getIndexBuffer returns null.
    if (renderDevice == nullptr || indexCount == 0 || indices == nullptr) {
        return;
    }
    // Two bytes per 16-bit index: 36 indices make a 72-byte buffer.
    indexBuffer =
        renderDevice->CreateIndexBuffer(std::uint32_t(indexCount) * 2, render::USAGE_WRITE_ONLY);
    void* data = nullptr;
    if (indexBuffer != nullptr && indexBuffer->Lock(0, 0, &data)) {
        std::memcpy(data, indices, std::size_t(indexCount) * 2);
        indexBuffer->Unlock();
    }
}

void Mesh::Release() {
    // The shared vertex buffer is only forgotten, because the geometry block releases it. The
    // index buffer is the mesh's own.
    vertexBuffer = nullptr;
    vertexCount = 0;
    if (indexBuffer != nullptr) {
        indexBuffer->Release();
        indexBuffer = nullptr;
    }
    material = nullptr;
    indexCount = 0;
    primitiveCount = 0;
}

void Mesh::Draw(graph::ISceneNode* scene) {
    BindEnvironmentMap();
    // World geometry is stored in world coordinates. Left to whatever world
    // matrix the last model published, it would be drawn moved, turned and
    // scaled with that model.
    ShaderControl* shaders = device != nullptr ? device->getShaderControl() : nullptr;
    if (shaders != nullptr) {
        if (auto* world = shaders->getConstants()->getGlobal<ShaderDataMatrix>("g_world_matrix")) {
            world->value = math::Matrix::Identity();
        }
    }
    if (material != nullptr) {
        material->Draw(this, scene);
    }
}

// The count is written even when the buffer is null, unlike in Model.
render::VertexBuffer* Mesh::getVertexBuffer(unsigned short* count) {
    if (count != nullptr) {
        *count = vertexCount;
    }
    return vertexBuffer;
}

render::IndexBuffer* Mesh::getIndexBuffer(unsigned short* indices, unsigned short* primitives) {
    if (indices != nullptr) {
        *indices = indexCount;
    }
    if (primitives != nullptr) {
        *primitives = primitiveCount;
    }
    return indexBuffer;
}

}  // namespace quor::graphic

/*
 * Builds one world geometry block from a GeometryReader. Load reads the vertices into a single
 * vertex buffer, then makes one Mesh per subset over that shared buffer, each with the subset's
 * indices and the material its index maps to. Release gives back the meshes and the buffer and may
 * run more than once, since it clears and nulls what it frees; the destructor calls it too. The
 * engine vertex declaration is one module-level object, and every constructor asks for it.
 */
#include "graphic/Geometry.h"

#include <iterator>

#include "device/EngineDevice.h"
#include "graphic/Mesh.h"
#include "render/Device.h"

namespace quor::graphic {

namespace {

render::VertexDeclaration* engineDeclaration = nullptr;

render::Device* RenderDeviceOf(EngineDevice* device) {
    return device != nullptr ? device->getRenderDevice() : nullptr;
}

}  // namespace

render::VertexDeclaration* Geometry::getVertexDeclaration(render::Device* device) {
    if (device == nullptr) {
        return nullptr;
    }
    if (engineDeclaration != nullptr && engineDeclaration->getDevice() != device) {
        ReleaseVertexDeclaration();
    }
    if (engineDeclaration == nullptr) {
        using render::DeclType;
        using render::DeclUsage;
        // The offsets follow the 72-byte stride. Position is at 0 (3 floats, 12 bytes), normal at
        // 12, and colour at 24 (4 floats, 16 bytes). The four texture-coordinate pairs sit at 40,
        // 48, 56 and 64, and the last ends at 64 + 8 = 72.
        const render::VertexElement elements[] = {
            {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
            {0, 12, DeclType::Float3, 0, DeclUsage::Normal, 0},
            {0, 24, DeclType::Float4, 0, DeclUsage::Color, 0},
            {0, 40, DeclType::Float2, 0, DeclUsage::TexCoord, 0},
            {0, 48, DeclType::Float2, 0, DeclUsage::TexCoord, 1},
            {0, 56, DeclType::Float2, 0, DeclUsage::TexCoord, 2},
            {0, 64, DeclType::Float2, 0, DeclUsage::TexCoord, 3},
            render::kDeclarationEnd,
        };
        engineDeclaration = device->CreateVertexDeclaration(elements, std::size(elements));
    }
    return engineDeclaration;
}

void Geometry::ReleaseVertexDeclaration() {
    if (engineDeclaration != nullptr) {
        engineDeclaration->Release();
        engineDeclaration = nullptr;
    }
}

Geometry::Geometry(EngineDevice* device) : device(device) {
    // Called only for its side effect. A null engine device, or one without a render device,
    // leaves the declaration unmade.
    getVertexDeclaration(RenderDeviceOf(device));
}

Geometry::~Geometry() {
    Release();
}

GeometryError Geometry::Load(GeometryReader* reader, const MaterialTable& materials) {
    GeometryError error = reader->ReadVertices(RenderDeviceOf(device), &vertexCount, &vertexBuffer);
    if (error != GeometryError::None) {
        return error;
    }
    std::uint16_t subsetCount = 0;
    if (!reader->ReadU16(&subsetCount)) {
        return GeometryError::EndOfFile;
    }
    SubsetRecord subset;
    for (std::uint16_t i = 0; i < subsetCount; ++i) {
        error = reader->ReadSubset(vertexCount, &subset);
        if (error != GeometryError::None) {
            return error;
        }
        const auto found = materials.find(subset.material);
        Material* material = found != materials.end() ? found->second : nullptr;
        // A material index missing from the table gives the mesh a null material. The index count
        // fits unsigned short because ReadSubset sized the vector from a 16-bit field.
        meshes.push_back(new Mesh(device, vertexBuffer, vertexCount, subset.primitiveCount,
                                  material, static_cast<unsigned short>(subset.indices.size()),
                                  subset.indices.data()));
    }
    return GeometryError::None;
}

void Geometry::Release() {
    for (Mesh* mesh : meshes) {
        mesh->Release();
        delete mesh;
    }
    meshes.clear();
    if (vertexBuffer != nullptr) {
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
    vertexCount = 0;
}

}  // namespace quor::graphic

/*
 * Loads the engine's mesh files into trees of DynamicModel nodes and keeps them, with their vertex
 * buffers, until release. CreateDynamicModel reads the header and its material table through
 * GeometryReader, then the bounding box, the shared vertex buffer and each subset. Every subset
 * becomes a model with its own index buffer; the first is the root and the rest are its children.
 * Any failure after the header frees the partial tree and writes a worded message, while a vertex
 * buffer once made stays in the manager's list. ReleaseData frees models before buffers because
 * the models only borrow them.
 */
#include "graphic/ModelControl.h"

#include <algorithm>
#include <cstring>

#include "device/EngineDevice.h"
#include "graphic/Geometry.h"
#include "graphic/GeometryReader.h"
#include "graphic/Model.h"
#include "io/Stream.h"
#include "render/Device.h"

namespace quor::graphic {

namespace {

const char* const kMeshWhere = "MeshObject->CreateDynamicMesh";
// The engine words its version and material failures as the scene loader
// does.
const char* const kSceneWhere = "Scene->LoadFromFile";
const char* const kEndOfFile = "Unexpected end of file";

// Sites of the load errors. 33, 48 and 68 are the engine's own; the others
// cover what a damaged file can hold.
enum Site {
    SITE_OPEN = 33,
    SITE_HEADER_END = 41,
    SITE_VERSION = 48,
    SITE_MATERIAL = 68,
    SITE_BLOCK_END = 75,
    SITE_INDEX_PAST_VERTICES = 77,
    SITE_TOO_FEW_INDICES = 79,
    SITE_VERTEX_BUFFER = 81,
    SITE_INDEX_BUFFER = 83,
    SITE_NO_SUBSETS = 85,
};

// X-model vertices: position, normal, one texture coordinate pair.
constexpr unsigned int kXVertexStride = 32;

// Turns a failure inside the geometry block into a message. EndOfFile, and any code not listed,
// falls to the default and is reported as an unexpected end of file at SITE_BLOCK_END.
std::string BlockError(GeometryError error, const std::string& path) {
    switch (error) {
        case GeometryError::IndexPastVertices:
            return LoadErrorMessage(kMeshWhere, SITE_INDEX_PAST_VERTICES, path,
                                    "Subset index past the vertices of the mesh");
        case GeometryError::TooFewIndices:
            return LoadErrorMessage(kMeshWhere, SITE_TOO_FEW_INDICES, path,
                                    "Subset has fewer indices than its triangles need");
        case GeometryError::VertexBuffer:
            return LoadErrorMessage(kMeshWhere, SITE_VERTEX_BUFFER, path,
                                    "Could not create the vertex buffer");
        case GeometryError::IndexBuffer:
            return LoadErrorMessage(kMeshWhere, SITE_INDEX_BUFFER, path,
                                    "Could not create the index buffer");
        default:
            return LoadErrorMessage(kMeshWhere, SITE_BLOCK_END, path, kEndOfFile);
    }
}

}  // namespace

ModelControl::ModelControl(EngineDevice* device) : device(device) {}

ModelControl::~ModelControl() {
    ReleaseData();
}

// This is an exact-case lookup, so names differing only in letter case are different models.
Model* ModelControl::getModel(const std::string& name) const {
    const auto found = names.find(name);
    return found != names.end() ? found->second : nullptr;
}

DynamicModel* ModelControl::CreateDynamicModel(const std::string& fileName,
                                               const std::string& modelName, std::string* error) {
    // An empty or already used name returns null without touching *error, so the message alone
    // cannot tell these apart from a load failure.
    if (fileName.empty() || modelName.empty() || names.count(modelName) != 0) {
        return nullptr;
    }
    io::Stream stream(io::STREAM_READ, io::STREAM_BINARY);
    if (!stream.Open(fileName)) {
        setErrorBuffer(
            error, LoadErrorMessage(kMeshWhere, SITE_OPEN, fileName, "Could not open the file"));
        return nullptr;
    }
    GeometryReader reader(&stream);
    MaterialTable materials;
    std::string missing;
    // ReadHeader fills the file's material table through the material manager and puts a name it
    // cannot resolve in missing.
    switch (reader.ReadHeader(device != nullptr ? device->getMaterialControl() : nullptr,
                              &materials, &missing)) {
        case GeometryError::None:
            break;
        case GeometryError::WrongVersion:
            setErrorBuffer(
                error, LoadErrorMessage(kSceneWhere, SITE_VERSION, fileName, "Wrong file version"));
            return nullptr;
        case GeometryError::MissingMaterial:
            setErrorBuffer(error, LoadErrorMessage(kSceneWhere, SITE_MATERIAL, fileName,
                                                   "Material, '" + missing +
                                                       "', not found in material index file"));
            return nullptr;
        default:
            setErrorBuffer(error,
                           LoadErrorMessage(kMeshWhere, SITE_HEADER_END, fileName, kEndOfFile));
            return nullptr;
    }

    // The node kind byte carries nothing for a mesh.
    std::uint8_t kind = 0;
    BoundingBox box;
    std::uint16_t vertexCount = 0;
    render::VertexBuffer* vertices = nullptr;
    if (!reader.ReadU8(&kind) || !reader.ReadBox(&box)) {
        setErrorBuffer(error, BlockError(GeometryError::EndOfFile, fileName));
        return nullptr;
    }
    render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
    // The buffer is checked apart from the result, so one made before a failing read is still
    // recorded and released later.
    GeometryError failure = reader.ReadVertices(renderDevice, &vertexCount, &vertices);
    if (vertices != nullptr) {
        // The manager owns the buffer from here on, whatever follows.
        vertexBuffers.push_back(vertices);
    }
    std::uint16_t subsetCount = 0;
    // The count is read only when the vertices loaded; after any failure the subset loop does not
    // run, since its condition tests failure first.
    if (failure == GeometryError::None && !reader.ReadU16(&subsetCount)) {
        failure = GeometryError::EndOfFile;
    }

    DynamicModel* root = nullptr;
    SubsetRecord subset;
    for (std::uint16_t i = 0; failure == GeometryError::None && i < subsetCount; ++i) {
        failure = reader.ReadSubset(vertexCount, &subset);
        if (failure != GeometryError::None) {
            break;
        }
        // Two bytes per 16-bit index: a subset of 300 indices needs 600 bytes. A subset with no
        // indices gets no buffer and fails as IndexBuffer.
        const std::uint32_t length = static_cast<std::uint32_t>(subset.indices.size()) * 2;
        render::IndexBuffer* indices =
            length != 0 && renderDevice != nullptr
                ? renderDevice->CreateIndexBuffer(length, render::USAGE_WRITE_ONLY)
                : nullptr;
        void* data = nullptr;
        // A buffer that cannot be locked is released at once, since no model will own it.
        if (indices == nullptr || !indices->Lock(0, 0, &data)) {
            if (indices != nullptr) {
                indices->Release();
            }
            failure = GeometryError::IndexBuffer;
            break;
        }
        std::memcpy(data, subset.indices.data(), length);
        indices->Unlock();
        // A material key absent from the table leaves the model with a null material, and
        // Model::Draw then draws nothing for it.
        const auto found = materials.find(subset.material);
        auto* model = new DynamicModel(device, vertices, vertexCount, indices,
                                       static_cast<unsigned short>(subset.indices.size()),
                                       subset.primitiveCount,
                                       found != materials.end() ? found->second : nullptr, &box);
        if (root == nullptr) {
            root = model;
        } else {
            root->AddChild(model);
        }
    }

    // Only the tree goes here; the shared vertex buffer stays in vertexBuffers until ReleaseData.
    if (failure != GeometryError::None) {
        if (root != nullptr) {
            root->Release();
            delete root;
        }
        setErrorBuffer(error, BlockError(failure, fileName));
        return nullptr;
    }
    // This is reached with a zero subset count: the header and vertices loaded, but no model was
    // built.
    if (root == nullptr) {
        setErrorBuffer(error, LoadErrorMessage(kMeshWhere, SITE_NO_SUBSETS, fileName,
                                               "The file holds no subsets"));
        return nullptr;
    }
    // The manager owns the root: a parent it is attached to must not free it.
    root->setAutoDelete(false);
    // The root is registered in both containers: the map serves lookups by name, and the vector
    // serves release.
    names[modelName] = root;
    models.push_back(root);
    return root;
}

XModel* ModelControl::CreateModelFromX(const std::string& /*fileName*/,
                                       const std::string& /*modelName*/,
                                       const std::string& /*materialName*/) {
    // X files arrive with the X-file layer.
    return nullptr;
}

void ModelControl::CalculateBBoxFromVB(render::VertexBuffer* vertices, unsigned int vertexCount,
                                       BoundingBox* box) {
    // The box starts from inverted extremes so that the first position sets both bounds. With no
    // vertices, or a buffer that cannot be locked, the box keeps min 99999 and max -99999.
    if (vertices == nullptr || box == nullptr) {
        return;
    }
    box->maxX = box->maxY = box->maxZ = -99999.0f;
    box->minX = box->minY = box->minZ = 99999.0f;
    void* data = nullptr;
    if (!vertices->Lock(0, 0, &data, render::LOCK_READ_ONLY)) {
        return;
    }
    // This never reads past the buffer: 5 vertices asked of a 64-byte buffer give min(5, 64 / 32)
    // = 2 positions.
    const unsigned int count = std::min(vertexCount, vertices->getLength() / kXVertexStride);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (unsigned int i = 0; i < count; ++i) {
        float position[3];
        // The position is the first 12 bytes of each vertex. Copying it with memcpy instead of
        // casting places no alignment or aliasing demand on the data.
        std::memcpy(position, bytes + std::size_t(i) * kXVertexStride, sizeof position);
        box->minX = std::min(box->minX, position[0]);
        box->minY = std::min(box->minY, position[1]);
        box->minZ = std::min(box->minZ, position[2]);
        box->maxX = std::max(box->maxX, position[0]);
        box->maxY = std::max(box->maxY, position[1]);
        box->maxZ = std::max(box->maxZ, position[2]);
    }
    vertices->Unlock();
}

void ModelControl::ReleaseData() {
    // Models go before the vertex buffers they borrow. Each slot is nulled as it is freed and the
    // containers are cleared after, so a second call, as from the destructor after an earlier
    // release, frees nothing twice.
    for (Model*& model : models) {
        if (model == nullptr) {
            continue;
        }
        // A model hung under a scene node leaves it before it goes.
        if (graph::ISceneNode* parent = model->getParent()) {
            parent->RemoveChild(model);
        }
        model->Release();
        delete model;
        model = nullptr;
    }
    for (render::VertexBuffer*& buffer : vertexBuffers) {
        if (buffer != nullptr) {
            buffer->Release();
            buffer = nullptr;
        }
    }
    models.clear();
    vertexBuffers.clear();
    names.clear();
    // The render device goes after the managers; the declaration must not
    // outlive it.
    Geometry::ReleaseVertexDeclaration();
}

}  // namespace quor::graphic

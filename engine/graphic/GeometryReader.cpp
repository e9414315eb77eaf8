/*
 * Reads the binary records that scene and mesh files share, through a Read whose failure sticks:
 * once any read comes up short, shortRead stays set and every later read returns false. ReadHeader
 * fills the MaterialTable that Geometry::Load later uses. ReadVertices copies a block's vertices
 * straight into a locked vertex buffer. ReadSubset checks each subset's indices against that
 * block's vertex count.
 */
#include "graphic/GeometryReader.h"

#include <cstring>

#include "graphic/IRenderNode.h"
#include "graphic/MaterialControl.h"
#include "io/Stream.h"
#include "render/Device.h"

namespace quor::graphic {

// Fields are copied from the file as they are.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "scene files are little-endian");
static_assert(sizeof(BoundingBox) == 24, "a box record is six floats");

bool GeometryReader::Read(void* data, std::uint32_t size) {
    // A chunk counts as read only when the stream reports exactly `size` bytes; a null stream
    // fails like a short read.
    if (shortRead || stream == nullptr || !stream->ReadChunk(data, size) ||
        stream->getLastReadCount() != size) {
        shortRead = true;
    }
    return !shortRead;
}

GeometryError GeometryReader::ReadHeader(MaterialControl* materials, MaterialTable* table,
                                         std::string* missingName) {
    // The version first: a short file with the wrong version is a wrong
    // version, not a truncated file.
    std::uint32_t version = 0;
    if (!ReadU32(&version)) {
        return GeometryError::EndOfFile;
    }
    if (version != kFileVersion) {
        return GeometryError::WrongVersion;
    }
    std::uint32_t count = 0;
    if (!ReadU32(&count)) {
        return GeometryError::EndOfFile;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        char field[kNameField];
        if (!Read(field, kNameField)) {
            return GeometryError::EndOfFile;
        }
        // A field without a NUL holds a name of all 32 bytes.
        const std::string name(field, strnlen(field, kNameField));
        // The material manager may load the material from its file here. The first name it cannot
        // supply ends the header.
        Material* material = materials != nullptr ? materials->getMaterial(name) : nullptr;
        if (material == nullptr) {
            if (missingName != nullptr) {
                *missingName = name;
            }
            return GeometryError::MissingMaterial;
        }
        (*table)[static_cast<std::uint16_t>(i)] = material;
    }
    return GeometryError::None;
}

GeometryError GeometryReader::ReadVertices(render::Device* device, std::uint16_t* vertexCount,
                                           render::VertexBuffer** buffer) {
    *buffer = nullptr;
    if (!ReadU16(vertexCount)) {
        return GeometryError::EndOfFile;
    }
    // The product is taken in 32 bits because 65535 vertices of 72 bytes make 4718520 bytes; for
    // example, 100 vertices need 7200 bytes.
    const std::uint32_t length = std::uint32_t(*vertexCount) * IRenderNode::kEngineVertexStride;
    if (length == 0) {
        return GeometryError::None;
    }
    // Straight into the buffer's memory; a short read throws the buffer
    // away unused.
    render::VertexBuffer* created =
        device != nullptr ? device->CreateVertexBuffer(length, render::USAGE_WRITE_ONLY) : nullptr;
    void* data = nullptr;
    if (created == nullptr || !created->Lock(0, 0, &data)) {
        if (created != nullptr) {
            created->Release();
        }
        return GeometryError::VertexBuffer;
    }
    if (!Read(data, length)) {
        created->Release();
        return GeometryError::EndOfFile;
    }
    created->Unlock();
    *buffer = created;
    return GeometryError::None;
}

GeometryError GeometryReader::ReadSubset(std::uint16_t vertexCount, SubsetRecord* subset) {
    std::uint16_t fields[3] = {0, 0, 0};
    if (!Read(fields, sizeof fields)) {
        return GeometryError::EndOfFile;
    }
    subset->material = fields[0];
    subset->primitiveCount = fields[1];
    // The three fields are the material index, the triangle count and the index count; that many
    // 16-bit indices follow.
    subset->indices.resize(fields[2]);
    if (!Read(subset->indices.data(), std::uint32_t(fields[2]) * 2)) {
        return GeometryError::EndOfFile;
    }
    // The draw takes primitiveCount triangles from index 0.
    if (std::uint32_t(subset->primitiveCount) * 3 > subset->indices.size()) {
        // For example, 4 triangles need 12 indices, so a subset of 4 triangles with 10 indices is
        // refused.
        return GeometryError::TooFewIndices;
    }
    // With vertexCount 100 the valid indices are 0 to 99, and a single index of 100 refuses the
    // whole subset. On any refusal *subset keeps what was read.
    for (std::uint16_t index : subset->indices) {
        if (index >= vertexCount) {
            return GeometryError::IndexPastVertices;
        }
    }
    return GeometryError::None;
}

std::string LoadErrorMessage(const char* where, int site, const std::string& path,
                             const std::string& reason) {
    return std::string(where) + " (Line: " + std::to_string(site) + ")\n\nFile: '" + path +
           "'\nError: " + reason;
}

}  // namespace quor::graphic

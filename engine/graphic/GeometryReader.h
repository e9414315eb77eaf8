// Reading the parts that scene files and mesh files share: the header with
// its material table, bounding boxes and geometry blocks. Every read stops
// at the first short one, so nothing is built from bytes the file did not
// hold, and every subset is checked against its block before it is used.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Api.h"
#include "graph/Frustum.h"

namespace quor {
namespace io {
class Stream;
}
namespace render {
class Device;
class VertexBuffer;
}  // namespace render
}  // namespace quor

namespace quor::graphic {

class Material;
class MaterialControl;

// Material index of the file -> material of the material manager.
using MaterialTable = std::map<std::uint16_t, Material*>;

// Why a read failed. The loaders turn each into a message of their own.
enum class GeometryError {
    None,
    EndOfFile,
    WrongVersion,
    MissingMaterial,
    IndexPastVertices,
    TooFewIndices,
    VertexBuffer,
    IndexBuffer,
    TooDeep,
};

// One subset as read: its material index, triangles and indices.
struct QUOR_API SubsetRecord {
    std::uint16_t material = 0;
    std::uint16_t primitiveCount = 0;
    std::vector<std::uint16_t> indices;
};

class QUOR_API GeometryReader {
public:
    static constexpr std::uint32_t kFileVersion = 1;
    // Bytes of a material name field.
    static constexpr std::uint32_t kNameField = 32;

    // The stream must be open for reading in binary mode.
    explicit GeometryReader(io::Stream* stream) : stream(stream) {}

    // False when fewer than `size` bytes arrived; every later read then
    // fails too.
    bool Read(void* data, std::uint32_t size);
    bool ReadU8(std::uint8_t* value) { return Read(value, 1); }
    bool ReadU16(std::uint16_t* value) { return Read(value, 2); }
    bool ReadU32(std::uint32_t* value) { return Read(value, 4); }
    bool ReadBox(BoundingBox* box) { return Read(box, sizeof *box); }
    bool failed() const { return shortRead; }

    // Version, material count and the material names, each looked up with
    // the material manager. On MissingMaterial *missingName holds the name.
    GeometryError ReadHeader(MaterialControl* materials, MaterialTable* table,
                             std::string* missingName);

    // A block's vertex count and vertices, read into a new vertex buffer
    // (*buffer stays null for a block without vertices).
    GeometryError ReadVertices(render::Device* device, std::uint16_t* vertexCount,
                               render::VertexBuffer** buffer);

    // One subset, refused when its indices reach past the block's
    // `vertexCount` vertices or its triangles need more indices than it has.
    GeometryError ReadSubset(std::uint16_t vertexCount, SubsetRecord* subset);

private:
    io::Stream* stream;
    bool shortRead = false;
};

// "<where> (Line: <site>)\n\nFile: '<path>'\nError: <reason>", the form of
// every load error of the scene and mesh loaders.
QUOR_API std::string LoadErrorMessage(const char* where, int site, const std::string& path,
                                      const std::string& reason);

}  // namespace quor::graphic

/*
 * Turns scene and mesh descriptions into byte strings in little-endian order and writes them to
 * disk. EncodeScene lays down the header (version, material count, one 32-byte field per name),
 * then the quadtree depth-first with a sector flag and box before each node, then the node
 * records; EncodeMesh reuses the same header, box and block writers for a single leaf. Every
 * multi-byte value is built from PutU8, low byte first, so the bytes do not depend on the host's
 * byte order. Encoding completes before WriteBytes opens the file, so a description that Count or
 * PutTree refuses never truncates an existing file.
 */
#include "formats/GeometryFiles.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quor::formats {

namespace {

constexpr std::size_t kNameField = 32;
// The largest value the two-byte count fields can hold.
constexpr std::size_t kMaxCount = 0xFFFF;

void PutU8(std::string* out, std::uint8_t value) {
    out->push_back(static_cast<char>(value));
}

// Low byte first: 0x1234 is written as 0x34 then 0x12.
void PutU16(std::string* out, std::uint16_t value) {
    PutU8(out, static_cast<std::uint8_t>(value));
    PutU8(out, static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::string* out, std::uint32_t value) {
    PutU16(out, static_cast<std::uint16_t>(value));
    PutU16(out, static_cast<std::uint16_t>(value >> 16));
}

// memcpy takes the float's bit pattern without breaking aliasing rules; the file holds those 32
// bits as a word.
void PutFloat(std::string* out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

// 65535 passes and 65536 throws, with `what` naming the count in the message.
std::uint16_t Count(std::size_t count, const char* what) {
    if (count > kMaxCount) {
        throw std::invalid_argument(std::string("more than 65535 ") + what);
    }
    return static_cast<std::uint16_t>(count);
}

void PutHeader(std::string* out, std::uint32_t version, const std::vector<std::string>& names) {
    PutU32(out, version);
    PutU32(out, static_cast<std::uint32_t>(names.size()));
    for (const std::string& name : names) {
        // A 32-byte name fills the field with no NUL; shorter names are padded with NULs.
        if (name.size() > kNameField) {
            throw std::invalid_argument("material name '" + name + "' is over 32 bytes");
        }
        std::string field = name;
        field.resize(kNameField, '\0');
        out->append(field);
    }
}

void PutBox(std::string* out, const Box& box) {
    // Maximum corner first, matching the order of Box's fields.
    for (float value : {box.maxX, box.maxY, box.maxZ, box.minX, box.minY, box.minZ}) {
        PutFloat(out, value);
    }
}

// Each vertex is 18 floats (3 position, 3 normal, 4 color, 8 texcoord), 72 bytes; primitiveCount
// is written as stored, not recomputed from the indices.
void PutBlock(std::string* out, const GeometryBlock& block) {
    PutU16(out, Count(block.vertices.size(), "vertices in a block"));
    for (const Vertex& vertex : block.vertices) {
        for (float value : vertex.position) {
            PutFloat(out, value);
        }
        for (float value : vertex.normal) {
            PutFloat(out, value);
        }
        for (float value : vertex.color) {
            PutFloat(out, value);
        }
        for (const auto& pair : vertex.texcoord) {
            PutFloat(out, pair[0]);
            PutFloat(out, pair[1]);
        }
    }
    PutU16(out, Count(block.subsets.size(), "subsets in a block"));
    for (const Subset& subset : block.subsets) {
        PutU16(out, subset.material);
        PutU16(out, subset.primitiveCount);
        PutU16(out, Count(subset.indices.size(), "indices in a subset"));
        for (std::uint16_t index : subset.indices) {
            PutU16(out, index);
        }
    }
}

void PutTree(std::string* out, const TreeNode& node) {
    // Any child count other than zero or four throws; zero children makes a leaf, whose geometry
    // may be empty.
    if (node.isSector() && node.children.size() != 4) {
        throw std::invalid_argument("a sector has four children");
    }
    PutU8(out, node.isSector() ? 1 : 0);
    PutBox(out, node.box);
    if (node.isSector()) {
        for (const TreeNode& child : node.children) {
            PutTree(out, child);
        }
    } else {
        PutBlock(out, node.geometry);
    }
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // Checking flush makes a buffered write that fails show up here rather than being lost in the
    // stream's destructor.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush()) {
        throw std::runtime_error("cannot write '" + path + "'");
    }
}

}  // namespace

std::string EncodeScene(const SceneFile& scene) {
    std::string out;
    PutHeader(&out, scene.version, scene.materials);
    PutTree(&out, scene.world);
    // The node record count is 32 bits and goes through no Count check.
    PutU32(&out, static_cast<std::uint32_t>(scene.nodes.size()));
    for (const NodeRecord& node : scene.nodes) {
        PutU32(&out, static_cast<std::uint32_t>(node.kind));
        PutU32(&out, node.reserved);
    }
    return out;
}

std::string EncodeMesh(const MeshFile& mesh) {
    std::string out;
    PutHeader(&out, mesh.version, mesh.materials);
    // Unlike a scene, a mesh has no sector flag before its box and no node records after its
    // block.
    PutU8(&out, mesh.kind);
    PutBox(&out, mesh.box);
    PutBlock(&out, mesh.geometry);
    return out;
}

void WriteScene(const std::string& path, const SceneFile& scene) {
    WriteBytes(path, EncodeScene(scene));
}

void WriteMesh(const std::string& path, const MeshFile& mesh) {
    WriteBytes(path, EncodeMesh(mesh));
}

Subset TriangleList(std::uint16_t material, std::vector<std::uint16_t> indices) {
    Subset subset;
    subset.material = material;
    // Rounds down: 7 indices give 2 triangles, and the seventh index is stored but not drawn.
    subset.primitiveCount = Count(indices.size() / 3, "triangles in a subset");
    subset.indices = std::move(indices);
    return subset;
}

Box BoundsOf(const std::vector<Vertex>& vertices) {
    Box box;
    if (vertices.empty()) {
        return box;
    }
    // Seeding from the first vertex rather than from zero keeps a box of only negative coordinates
    // from reaching up to 0.
    box.maxX = box.minX = vertices[0].position[0];
    box.maxY = box.minY = vertices[0].position[1];
    box.maxZ = box.minZ = vertices[0].position[2];
    for (const Vertex& vertex : vertices) {
        box.maxX = std::max(box.maxX, vertex.position[0]);
        box.maxY = std::max(box.maxY, vertex.position[1]);
        box.maxZ = std::max(box.maxZ, vertex.position[2]);
        box.minX = std::min(box.minX, vertex.position[0]);
        box.minY = std::min(box.minY, vertex.position[1]);
        box.minZ = std::min(box.minZ, vertex.position[2]);
    }
    return box;
}

}  // namespace quor::formats

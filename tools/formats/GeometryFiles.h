// Writers of the engine's scene files and mesh files from descriptions held
// in memory: the material table, the quadtree of geometry blocks and the
// node records. The tests make their fixtures with it, the data-set
// generator its scenes.
//
// A description is written as it is: counts, material indices and indices
// are not checked against each other, so damaged files can be described
// too. Only what the format cannot hold is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quor::formats {

// The engine vertex, 72 bytes as in the files.
struct Vertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, -1};
    float color[4] = {1, 1, 1, 1};
    float texcoord[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
};
static_assert(sizeof(Vertex) == 72, "the engine vertex is 72 bytes");

// Maximum x, y, z, then minimum x, y, z.
struct Box {
    float maxX = 0, maxY = 0, maxZ = 0;
    float minX = 0, minY = 0, minZ = 0;
};

struct Subset {
    // Index into the file's material table; one past it is legal (the
    // subset then has no material).
    std::uint16_t material = 0;
    // Triangles drawn from index 0.
    std::uint16_t primitiveCount = 0;
    std::vector<std::uint16_t> indices;
};

struct GeometryBlock {
    std::vector<Vertex> vertices;
    std::vector<Subset> subsets;
};

// A quadtree node: a sector when it has children (exactly four, in slot
// order), otherwise a leaf holding `geometry`.
struct TreeNode {
    Box box;
    std::vector<TreeNode> children;
    GeometryBlock geometry;

    bool isSector() const { return !children.empty(); }
};

struct NodeRecord {
    // 6 is a sound node.
    std::int32_t kind = 0;
    std::uint32_t reserved = 0;
};

struct SceneFile {
    std::uint32_t version = 1;
    // At most 32 bytes each; a name of exactly 32 is written without a NUL.
    std::vector<std::string> materials;
    TreeNode world;
    std::vector<NodeRecord> nodes;
};

// A scene file's header and a single leaf, without node records.
struct MeshFile {
    std::uint32_t version = 1;
    std::vector<std::string> materials;
    // The node kind byte; the engine ignores it.
    std::uint8_t kind = 0;
    Box box;
    GeometryBlock geometry;
};

// The file's bytes. Throws std::invalid_argument for a description the
// format cannot hold: a name over 32 bytes, a sector without four children,
// more than 65535 vertices, subsets or indices in a block or subset.
std::string EncodeScene(const SceneFile& scene);
std::string EncodeMesh(const MeshFile& mesh);

// Encodes and writes; throws std::runtime_error when the file cannot be
// written.
void WriteScene(const std::string& path, const SceneFile& scene);
void WriteMesh(const std::string& path, const MeshFile& mesh);

// A triangle-list subset over `indices`, drawing all of them.
Subset TriangleList(std::uint16_t material, std::vector<std::uint16_t> indices);
// The box around the vertices' positions (all zero for none).
Box BoundsOf(const std::vector<Vertex>& vertices);

}  // namespace quor::formats

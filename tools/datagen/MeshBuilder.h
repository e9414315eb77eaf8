// Collects the vertices and triangles of one generated mesh and writes it as
// a mesh file of one material and one subset, the shape the demo's mesh
// loader reads (16-bit counts and indices).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/GeometryFiles.h"

namespace quor::datagen {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float s);
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
Vec3 Normalize(Vec3 a);

class MeshBuilder {
public:
    std::uint32_t AddVertex(Vec3 position, Vec3 normal, float u, float v);
    // Winds the triangle so that its front face (clockwise on screen, as the
    // engine culls) looks the way its vertices' normals point.
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // a, b, c, d in order around the quad.
    void AddQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    // A flat rectangle from `origin` along `du` and `dv`, split into nu × nv
    // quads so that a vertex shader can bend it, facing `normal`.
    void AddPatch(Vec3 origin, Vec3 du, Vec3 dv, Vec3 normal, int nu, int nv);
    // Translates every vertex so that the bounding box is centred on the
    // origin in the axes given.
    void Centre(bool x, bool y, bool z);

    std::size_t VertexCount() const { return vertices.size(); }
    std::size_t IndexCount() const { return indices.size(); }
    bool Fits() const;

    // The mesh file; throws std::length_error when the counts do not fit
    // 16 bits.
    formats::MeshFile ToMesh(const std::string& material) const;

    std::vector<formats::Vertex> vertices;
    std::vector<std::uint32_t> indices;
};

}  // namespace quor::datagen

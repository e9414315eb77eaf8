/*
 * Gathers one generated mesh's vertices and triangles, then packs them into a mesh file. AddVertex
 * normalizes each normal, stores one texture coordinate pair and returns the new vertex's position
 * in the list. AddTriangle, which AddQuad and AddPatch build on, winds each triangle so it faces
 * along its vertices' normals, so vertices must be added before the triangles that name them.
 * Centre moves positions in place. ToMesh rejects counts above 16 bits, then emits one material
 * and one subset.
 */
#include "MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quor::datagen {

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalize(Vec3 a) {
    const float length = std::sqrt(Dot(a, a));
    // A zero-length vector yields (0, 0, -1) instead of dividing by zero.
    return length > 0 ? a * (1.0f / length) : Vec3{0, 0, -1};
}

namespace {

Vec3 PositionOf(const formats::Vertex& v) {
    return {v.position[0], v.position[1], v.position[2]};
}
Vec3 NormalOf(const formats::Vertex& v) {
    return {v.normal[0], v.normal[1], v.normal[2]};
}

}  // namespace

std::uint32_t MeshBuilder::AddVertex(Vec3 position, Vec3 normal, float u, float v) {
    formats::Vertex vertex;
    vertex.position[0] = position.x;
    vertex.position[1] = position.y;
    vertex.position[2] = position.z;
    normal = Normalize(normal);
    vertex.normal[0] = normal.x;
    vertex.normal[1] = normal.y;
    vertex.normal[2] = normal.z;
    vertex.texcoord[0][0] = u;
    vertex.texcoord[0][1] = v;
    vertices.push_back(vertex);
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

void MeshBuilder::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vec3 pa = PositionOf(vertices[a]);
    const Vec3 face = Cross(PositionOf(vertices[b]) - pa, PositionOf(vertices[c]) - pa);
    // The normals are summed without normalizing, since only the sign of the dot product below
    // matters.
    const Vec3 wanted = NormalOf(vertices[a]) + NormalOf(vertices[b]) + NormalOf(vertices[c]);
    // With the engine's left-handed axes a clockwise triangle's cross
    // product points at the viewer.
    if (Dot(face, wanted) < 0) {
        // Example: if the cross product points to -z but the normals point to +z, the dot product
        // is negative and swapping b and c reverses the cross product; an exact zero keeps the
        // given order.
        std::swap(b, c);
    }
    indices.insert(indices.end(), {a, b, c});
}

void MeshBuilder::AddQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    AddTriangle(a, b, c);
    // Both triangles share the diagonal a–c, so the quad's four corners must be coplanar to stay
    // flat.
    AddTriangle(a, c, d);
}

void MeshBuilder::AddPatch(Vec3 origin, Vec3 du, Vec3 dv, Vec3 normal, int nu, int nv) {
    // Grid indices are offsets from this first vertex, so a patch can follow earlier geometry.
    const std::uint32_t first = static_cast<std::uint32_t>(vertices.size());
    for (int j = 0; j <= nv; ++j) {
        for (int i = 0; i <= nu; ++i) {
            // Example: nu = 4 gives u = 0, 0.25, 0.5, 0.75, 1; a 4 × 4 patch adds 25 vertices and
            // 96 indices.
            const float u = float(i) / float(nu);
            const float v = float(j) / float(nv);
            AddVertex(origin + du * u + dv * v, normal, u, v);
        }
    }
    // Row-major: each row holds nu + 1 vertices.
    const auto at = [&](int i, int j) { return first + std::uint32_t(j * (nu + 1) + i); };
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            AddQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
}

void MeshBuilder::Centre(bool x, bool y, bool z) {
    const formats::Box box = formats::BoundsOf(vertices);
    // The shift is the box midpoint; for example, x from 1 to 5 shifts by 3, leaving -2 to 2.
    const float shift[3] = {x ? (box.maxX + box.minX) / 2 : 0, y ? (box.maxY + box.minY) / 2 : 0,
                            z ? (box.maxZ + box.minZ) / 2 : 0};
    for (formats::Vertex& v : vertices) {
        for (int k = 0; k < 3; ++k) {
            v.position[k] -= shift[k];
        }
    }
}

bool MeshBuilder::Fits() const {
    // An empty mesh also fails, so ToMesh never writes one.
    return vertices.size() <= 65535 && indices.size() <= 65535 && !vertices.empty();
}

formats::MeshFile MeshBuilder::ToMesh(const std::string& material) const {
    if (!Fits()) {
        throw std::length_error(material + ": " + std::to_string(vertices.size()) +
                                " vertices and " + std::to_string(indices.size()) +
                                " indices do not fit a 16-bit mesh");
    }
    formats::MeshFile mesh;
    mesh.materials = {material};
    mesh.geometry.vertices = vertices;
    mesh.box = formats::BoundsOf(vertices);
    // Each 32-bit index is converted to 16 bits element by element.
    std::vector<std::uint16_t> narrow(indices.begin(), indices.end());
    mesh.geometry.subsets = {formats::TriangleList(0, std::move(narrow))};
    return mesh;
}

}  // namespace quor::datagen

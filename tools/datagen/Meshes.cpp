// The demo's mesh files, built procedurally: sizes follow the places and
// scales the demo's scenes give them (a 20-unit tunnel segment, unit boxes two
// apart, jump boxes that stack 3.26352 apart, houses that rise out of a flat
// valley, a sky seen from inside).
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>

#include "DataSet.h"
#include "Extrusion.h"
#include "Glyphs.h"
#include "MeshBuilder.h"

namespace quor::datagen {

namespace {

constexpr float kPi = 3.14159265f;

// A box centred on the origin, each face split for bending shaders.
MeshBuilder Box(float hx, float hy, float hz, int split) {
    MeshBuilder mesh;
    const Vec3 ex{2 * hx, 0, 0}, ey{0, 2 * hy, 0}, ez{0, 0, 2 * hz};
    mesh.AddPatch({-hx, -hy, -hz}, ex, ey, {0, 0, -1}, split, split);
    mesh.AddPatch({-hx, -hy, hz}, ex, ey, {0, 0, 1}, split, split);
    mesh.AddPatch({-hx, -hy, -hz}, ez, ey, {-1, 0, 0}, split, split);
    mesh.AddPatch({hx, -hy, -hz}, ez, ey, {1, 0, 0}, split, split);
    mesh.AddPatch({-hx, -hy, -hz}, ex, ez, {0, -1, 0}, split, split);
    mesh.AddPatch({-hx, hy, -hz}, ex, ez, {0, 1, 0}, split, split);
    return mesh;
}

// A sphere of `radius`; `inside` turns the faces and normals inwards.
MeshBuilder Sphere(float radius, int segments, int rings, bool inside) {
    MeshBuilder mesh;
    for (int r = 0; r <= rings; ++r) {
        const float theta = kPi * float(r) / float(rings);
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * kPi * float(s) / float(segments);
            const Vec3 out{std::sin(theta) * std::cos(phi), std::cos(theta),
                           std::sin(theta) * std::sin(phi)};
            mesh.AddVertex(out * radius, inside ? out * -1.0f : out, float(s) / float(segments),
                           float(r) / float(rings));
        }
    }
    const auto at = [&](int r, int s) { return std::uint32_t(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            if (r > 0) {
                mesh.AddTriangle(at(r, s), at(r, s + 1), at(r + 1, s));
            }
            if (r + 1 < rings) {
                mesh.AddTriangle(at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
            }
        }
    }
    return mesh;
}

// Text extruded from the font's outlines, `width` units wide; the size of
// the drawing is the largest whose mesh keeps 16-bit counts.
bool TextSlab(const std::string& text, float width, float depth, MeshBuilder* out,
              std::string* error) {
    const std::string font = FindBoldFont(error);
    if (font.empty()) {
        return false;
    }
    for (int pixels = 56; pixels >= 16; pixels -= 4) {
        Coverage coverage;
        if (!DrawText(font, text, pixels, 2, &coverage, error)) {
            return false;
        }
        Field field;
        field.width = coverage.width;
        field.height = coverage.height;
        for (std::uint8_t c : coverage.pixels) {
            field.values.push_back(float(c) / 255.0f);
        }
        MeshBuilder mesh;
        ExtrudeField(field, 0.5f, width / float(coverage.width), depth, &mesh);
        if (mesh.Fits()) {
            mesh.Centre(true, true, true);
            *out = std::move(mesh);
            return true;
        }
    }
    *error = "\"" + text + "\" does not fit a 16-bit mesh";
    return false;
}

// A shape given by a function of the plane, positive inside, sampled over
// [-extentX, extentX] × [-extentY, extentY] as finely as 16-bit counts allow
// (at most `columns` across) and extruded.
MeshBuilder ShapeSlab(const std::function<float(float, float)>& inside, float extentX,
                      float extentY, int columns, float depth) {
    MeshBuilder mesh;
    for (; columns >= 16; columns -= 4) {
        const float cell = 2 * extentX / float(columns);
        Field field;
        field.width = columns + 1;
        field.height = int(std::lround(2 * extentY / cell)) + 1;
        for (int j = 0; j < field.height; ++j) {
            for (int i = 0; i < field.width; ++i) {
                field.values.push_back(
                    inside(-extentX + float(i) * cell, extentY - float(j) * cell));
            }
        }
        mesh = MeshBuilder();
        ExtrudeField(field, 0, cell, depth, &mesh);
        if (mesh.Fits()) {
            break;
        }
    }
    return mesh;
}

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    float t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Six arms with two pairs of branches each, radius 5.
MeshBuilder Snowflake() {
    const auto inside = [](float x, float y) {
        float d = std::hypot(x, y) - 1.1f;
        for (int arm = 0; arm < 6; ++arm) {
            const float a = kPi / 2 + float(arm) * kPi / 3;
            const float ux = std::cos(a), uy = std::sin(a);
            d = std::fmin(d, SegmentDistance(x, y, 0, 0, 5 * ux, 5 * uy) - 0.32f);
            for (const auto& [at, length] : {std::pair{2.2f, 1.5f}, std::pair{3.5f, 1.0f}}) {
                for (float side : {-1.0f, 1.0f}) {
                    const float b = a + side * kPi / 3;
                    d = std::fmin(
                        d, SegmentDistance(x, y, at * ux, at * uy, at * ux + length * std::cos(b),
                                           at * uy + length * std::sin(b)) -
                               0.25f);
                }
            }
        }
        return -d;
    };
    return ShapeSlab(inside, 5.4f, 5.4f, 150, 0.8f);
}

// A leaf 8 units long with its stalk, pointing up, thin.
MeshBuilder Leaf() {
    const auto inside = [](float x, float y) {
        // Blade from y = -2.5 to 4.5, widest below the middle.
        const float t = (y + 2.5f) / 7.0f;
        float d = -1e9f;
        if (t > 0 && t < 1) {
            const float half = 2.0f * std::pow(std::sin(kPi * t), 0.9f) * (1.1f - 0.4f * t);
            d = half - std::fabs(x + 0.3f * std::sin(2 * t));
        }
        d = std::fmax(d, 0.12f - SegmentDistance(x, y, 0, -3.5f, 0, -2.4f));
        return d;
    };
    MeshBuilder mesh = ShapeSlab(inside, 2.6f, 4.6f, 70, 0.15f);
    return mesh;
}

// A curved tube that thins to a stalk at both ends, about 9 units long.
MeshBuilder Banana() {
    MeshBuilder mesh;
    const int rings = 64, sides = 24;
    const float bend = 1.1f, radius = 5.0f;
    for (int r = 0; r <= rings; ++r) {
        const float s = float(r) / float(rings);
        const float a = (s - 0.5f) * bend * 2;
        const Vec3 centre{radius * std::sin(a), -radius * std::cos(a), 0};
        const Vec3 inward = Normalize(centre * -1.0f);
        const Vec3 across{0, 0, 1};
        float thickness = 1.0f * std::pow(std::sin(kPi * s), 0.6f);
        thickness = std::fmax(thickness, 0.18f);
        for (int k = 0; k <= sides; ++k) {
            const float phi = 2 * kPi * float(k) / float(sides);
            // Five faint ridges, as the fruit has.
            const float rr = thickness * (1 + 0.06f * std::cos(5 * phi));
            const Vec3 dir = inward * std::cos(phi) + across * std::sin(phi);
            mesh.AddVertex(centre + dir * rr, dir, float(k) / float(sides), s);
        }
    }
    const auto at = [&](int r, int k) { return std::uint32_t(r * (sides + 1) + k); };
    for (int r = 0; r < rings; ++r) {
        for (int k = 0; k < sides; ++k) {
            mesh.AddQuad(at(r, k), at(r, k + 1), at(r + 1, k + 1), at(r + 1, k));
        }
    }
    for (int end : {0, rings}) {
        const float a = (float(end) / float(rings) - 0.5f) * bend * 2;
        const Vec3 tangent{std::cos(a) * (end == 0 ? -1.0f : 1.0f),
                           std::sin(a) * (end == 0 ? -1.0f : 1.0f), 0};
        const Vec3 centre{radius * std::sin(a), -radius * std::cos(a), 0};
        const std::uint32_t tip = mesh.AddVertex(centre + tangent * 0.15f, tangent, 0.5f, 0.5f);
        const std::uint32_t first = std::uint32_t(mesh.VertexCount());
        for (int k = 0; k < sides; ++k) {
            const formats::Vertex v = mesh.vertices[at(end, k)];
            mesh.AddVertex({v.position[0], v.position[1], v.position[2]}, tangent, v.texcoord[0][0],
                           v.texcoord[0][1]);
        }
        for (int k = 0; k < sides; ++k) {
            mesh.AddTriangle(tip, first + std::uint32_t(k), first + std::uint32_t((k + 1) % sides));
        }
    }
    mesh.Centre(true, true, true);
    return mesh;
}

// One tunnel segment: a pipe of radius 9 along +z from 0 to 20 (the step of
// the tunnel's chain), seen from inside, with two ribs so that its motion
// shows.
MeshBuilder TunnelPipe() {
    MeshBuilder mesh;
    const int sides = 32, steps = 40;
    for (int j = 0; j <= steps; ++j) {
        const float z = 20.0f * float(j) / float(steps);
        const float rib = std::pow(0.5f + 0.5f * std::cos(2 * kPi * z / 10.0f), 6.0f);
        const float radius = 9.0f - 0.8f * rib;
        for (int k = 0; k <= sides; ++k) {
            const float a = 2 * kPi * float(k) / float(sides);
            const Vec3 out{std::cos(a), std::sin(a), 0};
            mesh.AddVertex(out * radius + Vec3{0, 0, z}, out * -1.0f,
                           4.0f * float(k) / float(sides), float(j) / float(steps));
        }
    }
    const auto at = [&](int j, int k) { return std::uint32_t(j * (sides + 1) + k); };
    for (int j = 0; j < steps; ++j) {
        for (int k = 0; k < sides; ++k) {
            mesh.AddQuad(at(j, k), at(j, k + 1), at(j + 1, k + 1), at(j + 1, k));
        }
    }
    return mesh;
}

float Smooth(float edge0, float edge1, float x) {
    const float t = std::fmax(0.0f, std::fmin(1.0f, (x - edge0) / (edge1 - edge0)));
    return t * t * (3 - 2 * t);
}

// Drawn at scale 5: a flat valley floor at height 0 where the houses rise
// and the camera stands (|x| < 3.6, z < 5.1), rolling hills behind it that
// the skyline rises from (z = 7) and on both sides.
float HillHeight(float x, float z) {
    const float rim = std::fmax(Smooth(5.1f, 6.2f, z), Smooth(3.8f, 9.0f, std::fabs(x)));
    return rim * (2.8f + 0.7f * std::sin(x * 0.9f) * std::cos(z * 0.7f));
}

MeshBuilder Hill() {
    MeshBuilder mesh;
    const int n = 64;
    const float extent = 14.0f;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            const float x = -extent + 2 * extent * float(i) / float(n);
            const float z = -extent + 2 * extent * float(j) / float(n);
            const float e = 0.05f;
            const Vec3 normal{HillHeight(x - e, z) - HillHeight(x + e, z), 2 * e,
                              HillHeight(x, z - e) - HillHeight(x, z + e)};
            mesh.AddVertex({x, HillHeight(x, z), z}, normal, float(i) / 8.0f, float(j) / 8.0f);
        }
    }
    const auto at = [&](int i, int j) { return std::uint32_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            mesh.AddQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    return mesh;
}

// A city skyline in the plane z = 0 facing -z, x from -4 to 4 and y from 0
// up to about 2.6: drawn at scale (11.5, 23) as the valley's backdrop, its
// foot hidden by the hills.
MeshBuilder Skyline() {
    MeshBuilder mesh;
    std::uint32_t seed = 2006;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    mesh.AddPatch({-4, 0, 0}, {8, 0, 0}, {0, 0.35f, 0}, {0, 0, -1}, 16, 1);
    float x = -4;
    while (x < 4) {
        const float width = std::fmin(0.18f + 0.35f * next(), 4 - x);
        const float height = 0.8f + 1.4f * next() * next();
        mesh.AddPatch({x, 0.3f, 0}, {width, 0, 0}, {0, height - 0.3f, 0}, {0, 0, -1}, 1, 4);
        // Some towers carry a narrower top.
        if (next() > 0.6f) {
            mesh.AddPatch({x + width * 0.3f, height, 0}, {width * 0.4f, 0, 0},
                          {0, 0.15f + 0.3f * next(), 0}, {0, 0, -1}, 1, 1);
        }
        x += width;
    }
    return mesh;
}

// A house 4 wide, 4 deep and 7 high with a gable roof, standing on y = 0.
MeshBuilder House() {
    MeshBuilder mesh;
    const float w = 2, d = 2, wall = 5, ridge = 7;
    mesh.AddPatch({-w, 0, -d}, {2 * w, 0, 0}, {0, wall, 0}, {0, 0, -1}, 6, 6);
    mesh.AddPatch({-w, 0, d}, {2 * w, 0, 0}, {0, wall, 0}, {0, 0, 1}, 6, 6);
    mesh.AddPatch({-w, 0, -d}, {0, 0, 2 * d}, {0, wall, 0}, {-1, 0, 0}, 6, 6);
    mesh.AddPatch({w, 0, -d}, {0, 0, 2 * d}, {0, wall, 0}, {1, 0, 0}, 6, 6);
    // Roof slopes run along x with overhang, ridge along x.
    const float o = 0.3f;
    const Vec3 front = Normalize({0, d + o, -(ridge - wall)});
    const Vec3 back = Normalize({0, d + o, ridge - wall});
    mesh.AddPatch({-w - o, wall - o * 0.5f, -d - o}, {2 * (w + o), 0, 0},
                  {0, ridge - wall + o * 0.5f, d + o}, front, 6, 4);
    mesh.AddPatch({-w - o, wall - o * 0.5f, d + o}, {2 * (w + o), 0, 0},
                  {0, ridge - wall + o * 0.5f, -(d + o)}, back, 6, 4);
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 n{side, 0, 0};
        const std::uint32_t a = mesh.AddVertex({side * w, wall, -d}, n, 0, 1);
        const std::uint32_t b = mesh.AddVertex({side * w, wall, d}, n, 1, 1);
        const std::uint32_t c = mesh.AddVertex({side * w, ridge, 0}, n, 0.5f, 0);
        mesh.AddTriangle(a, b, c);
    }
    return mesh;
}

}  // namespace

bool GenerateMeshes(const std::string& root, std::string* error) {
    try {
        std::filesystem::create_directories(root + "/models");
        const auto write = [&](const char* file, const MeshBuilder& mesh, const char* material) {
            formats::WriteMesh(root + "/models/" + file, mesh.ToMesh(material));
        };
        // The opening's text: 2006 and the two names, about 10 units wide
        // (the camera starts 15 units away).
        for (const auto& [file, text, width, material] :
             {std::tuple{"2006.lvl", "2006", 9.0f, "mat2006"},
              std::tuple{"quor.lvl", "quor", 9.0f, "matQuor"},
              std::tuple{"valdrun.lvl", "valdrun", 11.0f, "matValdrun"}}) {
            MeshBuilder mesh;
            if (!TextSlab(text, width, 1.2f, &mesh, error)) {
                *error = std::string(file) + ": " + *error;
                return false;
            }
            write(file, mesh, material);
        }
        write("snowflake.lvl", Snowflake(), "matSnowflake");
        write("banana.lvl", Banana(), "matBanana");
        write("Box.lvl", Box(0.5f, 0.5f, 0.5f, 4), "matCityBox");
        // Stacked cubes rest 3.26352 apart and their module stands half of
        // that above the floor.
        write("jumpbox.lvl", Box(1.63176f, 1.63176f, 1.63176f, 4), "matJumpBox");
        write("tunnel.lvl", TunnelPipe(), "matTunnel");
        write("kula.lvl", Sphere(0.6f, 24, 16, false), "matKula");
        write("envsphere.lvl", Sphere(3.0f, 40, 24, false), "matMirrorBall");
        // Drawn at scale 20: a 200-unit sky around the beat floor.
        write("outsky.lvl", Sphere(10.0f, 48, 24, true), "matOutSky");
        write("Loef.lvl", Leaf(), "matLoef");
        write("hill.lvl", Hill(), "matHill");
        write("Skyline.lvl", Skyline(), "matSkyline");
        write("House.lvl", House(), "matHouse");
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
    return true;
}

}  // namespace quor::datagen

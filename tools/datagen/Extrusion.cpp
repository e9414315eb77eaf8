#include "Extrusion.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace quor::datagen {

float Field::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return -1e9f;
    }
    return values[std::size_t(y) * std::size_t(width) + std::size_t(x)];
}

namespace {

struct Point {
    // Corner (i, j), or the crossing on the edge leaving corner (i, j) to the
    // right (horizontal) or downwards.
    enum Kind { Corner, Right, Down } kind;
    int i, j;
    float x, y;

    std::int64_t key() const { return (std::int64_t(j) * 100000 + i) * 3 + kind; }
};

}  // namespace

void ExtrudeField(const Field& field, float iso, float cell, float depth, MeshBuilder* mesh) {
    const float half = depth / 2;
    const float cx = float(field.width - 1) / 2;
    const float cy = float(field.height - 1) / 2;
    const float spanX = float(field.width) * cell;
    const float spanY = float(field.height) * cell;
    std::map<std::int64_t, std::uint32_t> front;
    std::map<std::int64_t, std::uint32_t> back;

    const auto vertexOf = [&](const Point& p, bool isFront) {
        auto& table = isFront ? front : back;
        const auto found = table.find(p.key());
        if (found != table.end()) {
            return found->second;
        }
        const Vec3 position{(p.x - cx) * cell, (cy - p.y) * cell, isFront ? -half : half};
        const std::uint32_t index =
            mesh->AddVertex(position, {0, 0, isFront ? -1.0f : 1.0f}, 0.5f + position.x / spanX,
                            0.5f - position.y / spanY);
        table.emplace(p.key(), index);
        return index;
    };

    // Over the whole grid plus a border, so that shapes touching the edge
    // still close.
    for (int j = -1; j < field.height; ++j) {
        for (int i = -1; i < field.width; ++i) {
            const int ci[4] = {i, i + 1, i + 1, i};
            const int cj[4] = {j, j, j + 1, j + 1};
            float value[4];
            bool inside[4];
            for (int k = 0; k < 4; ++k) {
                value[k] = field.at(ci[k], cj[k]);
                inside[k] = value[k] >= iso;
            }
            std::vector<Point> polygon;
            for (int k = 0; k < 4; ++k) {
                const int n = (k + 1) % 4;
                if (inside[k]) {
                    polygon.push_back({Point::Corner, ci[k], cj[k], float(ci[k]), float(cj[k])});
                }
                if (inside[k] != inside[n]) {
                    const float t = (iso - value[k]) / (value[n] - value[k]);
                    const float x = float(ci[k]) + t * float(ci[n] - ci[k]);
                    const float y = float(cj[k]) + t * float(cj[n] - cj[k]);
                    // Name the edge by its top or left corner so that both
                    // cells sharing it find the same vertex.
                    const bool horizontal = cj[k] == cj[n];
                    const int ei = std::min(ci[k], ci[n]);
                    const int ej = std::min(cj[k], cj[n]);
                    polygon.push_back({horizontal ? Point::Right : Point::Down, ei, ej, x, y});
                }
            }
            if (polygon.size() < 3) {
                continue;
            }
            // Every piece is convex (a cell less cut-off corners): a fan
            // covers it.
            for (bool isFront : {true, false}) {
                const std::uint32_t first = vertexOf(polygon[0], isFront);
                for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
                    mesh->AddTriangle(first, vertexOf(polygon[k], isFront),
                                      vertexOf(polygon[k + 1], isFront));
                }
            }
            float mx = 0, my = 0;
            for (const Point& p : polygon) {
                mx += p.x / float(polygon.size());
                my += p.y / float(polygon.size());
            }
            // Two crossings in a row are a piece of the contour: a wall.
            for (std::size_t k = 0; k < polygon.size(); ++k) {
                const Point& a = polygon[k];
                const Point& b = polygon[(k + 1) % polygon.size()];
                if (a.kind == Point::Corner || b.kind == Point::Corner) {
                    continue;
                }
                // Perpendicular to the segment in world axes (field y grows
                // downwards), turned away from the piece's inside.
                Vec3 normal{b.y - a.y, b.x - a.x, 0};
                const Vec3 towardsInside{mx - a.x, -(my - a.y), 0};
                if (Dot(normal, towardsInside) > 0) {
                    normal = normal * -1.0f;
                }
                const Vec3 pa{(a.x - cx) * cell, (cy - a.y) * cell, 0};
                const Vec3 pb{(b.x - cx) * cell, (cy - b.y) * cell, 0};
                const float u0 = 0.5f + pa.x / spanX;
                const float u1 = 0.5f + pb.x / spanX;
                const std::uint32_t v0 = mesh->AddVertex({pa.x, pa.y, -half}, normal, u0, 0);
                const std::uint32_t v1 = mesh->AddVertex({pb.x, pb.y, -half}, normal, u1, 0);
                const std::uint32_t v2 = mesh->AddVertex({pb.x, pb.y, half}, normal, u1, 1);
                const std::uint32_t v3 = mesh->AddVertex({pa.x, pa.y, half}, normal, u0, 1);
                mesh->AddQuad(v0, v1, v2, v3);
            }
        }
    }
}

}  // namespace quor::datagen

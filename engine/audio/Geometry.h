// Polygons that occlude sound. A polygon crossed by the straight line from
// the listener to a 3D channel lowers the channel's direct level by its
// direct occlusion and its echo by its reverb occlusion; several crossed
// polygons multiply. Vertices are given in the geometry's own space and
// placed by its scale, then rotation, then position. Owned by the system.
#pragma once

#include <vector>

#include "Api.h"
#include "audio/AudioTypes.h"
#include "math/Vector.h"

namespace quor::audio {

class AudioSystem;

class QUOR_API Geometry {
public:
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    // A flat, convex polygon of at least 3 vertices. Occlusion factors are
    // clamped to 0 (none) .. 1 (full). A single-sided polygon occludes only
    // when the listener is on its front, the side from which its vertices
    // run clockwise (the engine's front-face rule). InvalidParam for fewer
    // than 3 vertices, non-finite values, or when the geometry's polygon or
    // vertex budget is spent. *index, when given, receives the polygon's
    // index.
    AudioResult addPolygon(float directOcclusion, float reverbOcclusion, bool doubleSided,
                           int vertexCount, const math::Vector3* vertices, int* index = nullptr);
    int getPolygonCount() const;

    AudioResult setActive(bool active);
    bool getActive() const;
    AudioResult setPosition(const math::Vector3& position);
    // Local +z goes to `forward`, local +y to `up`; both are normalised and
    // up is made square to forward. Zero or parallel vectors are refused.
    AudioResult setRotation(const math::Vector3& forward, const math::Vector3& up);
    AudioResult setScale(const math::Vector3& scale);
    math::Vector3 getPosition() const;
    void getRotation(math::Vector3* forward, math::Vector3* up) const;
    math::Vector3 getScale() const;

    // Detaches and frees the geometry; the pointer is invalid afterwards.
    void release();

    // Mixer side, with the system's lock held: multiplies *direct and
    // *reverb by (1 - factor) for every polygon the segment crosses.
    void occlude(const math::Vector3& listener, const math::Vector3& source, float* direct,
                 float* reverb) const;

private:
    friend class AudioSystem;
    Geometry(AudioSystem* system, int maxPolygons, int maxVertices)
        : system(system), maxPolygons(maxPolygons), maxVertices(maxVertices) {}

    struct Polygon {
        float direct;
        float reverb;
        bool doubleSided;
        int first;
        int count;
        // World-space plane, refreshed with the vertices.
        math::Vector3 normal;
        float offset;
    };

    // Recomputes the world vertices and planes from the transform.
    void place();

    AudioSystem* system;
    int maxPolygons;
    int maxVertices;
    bool active = true;
    math::Vector3 position;
    math::Vector3 forward{0.0f, 0.0f, 1.0f};
    math::Vector3 up{0.0f, 1.0f, 0.0f};
    math::Vector3 scale{1.0f, 1.0f, 1.0f};
    std::vector<Polygon> polygons;
    std::vector<math::Vector3> local;
    std::vector<math::Vector3> world;
};

}  // namespace quor::audio

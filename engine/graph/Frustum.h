// The six planes of a view frustum, taken from a view-projection matrix, and
// a conservative box test against them.
#pragma once

#include "Api.h"
#include "math/Matrix.h"
#include "math/Plane.h"

namespace quor {

// Six floats: maximum x, y, z, then minimum x, y, z. The box test only needs
// two opposite corners, in either order.
struct BoundingBox {
    float maxX = 0, maxY = 0, maxZ = 0;
    float minX = 0, minY = 0, minZ = 0;
};
using BOUNDINGBOX = BoundingBox;

class QUOR_API Frustum {
public:
    enum PlaneIndex { Left = 0, Right, Top, Bottom, Near, Far, kPlaneCount };

    // Normalised planes whose normals point inwards; near is depth 0.
    void ExtractPlanes(const math::Matrix* viewProjection);

    // False only when all eight corners lie strictly outside one plane; a
    // box beyond a corner of the frustum still passes. A corner on a plane
    // counts as inside.
    bool BoxTest(const BoundingBox* box) const;

    const math::Plane& getPlane(int index) const { return planes[index]; }

private:
    math::Plane planes[kPlaneCount];
};

}  // namespace quor

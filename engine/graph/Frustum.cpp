/*
 * Derives the six clip planes from the columns of a row-vector view-projection matrix, and tests
 * boxes against them by counting the corners behind each plane.
 */
#include "graph/Frustum.h"

namespace quor {

void Frustum::ExtractPlanes(const math::Matrix* m) {
    const math::Matrix& v = *m;
    planes[Left] = {v._14 + v._11, v._24 + v._21, v._34 + v._31, v._44 + v._41};
    planes[Right] = {v._14 - v._11, v._24 - v._21, v._34 - v._31, v._44 - v._41};
    planes[Top] = {v._14 - v._12, v._24 - v._22, v._34 - v._32, v._44 - v._42};
    planes[Bottom] = {v._14 + v._12, v._24 + v._22, v._34 + v._32, v._44 + v._42};
    // Depth starts at 0, so the near plane is the third column alone rather than the fourth plus
    // the third.
    planes[Near] = {v._13, v._23, v._33, v._43};
    planes[Far] = {v._14 - v._13, v._24 - v._23, v._34 - v._33, v._44 - v._43};
    for (math::Plane& plane : planes) {
        // Normalised so that the corner test below yields a signed distance.
        plane = math::PlaneNormalize(plane);
    }
}

bool Frustum::BoxTest(const BoundingBox* box) const {
    const float xs[2] = {box->maxX, box->minX};
    const float ys[2] = {box->maxY, box->minY};
    const float zs[2] = {box->maxZ, box->minZ};
    for (const math::Plane& plane : planes) {
        int outside = 0;
        for (int corner = 0; corner < 8; ++corner) {
            // Bits 0, 1 and 2 of corner choose x, y and z: corner 5 (binary 101) is (minX, maxY,
            // minZ).
            const math::Vector3 point(xs[corner & 1], ys[(corner >> 1) & 1], zs[(corner >> 2) & 1]);
            if (math::PlaneDotCoord(plane, point) < 0.0f) {
                ++outside;
            }
        }
        if (outside == 8) {
            return false;
        }
    }
    return true;
}

}  // namespace quor

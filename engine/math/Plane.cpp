// Plane construction and point tests.
#include "math/Plane.h"

#include <cmath>

namespace quor::math {

Plane PlaneNormalize(const Plane& p) {
    const float length = Length(Vector3(p.a, p.b, p.c));
    // The test is negated so that a NaN length also falls to the zero plane. Example: (0, 0, 2, 4)
    // becomes (0, 0, 1, 2).
    if (!(length > 0)) {
        return Plane();
    }
    return Plane(p.a / length, p.b / length, p.c / length, p.d / length);
}

float PlaneDotCoord(const Plane& p, const Vector3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

float PlaneDotNormal(const Plane& p, const Vector3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z;
}

Plane PlaneFromPointNormal(const Vector3& point, const Vector3& normal) {
    // d is chosen so that PlaneDotCoord(result, point) is 0.
    return Plane(normal.x, normal.y, normal.z, -Dot(point, normal));
}

Plane PlaneFromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3) {
    // Collinear or coincident points give a zero cross product, which Normalize keeps at zero. The
    // result then has a zero normal and a d of zero.
    return PlaneFromPointNormal(p1, Normalize(Cross(p2 - p1, p3 - p1)));
}

}  // namespace quor::math

// Planes in the form a*x + b*y + c*z + d = 0, used for culling and picking.
#pragma once

#include "Api.h"
#include "math/Vector.h"

namespace quor::math {

struct QUOR_API Plane {
    float a = 0, b = 0, c = 0, d = 0;

    constexpr Plane() = default;
    constexpr Plane(float a, float b, float c, float d) : a(a), b(b), c(c), d(d) {}

    constexpr bool operator==(const Plane& p) const {
        return a == p.a && b == p.b && c == p.c && d == p.d;
    }
    constexpr bool operator!=(const Plane& p) const { return !(*this == p); }
};

// Scales all four terms so (a, b, c) is unit length; a zero normal yields the zero plane.
QUOR_API Plane PlaneNormalize(const Plane& p);
// Signed distance of a point when the plane is normalised.
QUOR_API float PlaneDotCoord(const Plane& p, const Vector3& v);
QUOR_API float PlaneDotNormal(const Plane& p, const Vector3& v);
// The normal is used as given, not normalised.
QUOR_API Plane PlaneFromPointNormal(const Vector3& point, const Vector3& normal);
// Unit normal along cross(p2 - p1, p3 - p1).
QUOR_API Plane PlaneFromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3);

}  // namespace quor::math

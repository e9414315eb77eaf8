// Rotation quaternions (x, y, z vector part, w scalar part), matching the
// rotation conventions of Matrix.h.
#pragma once

#include "Api.h"
#include "math/Matrix.h"
#include "math/Vector.h"

namespace quor::math {

struct QUOR_API Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;  // identity rotation
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    constexpr bool operator==(const Quaternion& q) const {
        return x == q.x && y == q.y && z == q.z && w == q.w;
    }
    constexpr bool operator!=(const Quaternion& q) const { return !(*this == q); }
};

// RotationQuaternion(QuaternionRotationAxis(axis, angle)) == RotationAxis(axis, angle).
QUOR_API Quaternion QuaternionRotationAxis(const Vector3& axis, float angle);
// Reads the upper 3x3 of a pure rotation matrix; the sign of the result is arbitrary.
QUOR_API Quaternion QuaternionRotationMatrix(const Matrix& m);
// q1 then q2, like matrices: RotationQuaternion(Multiply(q1, q2)) ==
// RotationQuaternion(q1) * RotationQuaternion(q2).
QUOR_API Quaternion Multiply(const Quaternion& q1, const Quaternion& q2);
QUOR_API float Dot(const Quaternion& a, const Quaternion& b);
QUOR_API float Length(const Quaternion& q);
// A zero quaternion stays zero rather than turning into NaN.
QUOR_API Quaternion Normalize(const Quaternion& q);
QUOR_API Quaternion Conjugate(const Quaternion& q);
// Along the shorter arc; may return -b at t = 1, which is the same rotation.
QUOR_API Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

}  // namespace quor::math

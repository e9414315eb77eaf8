// Quaternion construction, composition and interpolation.
#include "math/Quaternion.h"

#include <cmath>

namespace quor::math {

Quaternion QuaternionRotationAxis(const Vector3& axis, float angle) {
    const Vector3 v = Normalize(axis) * std::sin(angle / 2);
    return Quaternion(v.x, v.y, v.z, std::cos(angle / 2));
}

Quaternion QuaternionRotationMatrix(const Matrix& m) {
    const float(*a)[4] = m.m;
    const float trace = a[0][0] + a[1][1] + a[2][2];
    // Solve for the largest component first so the divisor stays well away from 0.
    if (trace > 0) {
        const float s = 2 * std::sqrt(trace + 1);  // 4w
        return Quaternion((a[1][2] - a[2][1]) / s, (a[2][0] - a[0][2]) / s, (a[0][1] - a[1][0]) / s,
                          s / 4);
    }
    if (a[0][0] >= a[1][1] && a[0][0] >= a[2][2]) {
        const float s = 2 * std::sqrt(1 + a[0][0] - a[1][1] - a[2][2]);  // 4x
        return Quaternion(s / 4, (a[0][1] + a[1][0]) / s, (a[0][2] + a[2][0]) / s,
                          (a[1][2] - a[2][1]) / s);
    }
    if (a[1][1] >= a[2][2]) {
        const float s = 2 * std::sqrt(1 + a[1][1] - a[0][0] - a[2][2]);  // 4y
        return Quaternion((a[0][1] + a[1][0]) / s, s / 4, (a[1][2] + a[2][1]) / s,
                          (a[2][0] - a[0][2]) / s);
    }
    const float s = 2 * std::sqrt(1 + a[2][2] - a[0][0] - a[1][1]);  // 4z
    return Quaternion((a[0][2] + a[2][0]) / s, (a[1][2] + a[2][1]) / s, s / 4,
                      (a[0][1] - a[1][0]) / s);
}

Quaternion Multiply(const Quaternion& q1, const Quaternion& q2) {
    // The Hamilton product q2 * q1: with row-vector matrices "q1 then q2"
    // composes in this order.
    const Quaternion& p = q2;
    const Quaternion& q = q1;
    return Quaternion(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                      p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                      p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
                      p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
}

float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float Length(const Quaternion& q) {
    return std::sqrt(Dot(q, q));
}

Quaternion Normalize(const Quaternion& q) {
    const float length = Length(q);
    if (!(length > 0)) {
        return Quaternion(0, 0, 0, 0);
    }
    return Quaternion(q.x / length, q.y / length, q.z / length, q.w / length);
}

Quaternion Conjugate(const Quaternion& q) {
    return Quaternion(-q.x, -q.y, -q.z, q.w);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    float cosTheta = Dot(a, b);
    // q and -q are the same rotation; flipping b keeps to the shorter arc.
    const float sign = cosTheta < 0 ? -1.0f : 1.0f;
    cosTheta *= sign;

    float wa = 1 - t;
    float wb = t;
    // Near-parallel inputs make sin(theta) vanish; a normalised lerp is accurate there.
    const bool nearlyParallel = cosTheta > 0.9995f;
    if (!nearlyParallel) {
        const float theta = std::acos(cosTheta);
        const float sinTheta = std::sin(theta);
        wa = std::sin((1 - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    wb *= sign;
    const Quaternion r(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z,
                       wa * a.w + wb * b.w);
    return nearlyParallel ? Normalize(r) : r;
}

}  // namespace quor::math

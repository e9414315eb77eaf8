// 2, 3 and 4 component float vectors and the operations on them used
// throughout the engine.
#pragma once

#include "Api.h"

namespace quor::math {

// A plain pair of floats; a default-constructed value is the zero vector.
struct QUOR_API Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : x(x), y(y) {}

    constexpr Vector2 operator+(const Vector2& v) const { return {x + v.x, y + v.y}; }
    constexpr Vector2 operator-(const Vector2& v) const { return {x - v.x, y - v.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // There is no check for zero: dividing by 0 gives infinities or NaN by the usual float rules.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    // The compound assignments reuse the binary operators, so the two forms always agree.
    constexpr Vector2& operator+=(const Vector2& v) { return *this = *this + v; }
    constexpr Vector2& operator-=(const Vector2& v) { return *this = *this - v; }
    constexpr Vector2& operator*=(float s) { return *this = *this * s; }
    constexpr Vector2& operator/=(float s) { return *this = *this / s; }
    // The comparison is exact, so NaN never equals itself and 0 equals -0.
    constexpr bool operator==(const Vector2& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vector2& v) const { return !(*this == v); }
};

struct QUOR_API Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    constexpr Vector3 operator+(const Vector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vector3 operator-(const Vector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(const Vector3& v) { return *this = *this + v; }
    constexpr Vector3& operator-=(const Vector3& v) { return *this = *this - v; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr Vector3& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const Vector3& v) const { return !(*this == v); }
};

struct QUOR_API Vector4 {
    // Unlike Quaternion, w defaults to 0, so a default Vector4 is the zero direction.
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    // Widens a point with w = 1 or a direction with w = 0, as the Matrix transforms do.
    constexpr Vector4(const Vector3& v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}

    constexpr Vector4 operator+(const Vector4& v) const {
        return {x + v.x, y + v.y, z + v.z, w + v.w};
    }
    constexpr Vector4 operator-(const Vector4& v) const {
        return {x - v.x, y - v.y, z - v.z, w - v.w};
    }
    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    constexpr Vector4& operator+=(const Vector4& v) { return *this = *this + v; }
    constexpr Vector4& operator-=(const Vector4& v) { return *this = *this - v; }
    constexpr Vector4& operator*=(float s) { return *this = *this * s; }
    constexpr Vector4& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Vector4& v) const {
        return x == v.x && y == v.y && z == v.z && w == v.w;
    }
    constexpr bool operator!=(const Vector4& v) const { return !(*this == v); }
};

// Lets the scalar appear on either side: 2 * v equals v * 2.
constexpr Vector2 operator*(float s, const Vector2& v) {
    return v * s;
}
constexpr Vector3 operator*(float s, const Vector3& v) {
    return v * s;
}
constexpr Vector4 operator*(float s, const Vector4& v) {
    return v * s;
}

// Small enough to stay inline; Length and Normalize need sqrt and live in the .cpp.
constexpr float Dot(const Vector2& a, const Vector2& b) {
    return a.x * b.x + a.y * b.y;
}
constexpr float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr float Dot(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Comparing squared lengths orders vectors the same way as comparing lengths, without a square
// root.
constexpr float LengthSq(const Vector2& v) {
    return Dot(v, v);
}
constexpr float LengthSq(const Vector3& v) {
    return Dot(v, v);
}
constexpr float LengthSq(const Vector4& v) {
    return Dot(v, v);
}

// t is not clamped, so values outside 0 to 1 extrapolate. t = 0 gives a exactly, while t = 1 gives
// a + (b - a), which rounding can leave slightly off b.
constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
    return a + (b - a) * t;
}
constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * t;
}
constexpr Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
    return a + (b - a) * t;
}

// Example: Cross((1, 0, 0), (0, 1, 0)) is (0, 0, 1); swapping the arguments negates the result.
constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

QUOR_API float Length(const Vector2& v);
QUOR_API float Length(const Vector3& v);
QUOR_API float Length(const Vector4& v);

// A zero-length vector normalises to the zero vector rather than NaN, so a
// degenerate direction does not poison everything computed from it.
QUOR_API Vector2 Normalize(const Vector2& v);
QUOR_API Vector3 Normalize(const Vector3& v);
QUOR_API Vector4 Normalize(const Vector4& v);

}  // namespace quor::math

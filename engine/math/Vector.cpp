// Vector functions that need the C math library.
#include "math/Vector.h"

#include <cmath>

namespace quor::math {

namespace {

template <typename V>
V NormalizeOrZero(const V& v) {
    // length > 0 is false for both 0 and NaN, so those inputs give V{}. Example: (3, 4) has length
    // 5 and becomes (0.6, 0.8).
    const float length = std::sqrt(LengthSq(v));
    return length > 0 ? v / length : V{};
}

}  // namespace

float Length(const Vector2& v) {
    return std::sqrt(LengthSq(v));
}
float Length(const Vector3& v) {
    return std::sqrt(LengthSq(v));
}
float Length(const Vector4& v) {
    return std::sqrt(LengthSq(v));
}

Vector2 Normalize(const Vector2& v) {
    return NormalizeOrZero(v);
}
Vector3 Normalize(const Vector3& v) {
    return NormalizeOrZero(v);
}
Vector4 Normalize(const Vector4& v) {
    return NormalizeOrZero(v);
}

}  // namespace quor::math

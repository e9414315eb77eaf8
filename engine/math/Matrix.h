// 4x4 float matrix and the transform builders. Row vectors (v * M), translation
// in _41 _42 _43, left-handed coordinates, clip depth 0 to 1; A * B applies A
// first, then B.
#pragma once

#include "Api.h"
#include "math/Vector.h"

namespace quor::math {

struct Quaternion;

struct QUOR_API Matrix {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];  // m[row][col]
    };

    Matrix();  // identity
    Matrix(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
           float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44);

    static Matrix Identity() { return Matrix(); }

    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }

    Matrix operator*(const Matrix& b) const;
    Matrix& operator*=(const Matrix& b);

    bool operator==(const Matrix& b) const;
    bool operator!=(const Matrix& b) const { return !(*this == b); }
};

QUOR_API Matrix Multiply(const Matrix& a, const Matrix& b);
QUOR_API Matrix Transpose(const Matrix& m);
QUOR_API float Determinant(const Matrix& m);

// Returns false and leaves *out untouched when m is singular (determinant 0 or
// not finite). When given, *determinant receives the determinant either way.
QUOR_API bool Inverse(const Matrix& m, Matrix* out, float* determinant = nullptr);

QUOR_API Matrix Scaling(float x, float y, float z);
QUOR_API Matrix Translation(float x, float y, float z);

// Positive angles turn clockwise looking down the axis toward the origin, so
// RotationY(pi/2) maps +x to -z and +z to +x.
QUOR_API Matrix RotationX(float angle);
QUOR_API Matrix RotationY(float angle);
QUOR_API Matrix RotationZ(float angle);
// The axis need not be unit length; a zero axis gives the identity.
QUOR_API Matrix RotationAxis(const Vector3& axis, float angle);
QUOR_API Matrix RotationQuaternion(const Quaternion& q);
// Roll about z, then pitch about x, then yaw about y.
QUOR_API Matrix RotationYawPitchRoll(float yaw, float pitch, float roll);

QUOR_API Matrix LookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
QUOR_API Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
QUOR_API Matrix OrthoLH(float width, float height, float zNear, float zFar);
QUOR_API Matrix OrthoOffCenterLH(float left, float right, float bottom, float top, float zNear,
                                 float zFar);

// (x, y, z, 1) * m divided by the resulting w; when w is 0 the undivided x, y, z are returned.
QUOR_API Vector3 TransformCoord(const Vector3& v, const Matrix& m);
// (x, y, z, 0) * m: directions ignore translation.
QUOR_API Vector3 TransformNormal(const Vector3& v, const Matrix& m);
QUOR_API Vector4 Transform(const Vector3& v, const Matrix& m);
QUOR_API Vector4 Transform(const Vector4& v, const Matrix& m);

}  // namespace quor::math

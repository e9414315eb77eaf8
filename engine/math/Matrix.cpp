// Matrix arithmetic and the transform builders declared in Matrix.h.
#include "math/Matrix.h"

#include <cmath>

#include "math/Quaternion.h"

namespace quor::math {

namespace {

// The 2x2 minors of the top two and bottom two rows. Determinant and inverse
// both expand along them; doubles keep the cancellation error of nearly
// singular matrices out of the float result.
struct Minors {
    // Minors of rows 0 and 1, indexed by column pair (0,1), (0,2), (0,3), (1,2), (1,3), (2,3).
    double s[6];
    // Minors of rows 2 and 3, using the same column-pair indexing as s.
    double c[6];
    // Laplace expansion along the top two rows pairs each s minor with the c minor on the
    // complementary columns. For the identity only s[0] and c[5] are 1, giving det 1.
    double det;
};

Minors ComputeMinors(const Matrix& m) {
    const float(*a)[4] = m.m;
    Minors r;
    r.s[0] = double(a[0][0]) * a[1][1] - double(a[1][0]) * a[0][1];
    r.s[1] = double(a[0][0]) * a[1][2] - double(a[1][0]) * a[0][2];
    r.s[2] = double(a[0][0]) * a[1][3] - double(a[1][0]) * a[0][3];
    r.s[3] = double(a[0][1]) * a[1][2] - double(a[1][1]) * a[0][2];
    r.s[4] = double(a[0][1]) * a[1][3] - double(a[1][1]) * a[0][3];
    r.s[5] = double(a[0][2]) * a[1][3] - double(a[1][2]) * a[0][3];
    r.c[0] = double(a[2][0]) * a[3][1] - double(a[3][0]) * a[2][1];
    r.c[1] = double(a[2][0]) * a[3][2] - double(a[3][0]) * a[2][2];
    r.c[2] = double(a[2][0]) * a[3][3] - double(a[3][0]) * a[2][3];
    r.c[3] = double(a[2][1]) * a[3][2] - double(a[3][1]) * a[2][2];
    r.c[4] = double(a[2][1]) * a[3][3] - double(a[3][1]) * a[2][3];
    r.c[5] = double(a[2][2]) * a[3][3] - double(a[3][2]) * a[2][3];
    r.det = r.s[0] * r.c[5] - r.s[1] * r.c[4] + r.s[2] * r.c[3] + r.s[3] * r.c[2] -
            r.s[4] * r.c[1] + r.s[5] * r.c[0];
    return r;
}

}  // namespace

// Delegates so that the default-constructed matrix is the identity.
Matrix::Matrix() : Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) {}

Matrix::Matrix(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
               float m24, float m31, float m32, float m33, float m34, float m41, float m42,
               float m43, float m44)
    : m{{m11, m12, m13, m14}, {m21, m22, m23, m24}, {m31, m32, m33, m34}, {m41, m42, m43, m44}} {}

Matrix Matrix::operator*(const Matrix& b) const {
    return Multiply(*this, b);
}

Matrix& Matrix::operator*=(const Matrix& b) {
    return *this = Multiply(*this, b);
}

bool Matrix::operator==(const Matrix& b) const {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m[r][c] != b.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
    // Starts as the identity, but every element is overwritten below.
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Row i of a meets column j of b. With row vectors, v * (a * b) == (v * a) * b, so a
            // acts first.
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

Matrix Transpose(const Matrix& m) {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = m.m[j][i];
        }
    }
    return r;
}

float Determinant(const Matrix& m) {
    return float(ComputeMinors(m).det);
}

bool Inverse(const Matrix& m, Matrix* out, float* determinant) {
    const Minors n = ComputeMinors(m);
    const float det = float(n.det);
    if (determinant) {
        *determinant = det;
    }
    // The test is on the float, so a double determinant that is nonzero but underflows or
    // overflows in float is treated as singular.
    if (det == 0 || !std::isfinite(det)) {
        return false;
    }
    // A null out turns the call into a pure singularity and determinant query.
    if (!out) {
        return true;
    }

    const float(*a)[4] = m.m;
    const double* s = n.s;
    const double* c = n.c;
    // Scales with the double determinant rather than its rounded float.
    const double inv = 1.0 / n.det;
    // Adjugate (transposed cofactors) scaled by 1/det.
    const double adj[4][4] = {
        {a[1][1] * c[5] - a[1][2] * c[4] + a[1][3] * c[3],
         -a[0][1] * c[5] + a[0][2] * c[4] - a[0][3] * c[3],
         a[3][1] * s[5] - a[3][2] * s[4] + a[3][3] * s[3],
         -a[2][1] * s[5] + a[2][2] * s[4] - a[2][3] * s[3]},
        {-a[1][0] * c[5] + a[1][2] * c[2] - a[1][3] * c[1],
         a[0][0] * c[5] - a[0][2] * c[2] + a[0][3] * c[1],
         -a[3][0] * s[5] + a[3][2] * s[2] - a[3][3] * s[1],
         a[2][0] * s[5] - a[2][2] * s[2] + a[2][3] * s[1]},
        {a[1][0] * c[4] - a[1][1] * c[2] + a[1][3] * c[0],
         -a[0][0] * c[4] + a[0][1] * c[2] - a[0][3] * c[0],
         a[3][0] * s[4] - a[3][1] * s[2] + a[3][3] * s[0],
         -a[2][0] * s[4] + a[2][1] * s[2] - a[2][3] * s[0]},
        {-a[1][0] * c[3] + a[1][1] * c[1] - a[1][2] * c[0],
         a[0][0] * c[3] - a[0][1] * c[1] + a[0][2] * c[0],
         -a[3][0] * s[3] + a[3][1] * s[1] - a[3][2] * s[0],
         a[2][0] * s[3] - a[2][1] * s[1] + a[2][2] * s[0]},
    };
    // Example: Scaling(2, 2, 2) has det 8 and adj[0][0] = 2 * c[5] = 4, so out->m[0][0] = 0.5.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out->m[i][j] = float(adj[i][j] * inv);
        }
    }
    return true;
}

Matrix Scaling(float x, float y, float z) {
    return Matrix(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
}

Matrix Translation(float x, float y, float z) {
    // The translation sits in the fourth row, which a row vector with w = 1 picks up: (1, 2, 3, 1)
    // times Translation(5, 0, 0) gives (6, 2, 3, 1).
    return Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

// Example: at angle pi/2, row 1 becomes (0, 0, 1, 0), so +y maps to +z.
Matrix RotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}

Matrix RotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

Matrix RotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

Matrix RotationAxis(const Vector3& axis, float angle) {
    const Vector3 n = Normalize(axis);
    // Normalize returns the zero vector for a zero axis, which is caught here.
    if (n == Vector3{}) {
        return Matrix();
    }
    // Rodrigues' formula, transposed for row vectors: c*I + (1-c)*n*n^T - s*[n]x.
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const float x = n.x, y = n.y, z = n.z;
    return Matrix(t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0,  //
                  t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0,  //
                  t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,  //
                  0, 0, 0, 1);
}

Matrix RotationQuaternion(const Quaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return Matrix(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,  //
                  2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,  //
                  2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,  //
                  0, 0, 0, 1);
}

Matrix RotationYawPitchRoll(float yaw, float pitch, float roll) {
    // The left factor acts first, so this applies roll, then pitch, then yaw.
    return RotationZ(roll) * RotationX(pitch) * RotationY(yaw);
}

Matrix LookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    const Vector3 z = Normalize(at - eye);
    // x is perpendicular to both up and the view direction. The next line's y needs no
    // normalising, because z and x are unit length and orthogonal.
    const Vector3 x = Normalize(Cross(up, z));
    const Vector3 y = Cross(z, x);
    // The columns hold the camera axes, so dotting a world point with each gives its camera
    // coordinates. The last row subtracts the eye's projections, so the eye maps to the origin.
    return Matrix(x.x, y.x, z.x, 0,  //
                  x.y, y.y, z.y, 0,  //
                  x.z, y.z, z.z, 0,  //
                  -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1);
}

Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    const float ys = 1 / std::tan(fovY / 2);
    const float xs = ys / aspect;
    // Maps view depth zNear to 0 and zFar to 1 after the divide by w, which _34 = 1 sets to view
    // z. At z = zFar, z' = q * (zFar - zNear) = zFar, and zFar / zFar = 1.
    const float q = zFar / (zFar - zNear);
    return Matrix(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0);
}

Matrix OrthoLH(float width, float height, float zNear, float zFar) {
    // Depth maps linearly. z = zNear gives zNear / (zFar - zNear) + zNear / (zNear - zFar) = 0,
    // and z = zFar gives 1.
    return Matrix(2 / width, 0, 0, 0,           //
                  0, 2 / height, 0, 0,          //
                  0, 0, 1 / (zFar - zNear), 0,  //
                  0, 0, zNear / (zNear - zFar), 1);
}

Matrix OrthoOffCenterLH(float left, float right, float bottom, float top, float zNear, float zFar) {
    // Maps left to -1 and right to +1: x = left gives (2 * left - left - right) / (right - left) =
    // -1. Bottom and top work the same way, and depth works as in OrthoLH.
    return Matrix(2 / (right - left), 0, 0, 0,  //
                  0, 2 / (top - bottom), 0, 0,  //
                  0, 0, 1 / (zFar - zNear), 0,  //
                  (left + right) / (left - right), (top + bottom) / (bottom - top),
                  zNear / (zNear - zFar), 1);
}

Vector4 Transform(const Vector4& v, const Matrix& m) {
    const float(*a)[4] = m.m;
    // Each output component is v dotted with one column of m, matching the row-vector convention.
    return {v.x * a[0][0] + v.y * a[1][0] + v.z * a[2][0] + v.w * a[3][0],
            v.x * a[0][1] + v.y * a[1][1] + v.z * a[2][1] + v.w * a[3][1],
            v.x * a[0][2] + v.y * a[1][2] + v.z * a[2][2] + v.w * a[3][2],
            v.x * a[0][3] + v.y * a[1][3] + v.z * a[2][3] + v.w * a[3][3]};
}

Vector4 Transform(const Vector3& v, const Matrix& m) {
    return Transform(Vector4(v, 1), m);
}

Vector3 TransformCoord(const Vector3& v, const Matrix& m) {
    const Vector4 r = Transform(Vector4(v, 1), m);
    const Vector3 xyz(r.x, r.y, r.z);
    // For affine matrices w stays 1, so the division changes nothing.
    return r.w != 0 ? xyz / r.w : xyz;
}

Vector3 TransformNormal(const Vector3& v, const Matrix& m) {
    // With w = 0 the translation row is multiplied by zero.
    const Vector4 r = Transform(Vector4(v, 0), m);
    return {r.x, r.y, r.z};
}

}  // namespace quor::math

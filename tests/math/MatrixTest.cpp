// Matrix arithmetic, inversion and the transform builders, checked against
// values worked out by hand for the row-vector, left-handed conventions.
#include "math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quor::math {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTol = 1e-5f;

::testing::AssertionResult MatrixNear(const Matrix& actual, const Matrix& expected,
                                      float tol = kTol) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!(std::fabs(actual(r, c) - expected(r, c)) <= tol)) {
                return ::testing::AssertionFailure()
                       << "element (" << r << "," << c << ") is " << actual(r, c) << ", expected "
                       << expected(r, c);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult VecNear(const Vector3& actual, const Vector3& expected,
                                   float tol = kTol) {
    if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
        std::fabs(actual.z - expected.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

const Matrix kSequential(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);

// The constructor takes its sixteen arguments row by row. The _rc names count rows and columns
// from 1, while m[r][c] and (r, c) count from 0. So _21 = 5 is row 2, column 1, and m[1][2] = 7 is
// the second row, third column.
TEST(Matrix, ElementNamesIndicesAndConstructorAgree) {
    const Matrix& a = kSequential;
    EXPECT_EQ(a._11, 1);
    EXPECT_EQ(a._14, 4);
    EXPECT_EQ(a._21, 5);
    EXPECT_EQ(a._43, 15);
    EXPECT_EQ(a.m[1][2], 7);
    EXPECT_EQ(a(3, 0), 13);

    // A default-constructed Matrix is expected to equal the identity exactly.
    Matrix b;
    EXPECT_EQ(b, Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_EQ(b, Matrix::Identity());
    // Index (2, 1) is the third row and second column, so the write must show up in _32.
    b(2, 1) = 42;
    EXPECT_EQ(b._32, 42);
    EXPECT_NE(b, Matrix::Identity());
}

// The values are small integers, so every product and sum stays exact in float and EXPECT_EQ is
// used rather than a tolerance.
TEST(Matrix, MultiplyAndTranspose) {
    // A * A^T holds the dot products of A's rows.
    const Matrix expected(30, 70, 110, 150, 70, 174, 278, 382, 110, 278, 446, 614, 150, 382, 614,
                          846);
    // For example, expected(0, 1) = 70 is row 1 dotted with row 2: 1*5 + 2*6 + 3*7 + 4*8 = 5 + 12
    // + 21 + 32.
    EXPECT_EQ(Multiply(kSequential, Transpose(kSequential)), expected);
    EXPECT_EQ(Transpose(kSequential),
              Matrix(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
    EXPECT_EQ(kSequential * Matrix::Identity(), kSequential);

    // The in-place *= must give the same result as Multiply, with the existing matrix as the left
    // operand.
    Matrix c = kSequential;
    c *= Transpose(kSequential);
    EXPECT_EQ(c, expected);
}

// Points are row vectors, so p * (A * B) = (p * A) * B and the left matrix acts first. For
// example, (1,1,1) scaled by 2 is (2,2,2), and adding (1,2,3) gives (3,4,5); translating first
// gives (2,3,4), and scaling that gives (4,6,8).
TEST(Matrix, MultiplyAppliesLeftOperandFirst) {
    const Vector3 p(1, 1, 1);
    // Scale then translate.
    EXPECT_TRUE(VecNear(TransformCoord(p, Scaling(2, 2, 2) * Translation(1, 2, 3)), {3, 4, 5}));
    // Translate then scale.
    EXPECT_TRUE(VecNear(TransformCoord(p, Translation(1, 2, 3) * Scaling(2, 2, 2)), {4, 6, 8}));
}

TEST(Matrix, RotationYQuarterTurn) {
    // With row vectors, each row is the image of a basis axis. Row 0 says x goes to (0,0,-1), and
    // row 2 says z goes to (1,0,0), which the TransformNormal checks below confirm.
    const Matrix expected(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_TRUE(MatrixNear(RotationY(kPi / 2), expected));
    EXPECT_TRUE(MatrixNear(RotationAxis({0, 1, 0}, kPi / 2), expected));
    EXPECT_TRUE(VecNear(TransformNormal({1, 0, 0}, RotationY(kPi / 2)), {0, 0, -1}));
    EXPECT_TRUE(VecNear(TransformNormal({0, 0, 1}, RotationY(kPi / 2)), {1, 0, 0}));
}

TEST(Matrix, RotationXAndZQuarterTurns) {
    // Same handedness as RotationY: x -> y -> z -> x cycles the same way.
    EXPECT_TRUE(VecNear(TransformNormal({0, 1, 0}, RotationX(kPi / 2)), {0, 0, 1}));
    EXPECT_TRUE(VecNear(TransformNormal({0, 0, 1}, RotationX(kPi / 2)), {0, -1, 0}));
    EXPECT_TRUE(VecNear(TransformNormal({1, 0, 0}, RotationZ(kPi / 2)), {0, 1, 0}));
    EXPECT_TRUE(VecNear(TransformNormal({0, 1, 0}, RotationZ(kPi / 2)), {-1, 0, 0}));
}

// Each case pairs an axis with the principal builder expected to match RotationAxis for it, plus
// the angle to test.
struct AxisCase {
    Vector3 axis;
    // This holds one of RotationX, RotationY or RotationZ, called with the same angle.
    Matrix (*rotation)(float);
    float angle;
};

class RotationAxisMatchesPrincipal : public ::testing::TestWithParam<AxisCase> {};

TEST_P(RotationAxisMatchesPrincipal, ForUnitAxes) {
    const AxisCase& c = GetParam();
    EXPECT_TRUE(MatrixNear(RotationAxis(c.axis, c.angle), c.rotation(c.angle)));
    // The axis is normalised first, so its length does not matter.
    EXPECT_TRUE(MatrixNear(RotationAxis(c.axis * 7.5f, c.angle), c.rotation(c.angle)));
}

// The angles include negatives, exactly pi and -4.0, which is beyond -pi, so the cases are not
// limited to the range from -pi to pi.
INSTANTIATE_TEST_SUITE_P(
    Matrix, RotationAxisMatchesPrincipal,
    ::testing::Values(AxisCase{{1, 0, 0}, RotationX, 0.3f}, AxisCase{{1, 0, 0}, RotationX, -2.0f},
                      AxisCase{{0, 1, 0}, RotationY, 1.1f}, AxisCase{{0, 1, 0}, RotationY, kPi},
                      AxisCase{{0, 0, 1}, RotationZ, 0.7f}, AxisCase{{0, 0, 1}, RotationZ, -4.0f}));

// The axis (2,2,2) is not unit length. A proper rotation keeps orientation, so its determinant
// must come out as 1.
TEST(Matrix, RotationAxisArbitraryAxis) {
    // A third of a turn about the diagonal cycles the axes x -> y -> z -> x.
    const Matrix r = RotationAxis({2, 2, 2}, 2 * kPi / 3);
    EXPECT_TRUE(VecNear(TransformNormal({1, 0, 0}, r), {0, 1, 0}));
    EXPECT_TRUE(VecNear(TransformNormal({0, 1, 0}, r), {0, 0, 1}));
    EXPECT_TRUE(VecNear(TransformNormal({0, 0, 1}, r), {1, 0, 0}));
    EXPECT_NEAR(Determinant(r), 1, kTol);

    // A zero axis cannot be normalised; the expected result is exactly the identity, with no NaN
    // elements.
    EXPECT_EQ(RotationAxis({0, 0, 0}, 1.0f), Matrix::Identity());
}

TEST(Matrix, RotationYawPitchRollAppliesRollPitchYaw) {
    EXPECT_TRUE(MatrixNear(RotationYawPitchRoll(0.4f, 0, 0), RotationY(0.4f)));
    // Roll takes x to y, pitch takes y to z; the reverse order would leave x at y.
    EXPECT_TRUE(
        VecNear(TransformNormal({1, 0, 0}, RotationYawPitchRoll(0, kPi / 2, kPi / 2)), {0, 0, 1}));
    // Tracing x: roll takes x to y, pitch takes y to z, and yaw takes z back to x. Tracing y: roll
    // takes y to -x, pitch leaves -x alone, and yaw takes -x to z.
    const Matrix all = RotationYawPitchRoll(kPi / 2, kPi / 2, kPi / 2);
    EXPECT_TRUE(VecNear(TransformNormal({1, 0, 0}, all), {1, 0, 0}));
    EXPECT_TRUE(VecNear(TransformNormal({0, 1, 0}, all), {0, 0, 1}));
}

TEST(Matrix, Determinant) {
    struct Case {
        Matrix m;
        float det;
    };
    // The mirror and the row swap reverse orientation, giving -1. kSequential has rows that differ
    // by a constant (4,4,4,4), so its determinant is 0. The fifth matrix has a nonzero last
    // column: 2 * 12 from the diagonal block, minus 1 * 12 from the corner term, gives 12.
    const Case cases[] = {
        {Matrix::Identity(), 1},
        {Scaling(2, 3, 4), 24},
        {Scaling(-1, 1, 1), -1},
        {kSequential, 0},
        {Matrix(2, 0, 0, 1, 0, 3, 0, 0, 0, 0, 4, 0, 1, 0, 0, 1), 12},
        {Matrix(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1},
        {Translation(5, -6, 7) * RotationX(0.5f), 1},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Determinant(c.m), c.det, kTol) << "expected " << c.det;
    }
}

TEST(Matrix, InverseOfComposedTransform) {
    // Its determinant is 2 * 3 * 0.5 = 3, because the rotation and the translation each contribute
    // 1.
    const Matrix m =
        Scaling(2, 3, 0.5f) * RotationAxis({1, -2, 0.5f}, 0.8f) * Translation(4, -5, 6);
    Matrix inv;
    float det = 0;
    ASSERT_TRUE(Inverse(m, &inv, &det));
    EXPECT_NEAR(det, 3, kTol);
    EXPECT_TRUE(MatrixNear(m * inv, Matrix::Identity()));
    EXPECT_TRUE(MatrixNear(inv * m, Matrix::Identity()));

    // The determinant output pointer is optional; here it is omitted.
    ASSERT_TRUE(Inverse(Translation(1, 2, 3), &inv));
    EXPECT_TRUE(MatrixNear(inv, Translation(-1, -2, -3)));

    // A non-affine matrix exercises the last column too.
    const Matrix p = PerspectiveFovLH(1.0f, 1.5f, 0.5f, 50);
    ASSERT_TRUE(Inverse(p, &inv));
    EXPECT_TRUE(MatrixNear(p * inv, Matrix::Identity()));
}

// NaN and infinity elements must also make inversion report failure. Each output is preset to
// kSequential so that any write to it would be caught.
TEST(Matrix, InverseOfSingularMatrixFailsAndLeavesOutputAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Matrix singular[] = {
        kSequential,
        Scaling(1, 0, 1),
        Matrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
        Matrix(nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
        Matrix(inf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
    };
    for (const Matrix& m : singular) {
        Matrix out = kSequential;
        EXPECT_FALSE(Inverse(m, &out));
        EXPECT_EQ(out, kSequential);
    }
    // The determinant is still written, as 0, when inversion fails; only the matrix output is left
    // untouched.
    float det = 99;
    Matrix out = kSequential;
    EXPECT_FALSE(Inverse(Scaling(1, 0, 1), &out, &det));
    EXPECT_EQ(det, 0);
}

TEST(Matrix, TransformVariants) {
    // m = S(2) * T(5,6,7). TransformNormal drops the translation: (1,-1,0.5) * 2.
    // Transform(Vector3) treats w as 1: (2,0,0) + (5,6,7) = (7,6,7,1). A Vector4 with w = 0 skips
    // the translation, and w = 2 adds it twice: (2,0,0) + (10,12,14).
    const Matrix m = Scaling(2, 2, 2) * Translation(5, 6, 7);
    EXPECT_TRUE(VecNear(TransformNormal({1, -1, 0.5f}, m), {2, -2, 1}));
    EXPECT_EQ(Transform(Vector3(1, 0, 0), m), Vector4(7, 6, 7, 1));
    EXPECT_EQ(Transform(Vector4(1, 0, 0, 0), m), Vector4(2, 0, 0, 0));
    EXPECT_EQ(Transform(Vector4(1, 0, 0, 2), m), Vector4(12, 12, 14, 2));

    // The homogeneous w divides out.
    const Matrix w2 = Scaling(2, 2, 2) * Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 4);
    EXPECT_TRUE(VecNear(TransformCoord({1, 2, 3}, w2), {0.5f, 1, 1.5f}));
    // With w = 0 there is nothing to divide by.
    const Matrix w0(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(TransformCoord({1, 2, 3}, w0), Vector3(1, 2, 3));
}

TEST(Matrix, LookAtLH) {
    struct Case {
        Vector3 eye, at, up, point, expected;
    };
    // View space has x to the right, y up and z forward, with right = up × forward. In the last
    // case, forward is (0,-1,0) and up is (0,0,1), so right is (1,0,0). The point (1,0,3) is
    // offset (0,-5,1) from the eye, which gives (0,1,5).
    const Case cases[] = {
        // From -z toward the origin: +x stays right, the origin is 10 ahead.
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 10}},
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 10}},
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 10}},
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {0, 0, -10}, {0, 0, 0}},
        // From +x toward the origin: world +z is on the right.
        {{10, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 10}},
        {{10, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 2, 10}},
        // Off the origin, looking down with +z as up.
        {{1, 5, 2}, {1, 0, 2}, {0, 0, 1}, {1, 0, 3}, {0, 1, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(VecNear(TransformCoord(c.point, LookAtLH(c.eye, c.at, c.up)), c.expected));
    }
}

// Each projection maps its volume to x and y in [-1, 1] and depth in [0, 1].
TEST(Matrix, ProjectionsMapFrustumToClipVolume) {
    struct Case {
        const char* name;
        Matrix m;
        Vector3 point, expected;
    };
    // fovY = 90 degrees: at depth z the frustum is z tall each way, 2z wide with aspect 2.
    const Matrix persp = PerspectiveFovLH(kPi / 2, 2, 1, 100);
    const Matrix ortho = OrthoLH(800, 600, 1, 11);
    const Matrix screen = OrthoOffCenterLH(0, 800, 600, 0, 0, 1);
    const Matrix offCenter = OrthoOffCenterLH(-2, 6, 1, 3, 2, 4);
    // In the perspective edge case, at depth 10 the frustum reaches 10 up and 20 across, which
    // maps to (1,1). Depth is f/(f-n) * (1 - n/z) = 100/99 * 0.9. The screen matrix takes top = 0
    // and bottom = 600, so y = 0 maps to +1.
    const Case cases[] = {
        {"perspective near", persp, {0, 0, 1}, {0, 0, 0}},
        {"perspective far", persp, {0, 0, 100}, {0, 0, 1}},
        {"perspective edge", persp, {20, 10, 10}, {1, 1, 100.0f / 99 * 0.9f}},
        {"perspective other edge", persp, {-2, -1, 1}, {-1, -1, 0}},
        {"ortho corner", ortho, {400, 300, 1}, {1, 1, 0}},
        {"ortho opposite corner", ortho, {-400, -300, 11}, {-1, -1, 1}},
        {"ortho middle", ortho, {0, 0, 6}, {0, 0, 0.5f}},
        {"screen top left", screen, {0, 0, 0}, {-1, 1, 0}},
        {"screen bottom right", screen, {800, 600, 1}, {1, -1, 1}},
        {"off-center min", offCenter, {-2, 1, 2}, {-1, -1, 0}},
        {"off-center max", offCenter, {6, 3, 4}, {1, 1, 1}},
        {"off-center middle", offCenter, {2, 2, 3}, {0, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(VecNear(TransformCoord(c.point, c.m), c.expected)) << c.name;
    }
    // Perspective w carries the view depth.
    EXPECT_NEAR(Transform(Vector3(3, 4, 42), persp).w, 42, kTol);
}

}  // namespace
}  // namespace quor::math

// Planes and quaternions, and how quaternions agree with the rotation matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "math/Matrix.h"
#include "math/Plane.h"
#include "math/Quaternion.h"

namespace quor::math {
namespace {

// This is pi rounded to float. Quarter turns built from it give sines and cosines that are
// slightly off exact, and kTol absorbs that.
constexpr float kPi = 3.14159265358979f;
constexpr float kTol = 1e-5f;

::testing::AssertionResult MatrixNear(const Matrix& actual, const Matrix& expected) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The negated <= makes a NaN element count as a mismatch, because any comparison with
            // NaN is false.
            if (!(std::fabs(actual(r, c) - expected(r, c)) <= kTol)) {
                return ::testing::AssertionFailure()
                       << "element (" << r << "," << c << ") is " << actual(r, c) << ", expected "
                       << expected(r, c);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PlaneNear(const Plane& actual, const Plane& expected) {
    if (std::fabs(actual.a - expected.a) <= kTol && std::fabs(actual.b - expected.b) <= kTol &&
        std::fabs(actual.c - expected.c) <= kTol && std::fabs(actual.d - expected.d) <= kTol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.a << ", " << actual.b << ", " << actual.c << ", " << actual.d << ")";
}

// q and -q are the same rotation, so either sign matches.
::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected) {
    // The loop tries the expected quaternion as given, then negated.
    for (const float sign : {1.0f, -1.0f}) {
        if (std::fabs(actual.x - sign * expected.x) <= kTol &&
            std::fabs(actual.y - sign * expected.y) <= kTol &&
            std::fabs(actual.z - sign * expected.z) <= kTol &&
            std::fabs(actual.w - sign * expected.w) <= kTol) {
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
           << ") vs (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
           << expected.w << ")";
}

// PlaneNormalize divides all four terms by the length of (a,b,c). For example, (0,3,4,10) has
// length 5, so d becomes 10 / 5 = 2. A zero normal is expected to give a default Plane rather than
// dividing by zero.
TEST(Plane, NormalizeScalesAllFourTerms) {
    EXPECT_TRUE(PlaneNear(PlaneNormalize(Plane(0, 3, 4, 10)), Plane(0, 0.6f, 0.8f, 2)));
    EXPECT_TRUE(PlaneNear(PlaneNormalize(Plane(-2, 0, 0, 1)), Plane(-1, 0, 0, 0.5f)));
    EXPECT_EQ(PlaneNormalize(Plane(0, 0, 0, 5)), Plane());
}

// The offset is d = -dot(point, normal) = -2. PlaneDotCoord adds d to the dot product, and
// PlaneDotNormal leaves it out. For example, (5,3,1) gives 3 - 2 = 1 and 3. The values stay exact,
// so EXPECT_EQ is used.
TEST(Plane, DotCoordGivesSignedDistance) {
    // The plane y = 2, facing +y.
    const Plane p = PlaneFromPointNormal({7, 2, -3}, {0, 1, 0});
    EXPECT_EQ(p, Plane(0, 1, 0, -2));
    struct Case {
        Vector3 point;
        float coord, normal;
    };
    const Case cases[] = {
        {{5, 3, 1}, 1, 3},
        {{0, 0, 0}, -2, 0},
        {{-4, 2, 9}, 0, 2},
        {{0, -8, 0}, -10, -8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaneDotCoord(p, c.point), c.coord);
        EXPECT_EQ(PlaneDotNormal(p, c.point), c.normal);
    }
}

TEST(Plane, FromPoints) {
    struct Case {
        Vector3 p1, p2, p3;
        Plane expected;
    };
    // The expected normals follow (p2 - p1) × (p3 - p1), then unit length, with d = -normal·p1. In
    // the tilted case that cross product is (1,1,1), which scales to 1/sqrt(3) each, and d =
    // -1/sqrt(3).
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0, 0}},
        // The normal comes out unit length whatever the triangle's size.
        {{0, 3, 0}, {0, 3, 2}, {5, 3, 0}, {0, 1, 0, -3}},
        // Reversed winding flips the facing.
        {{0, 3, 0}, {5, 3, 0}, {0, 3, 2}, {0, -1, 0, 3}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.57735027f, 0.57735027f, 0.57735027f, -0.57735027f}},
        // Collinear points have no normal; the result is zero, not NaN.
        {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(PlaneNear(PlaneFromPoints(c.p1, c.p2, c.p3), c.expected));
    }
}

// The axes need not be unit length; several instances below are not.
struct AxisAngle {
    Vector3 axis;
    float angle;
};

class QuaternionAxisAngle : public ::testing::TestWithParam<AxisAngle> {};

TEST_P(QuaternionAxisAngle, MatchesRotationAxis) {
    const AxisAngle& c = GetParam();
    const Quaternion q = QuaternionRotationAxis(c.axis, c.angle);
    EXPECT_NEAR(Length(q), 1, kTol);
    EXPECT_TRUE(MatrixNear(RotationQuaternion(q), RotationAxis(c.axis, c.angle)));
}

// Converting from the matrix fixes the rotation but not the quaternion's sign, so SameRotation
// accepts either sign.
TEST_P(QuaternionAxisAngle, RoundTripsThroughMatrix) {
    const AxisAngle& c = GetParam();
    const Matrix m = RotationAxis(c.axis, c.angle);
    const Quaternion q = QuaternionRotationMatrix(m);
    EXPECT_TRUE(SameRotation(q, QuaternionRotationAxis(c.axis, c.angle)));
    EXPECT_TRUE(MatrixNear(RotationQuaternion(q), m));
}

// Turns past 120 degrees give the matrix a negative trace; the axes below
// then make x, y or z the largest diagonal term, covering every branch of the
// matrix conversion, with and without a zero w.
INSTANTIATE_TEST_SUITE_P(
    Quaternion, QuaternionAxisAngle,
    ::testing::Values(AxisAngle{{1, 0, 0}, 0.3f}, AxisAngle{{0, 1, 0}, kPi / 2},
                      AxisAngle{{0, 0, 1}, -1.2f}, AxisAngle{{-2, 0.5f, 1}, 4.0f},
                      AxisAngle{{1, 0.2f, -0.3f}, 2.6f}, AxisAngle{{0.3f, 1, 0.2f}, 2.5f},
                      AxisAngle{{0.2f, -0.3f, 1}, -2.4f}, AxisAngle{{1, 0, 0}, kPi},
                      AxisAngle{{0, 1, 0}, kPi}, AxisAngle{{0, 0, 1}, kPi}));

TEST(Quaternion, DefaultIsIdentityRotation) {
    EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(RotationQuaternion(Quaternion()), Matrix::Identity());
}

// Multiply(q1, q2) must match the matrix product in the same order, so q1 acts first, as the left
// matrix does.
TEST(Quaternion, MultiplyComposesFirstThenSecond) {
    const Quaternion q1 = QuaternionRotationAxis({0, 1, 0}, kPi / 2);
    const Quaternion q2 = QuaternionRotationAxis({1, 0, 0}, kPi / 2);
    EXPECT_TRUE(MatrixNear(RotationQuaternion(Multiply(q1, q2)),
                           RotationQuaternion(q1) * RotationQuaternion(q2)));
    // Turning +z to +x about y, then +x stays put about x.
    const Matrix composed = RotationQuaternion(Multiply(q1, q2));
    const Vector3 z = TransformNormal({0, 0, 1}, composed);
    EXPECT_NEAR(z.x, 1, kTol);
    EXPECT_NEAR(z.y, 0, kTol);
    EXPECT_NEAR(z.z, 0, kTol);

    const Quaternion a = QuaternionRotationAxis({1, 2, -1}, 0.9f);
    const Quaternion b = QuaternionRotationAxis({-3, 1, 2}, 2.2f);
    EXPECT_TRUE(MatrixNear(RotationQuaternion(Multiply(a, b)),
                           RotationQuaternion(a) * RotationQuaternion(b)));
    // A unit quaternion times its conjugate is the identity rotation.
    EXPECT_TRUE(SameRotation(Multiply(a, Conjugate(a)), Quaternion()));
}

// The length is sqrt(1 + 4 + 4 + 16) = 5. The dot product is 5 - 12 + 21 + 32 = 46. Normalising a
// zero quaternion is expected to return zero, not NaN.
TEST(Quaternion, LengthAndNormalize) {
    EXPECT_EQ(Length(Quaternion(1, 2, 2, 4)), 5);
    const Quaternion n = Normalize(Quaternion(0, 0, 3, 4));
    EXPECT_NEAR(n.z, 0.6f, kTol);
    EXPECT_NEAR(n.w, 0.8f, kTol);
    EXPECT_EQ(Normalize(Quaternion(0, 0, 0, 0)), Quaternion(0, 0, 0, 0));
    EXPECT_EQ(Conjugate(Quaternion(1, -2, 3, 4)), Quaternion(-1, 2, -3, 4));
    EXPECT_EQ(Dot(Quaternion(1, 2, 3, 4), Quaternion(5, -6, 7, 8)), 46);
}

// Both rotations share one axis, so slerp must move the angle linearly: 0.2 + 0.5 * 1.6 = 1.0, and
// 0.2 + 0.25 * 1.6 = 0.6.
TEST(Quaternion, SlerpEndpointsAndMidpoint) {
    const Vector3 axis(1, -1, 2);
    const Quaternion a = QuaternionRotationAxis(axis, 0.2f);
    const Quaternion b = QuaternionRotationAxis(axis, 1.8f);
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0), a));
    EXPECT_TRUE(SameRotation(Slerp(a, b, 1), b));
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0.5f), QuaternionRotationAxis(axis, 1.0f)));
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0.25f), QuaternionRotationAxis(axis, 0.6f)));
}

// negB has a negative dot product with start, so slerp has to flip one sign to follow the short
// arc. A 3pi/2 turn has w = cos(3pi/4) < 0, which flips it to the -pi/2 turn, so the midpoint is
// at -pi/4.
TEST(Quaternion, SlerpTakesTheShorterArc) {
    const Vector3 axis(0, 1, 0);
    const Quaternion start;
    const Quaternion b = QuaternionRotationAxis(axis, kPi / 2);
    const Quaternion negB(-b.x, -b.y, -b.z, -b.w);
    // -b is the same rotation, so the path must not change.
    EXPECT_TRUE(SameRotation(Slerp(start, negB, 0.5f), QuaternionRotationAxis(axis, kPi / 4)));
    EXPECT_TRUE(SameRotation(Slerp(start, negB, 1), b));
    // Three quarters of a turn one way is a quarter turn the other way.
    const Quaternion longWay = QuaternionRotationAxis(axis, 3 * kPi / 2);
    EXPECT_TRUE(SameRotation(Slerp(start, longWay, 0.5f), QuaternionRotationAxis(axis, -kPi / 4)));
}

// The two rotations differ by 1e-4, so the angle between them is nearly zero. The result must
// still be finite and land at 1.00005. Slerp of a rotation with itself covers an angle of exactly
// zero.
TEST(Quaternion, SlerpOfNearlyEqualRotationsStaysFinite) {
    const Vector3 axis(0, 0, 1);
    const Quaternion a = QuaternionRotationAxis(axis, 1.0f);
    const Quaternion b = QuaternionRotationAxis(axis, 1.0001f);
    const Quaternion mid = Slerp(a, b, 0.5f);
    EXPECT_TRUE(SameRotation(mid, QuaternionRotationAxis(axis, 1.00005f)));
    EXPECT_TRUE(SameRotation(Slerp(a, a, 0.3f), a));
}

}  // namespace
}  // namespace quor::math

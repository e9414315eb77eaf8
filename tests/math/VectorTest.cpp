// Vector arithmetic, products, length and normalisation.
#include "math/Vector.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace quor::math {
namespace {

// Builds a vector of any of the three sizes from its leading components, so
// one test body covers Vector2, Vector3 and Vector4.
template <typename V>
V Make(float a, float b, float c, float d) {
    // if constexpr compiles only the branch for V, so each size calls a constructor it has and
    // ignores surplus arguments.
    if constexpr (std::is_same_v<V, Vector2>) {
        return V(a, b);
    } else if constexpr (std::is_same_v<V, Vector3>) {
        return V(a, b, c);
    } else {
        return V(a, b, c, d);
    }
}

template <typename V>
class VectorTyped : public ::testing::Test {};

using VectorTypes = ::testing::Types<Vector2, Vector3, Vector4>;
TYPED_TEST_SUITE(VectorTyped, VectorTypes);

TYPED_TEST(VectorTyped, ArithmeticIsComponentWise) {
    using V = TypeParam;
    const V a = Make<V>(1, 2, 3, 4);
    const V b = Make<V>(10, -20, 30, -40);

    // Only the components a type holds are compared; for Vector2, (1+10, 2-20) is (11, -18).
    EXPECT_EQ(a + b, Make<V>(11, -18, 33, -36));
    EXPECT_EQ(a - b, Make<V>(-9, 22, -27, 44));
    EXPECT_EQ(-a, Make<V>(-1, -2, -3, -4));
    EXPECT_EQ(a * 2, Make<V>(2, 4, 6, 8));
    EXPECT_EQ(2 * a, a * 2);
    EXPECT_EQ(b / 2, Make<V>(5, -10, 15, -20));

    V c = a;
    c += b;
    EXPECT_EQ(c, a + b);
    c -= b;
    EXPECT_EQ(c, a);
    c *= 4;
    EXPECT_EQ(c, a * 4);
    c /= 4;
    EXPECT_EQ(c, a);

    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a != a);
    EXPECT_EQ(V(), Make<V>(0, 0, 0, 0));
}

TYPED_TEST(VectorTyped, NormalizeGivesUnitLengthSameDirection) {
    using V = TypeParam;
    // Leading components give integer lengths: (3,-4) is 5, (3,-4,12) is 13, and with 84 added
    // sqrt(7225) is 85.
    const V v = Make<V>(3, -4, 12, 84);
    const V n = Normalize(v);
    EXPECT_NEAR(Length(n), 1.0f, 1e-6f);
    // A unit vector along v has a dot product with v equal to v's length.
    EXPECT_NEAR(Dot(n, v), Length(v), 1e-4f);
}

TYPED_TEST(VectorTyped, NormalizeOfZeroIsZero) {
    using V = TypeParam;
    // Zero has no direction, so the expected result is zero rather than a division by a zero
    // length.
    EXPECT_EQ(Normalize(V()), V());
}

TYPED_TEST(VectorTyped, LerpInterpolatesAndExtrapolates) {
    using V = TypeParam;
    const V a = Make<V>(2, 4, 6, 8);
    const V b = Make<V>(4, 0, -6, 8);
    EXPECT_EQ(Lerp(a, b, 0), a);
    EXPECT_EQ(Lerp(a, b, 1), b);
    // Lerp follows a + (b - a) * t: at 0.5 that is (3, 2, 0, 8), at 2 it is (2+4, 4-8, 6-24, 8) =
    // (6, -4, -18, 8).
    EXPECT_EQ(Lerp(a, b, 0.5f), Make<V>(3, 2, 0, 8));
    EXPECT_EQ(Lerp(a, b, 2), Make<V>(6, -4, -18, 8));
}

TEST(Vector, DotAndLength) {
    EXPECT_EQ(Dot(Vector2(1, 2), Vector2(3, -4)), -5);
    EXPECT_EQ(Dot(Vector3(1, 2, 3), Vector3(4, -5, 6)), 12);
    EXPECT_EQ(Dot(Vector4(1, 2, 3, 4), Vector4(-1, 1, -1, 1)), 2);

    EXPECT_EQ(Length(Vector2(3, 4)), 5);
    EXPECT_EQ(Length(Vector3(2, 3, 6)), 7);
    EXPECT_EQ(Length(Vector4(1, 2, 2, 4)), 5);
    // LengthSq skips the square root: 4 + 9 + 36 = 49.
    EXPECT_EQ(LengthSq(Vector3(2, 3, 6)), 49);
}

TEST(Vector, CrossProduct) {
    struct Case {
        Vector3 a, b, expected;
    };
    // Covers the cyclic axis order, a reversed pair with negated result, (2*6-3*5, 3*4-1*6,
    // 1*5-2*4) = (-3, 6, -3), and parallel vectors giving zero.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}}, {{1, 2, 3}, {2, 4, 6}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cross(c.a, c.b), c.expected)
            << "(" << c.a.x << "," << c.a.y << "," << c.a.z << ") x (" << c.b.x << "," << c.b.y
            << "," << c.b.z << ")";
    }
}

TEST(Vector, OperationsAreUsableInConstantExpressions) {
    // Compiles only if Cross, scaling and addition are constexpr; (0,0,1)*2 + (1,1,1) is (1,1,3).
    constexpr Vector3 v = Cross(Vector3(1, 0, 0), Vector3(0, 1, 0)) * 2 + Vector3(1, 1, 1);
    static_assert(v == Vector3(1, 1, 3));
    static_assert(Dot(Vector4(Vector3(1, 2, 3), 4), Vector4(1, 1, 1, 1)) == 10);
}

}  // namespace
}  // namespace quor::math

/*
 * Tests the scene-graph frame's local position, scale and at/up/right basis, and the offset matrix
 * that Update builds from them. Moves change only the stored local position, and rotations change
 * only the axes. The offset matrix changes only on Update, and getPos stays at the origin in these
 * tests.
 */
#include "graph/Frame.h"

#include <gtest/gtest.h>

#include "support/MathMatchers.h"

namespace quor::graph {
namespace {

using math::Matrix;
using math::Vector3;
using test::Near;
// A quarter turn, chosen so each turned axis lands on a unit axis and the expected vectors are
// exact up to rounding.
constexpr float kHalfPi = 1.57079632679f;

TEST(Frame, FreshFrameUpdatesToIdentity) {
    Frame frame;
    frame.Update();
    EXPECT_EQ(*frame.getOffsetMatrix(), Matrix::Identity());
    EXPECT_EQ(*frame.getMatrix(), Matrix::Identity());
    EXPECT_EQ(*frame.getScale(), Vector3(1, 1, 1));
    EXPECT_EQ(frame.getRotationMatrix(), nullptr);
}

TEST(Frame, PositionGoesIntoTheLastRowUnscaled) {
    Frame frame;
    frame.setPos(1, 2, 3);
    frame.setScale(4, 5, 6);
    frame.Update();
    // Scale fills the diagonal and the position goes into the last row unscaled: position (1,2,3)
    // with scale (4,5,6) gives a diagonal of 4,5,6 and a last row of 1,2,3,1.
    EXPECT_TRUE(
        Near(*frame.getOffsetMatrix(), Matrix(4, 0, 0, 0, 0, 5, 0, 0, 0, 0, 6, 0, 1, 2, 3, 1)));
    EXPECT_EQ(*frame.getPos(), Vector3(1, 2, 3));
}

TEST(Frame, MovesChangeOnlyTheLocalPosition) {
    struct Case {
        const char* name;
        void (*move)(Frame&);
        Vector3 local;
    };
    const Case cases[] = {
        {"Walk", [](Frame& f) { f.Walk(2); }, {0, 0, 2}},
        {"Strafe", [](Frame& f) { f.Strafe(2); }, {2, 0, 0}},
        {"Fly", [](Frame& f) { f.Fly(2); }, {0, 2, 0}},
        {"Move", [](Frame& f) { f.Move(1, 2, 3); }, {1, 2, 3}},
        {"Walk along a turned axis",
         [](Frame& f) {
             // After a quarter turn about y, at points along +x, so Walk(3) moves the local
             // position to (3,0,0).
             f.RotateY(kHalfPi);
             f.Walk(3);
         },
         {3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame;
        c.move(frame);
        EXPECT_TRUE(Near(*frame.getLocalPos(), c.local));
        // Moves touch only the local position; getPos, read without an Update, stays at the
        // origin.
        EXPECT_EQ(*frame.getPos(), Vector3(0, 0, 0));
    }
}

TEST(Frame, ScaleAddsAndSetScaleReplaces) {
    Frame frame;
    // Scale adds to the current scale, so 1+1 gives 2 on each axis; setScale below replaces the
    // scale outright.
    frame.Scale(1, 1, 1);
    EXPECT_EQ(*frame.getScale(), Vector3(2, 2, 2));
    frame.Update();
    EXPECT_TRUE(Near(*frame.getOffsetMatrix(), math::Scaling(2, 2, 2)));
    frame.setScale(Vector3(3, 1, 1));
    EXPECT_EQ(*frame.getScale(), Vector3(3, 1, 1));
}

TEST(Frame, RotationsTurnTheNamedAxesAboutTheirOwnAxis) {
    struct Case {
        const char* name;
        void (*rotate)(Frame&);
        Vector3 at, up, right;
    };
    const Case cases[] = {
        {"RotateY", [](Frame& f) { f.RotateY(kHalfPi); }, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"RotateX", [](Frame& f) { f.RotateX(kHalfPi); }, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"RotateZ", [](Frame& f) { f.RotateZ(kHalfPi); }, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {"Rotate about y",
         [](Frame& f) {
             f.Rotate({0, 1, 0}, kHalfPi);
         },
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, -1}},
        {"RotateY then RotateX about the turned right axis",
         [](Frame& f) {
             // RotateY leaves right at (0,0,-1); RotateX then turns about that axis, taking at
             // from (1,0,0) to (0,-1,0) and up from (0,1,0) to (1,0,0).
             f.RotateY(kHalfPi);
             f.RotateX(kHalfPi);
         },
         {0, -1, 0},
         {1, 0, 0},
         {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame;
        c.rotate(frame);
        EXPECT_TRUE(Near(*frame.getAt(), c.at));
        EXPECT_TRUE(Near(*frame.getUp(), c.up));
        EXPECT_TRUE(Near(*frame.getRight(), c.right));
        // Rotations never touch the rotation vector or the matrices.
        EXPECT_EQ(*frame.getRotation(), Vector3(0, 0, 0));
        EXPECT_EQ(*frame.getOffsetMatrix(), Matrix::Identity());
    }
}

TEST(Frame, TurnedFrameHoldsItsAxesInTheColumns) {
    Frame frame;
    frame.RotateY(kHalfPi);
    frame.Update();
    // The columns hold right, up and at: column 0 is (0,0,-1), column 1 is (0,1,0) and column 2 is
    // (1,0,0).
    EXPECT_TRUE(
        Near(*frame.getOffsetMatrix(), Matrix(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1)));
}

TEST(Frame, UpdateRebuildsAnOrthonormalBasisFromAt) {
    Frame frame;
    const Vector3 longAt(0, 0, 5), skewedUp(3, 3, 3);
    frame.setAt(&longAt);
    frame.setUp(&skewedUp);
    // Update normalises at, so (0,0,5) becomes (0,0,1), and rebuilds up and right perpendicular to
    // it, so the skewed up (3,3,3) ends as (0,1,0).
    frame.Update();
    EXPECT_TRUE(Near(*frame.getAt(), {0, 0, 1}));
    EXPECT_TRUE(Near(*frame.getUp(), {0, 1, 0}));
    EXPECT_TRUE(Near(*frame.getRight(), {1, 0, 0}));
}

TEST(Frame, SetIdentityRestoresTheBasisButNotTheMatrices) {
    Frame frame;
    frame.RotateZ(0.3f);
    frame.setPos(4, 5, 6);
    frame.Update();
    const Matrix turned = *frame.getOffsetMatrix();
    // setIdentity resets the axes and the position but leaves the offset matrix from the last
    // Update in place until the next Update.
    frame.setIdentity();
    EXPECT_EQ(*frame.getAt(), Vector3(0, 0, 1));
    EXPECT_EQ(*frame.getRight(), Vector3(1, 0, 0));
    EXPECT_EQ(*frame.getPos(), Vector3(0, 0, 0));
    EXPECT_EQ(*frame.getOffsetMatrix(), turned);
}

}  // namespace
}  // namespace quor::graph

// Approximate comparisons of vectors and matrices for tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "math/Matrix.h"
#include "math/Vector.h"

namespace quor::test {

// Passes when every component differs by at most tolerance; a NaN component fails because its
// comparison is false.
inline ::testing::AssertionResult Near(const math::Vector3& actual, const math::Vector3& expected,
                                       float tolerance = 1e-5f) {
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not near ("
           << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline ::testing::AssertionResult Near(const math::Matrix& actual, const math::Matrix& expected,
                                       float tolerance = 1e-5f) {
    // Scans rows, then columns, and reports only the first element that is out of tolerance.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Written as a negated test so that a NaN element counts as a mismatch.
            if (!(std::fabs(actual.m[r][c] - expected.m[r][c]) <= tolerance)) {
                std::ostringstream text;
                // The message lists every row of the actual matrix, so the whole value is shown.
                for (int i = 0; i < 4; ++i) {
                    text << "\n  (" << actual.m[i][0] << ", " << actual.m[i][1] << ", "
                         << actual.m[i][2] << ", " << actual.m[i][3] << ")";
                }
                // Labels are one-based: m[1][2] is reported as element _23.
                return ::testing::AssertionFailure()
                       << "element _" << r + 1 << c + 1 << " is " << actual.m[r][c] << ", expected "
                       << expected.m[r][c] << "; rows:" << text.str();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quor::test

#pragma once

// Comparison of planar point lists for the geometry tests.

#include <gtest/gtest.h>

#include <QVector>
#include <QVector2D>

namespace ka::testing {

/// Same length, and each point within tolerance of its counterpart in x and y.
inline void ExpectPoints(const QVector<QVector2D>& actual, const QVector<QVector2D>& expected, float tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), tolerance) << "point " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), tolerance) << "point " << i;
    }
}

} // namespace ka::testing

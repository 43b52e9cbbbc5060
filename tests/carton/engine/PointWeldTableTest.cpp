/*
 * Checks that PointWeldTable gives equal points one index, numbers new points in the order they
 * arrive, and copies the distinct points into part of a larger list.
 */
#include "carton/engine/PointWeldTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

TEST(PointWeldTableTest, Indexes)
{
    // NaN is not equal even to itself, so a repeated NaN point has to receive a new index each
    // time.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        QVector<QVector2D> points;
        QVector<int> indexes;
    };
    const Case cases[] = {
        {"equal points weld", {{1.5f, 2.5f}, {3, 4}, {1.5f, 2.5f}}, {0, 1, 0}},
        {"one cell, two points", {{0.25f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.25f}}, {0, 1, 0}},
        {"floors -1 and 0", {{-0.5f, 0}, {0.5f, 0}, {-0.5f, 0}}, {0, 1, 0}},
        {"floors 65536 apart share a cell", {{1, 1}, {65537, 1}, {1, 65537}, {65537, 1}}, {0, 1, 2, 1}},
        {"NaN never welds", {{nan, 1}, {nan, 1}, {2, nan}}, {0, 1, 2}},
        {"beyond the int range", {{1e20f, -1e20f}, {-1e20f, 1e20f}, {1e20f, -1e20f}}, {0, 1, 0}},
        {"seventh decimal", {{0.1234567f, 0}, {0.1234568f, 0}}, {0, 1}},
    };
    for (const Case& c : cases) {
        // A new table for each case makes the indexes start again from 0.
        ka::PointWeldTable table;
        QVector<int> indexes;
        for (const QVector2D& p : c.points)
            indexes.append(table.Index(p));
        EXPECT_EQ(indexes, c.indexes) << c.name;
        // Indexes are handed out without gaps, so the count is the highest one plus one.
        EXPECT_EQ(table.Count(), *std::max_element(c.indexes.cbegin(), c.indexes.cend()) + 1) << c.name;
    }
}

TEST(PointWeldTableTest, CopyPoints)
{
    const QVector2D sentinel(-7, -7);
    ka::PointWeldTable table;
    for (const QVector2D& p : {QVector2D(1, 2), QVector2D(3, 4), QVector2D(1, 2), QVector2D(5, 6)})
        table.Index(p);
    // The four calls leave three distinct points, which belong in slots 10 to 12. The sentinels
    // before and after them show up a write outside that range.
    QVector<QVector2D> out(14, sentinel);
    table.CopyPoints(out, 10);
    QVector<QVector2D> expected(10, sentinel);
    expected << QVector2D(1, 2) << QVector2D(3, 4) << QVector2D(5, 6) << sentinel;
    EXPECT_EQ(out, expected);

    // Too short a list is left as it is beyond its end.
    QVector<QVector2D> shortList(11, sentinel);
    // Only slot 10 exists from the offset on, so just the first point fits.
    table.CopyPoints(shortList, 10);
    EXPECT_EQ(shortList.last(), QVector2D(1, 2));
    EXPECT_EQ(shortList.size(), 11);

    QVector<QVector2D> untouched(3, sentinel);
    ka::PointWeldTable().CopyPoints(untouched, 0);
    EXPECT_EQ(untouched, QVector<QVector2D>(3, sentinel));
}

} // namespace

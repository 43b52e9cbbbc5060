#include "model/core/Plane.h"

#include "model/SingleObjectFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using ka::Plane;

TEST(PlaneTest, Forms)
{
    struct Case
    {
        const char* name;
        Plane plane;
        QVector3D normal;
        float dist;
    };
    Plane normalised(QVector3D(0, 0, 2), 6);
    normalised.Normalise();
    Plane divided(QVector3D(2, 4, 4), 6);
    divided /= 2;
    const Case cases[] = {
        {"normal and point", Plane(QVector3D(0, 0, 2), QVector3D(0, 0, 3)), {0, 0, 1}, 3},
        {"three points", Plane(QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)), {0, 0, 1}, 0},
        {"three points reversed", Plane(QVector3D(0, 0, 0), QVector3D(0, 1, 0), QVector3D(1, 0, 0)), {0, 0, -1}, 0},
        {"as given", Plane(QVector3D(0, 0, 2), 6), {0, 0, 2}, 6},
        {"four numbers", Plane(1, 2, 3, 4), {1, 2, 3}, 4},
        {"normalised in place", normalised, {0, 0, 1}, 3},
        {"normalised copy", Plane(QVector3D(0, 3, 4), 10).Normalised(), {0, 0.6f, 0.8f}, 2},
        {"divided", Plane(QVector3D(2, 4, 4), 6) / 2, {1, 2, 2}, 3},
        {"divided in place", divided, {1, 2, 2}, 3},
        {"negated", -Plane(QVector3D(0, 1, 0), 5), {0, -1, 0}, -5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plane.normal, c.normal) << c.name;
        EXPECT_FLOAT_EQ(c.plane.dist, c.dist) << c.name;
    }
    const Plane p(QVector3D(0, 0, 2), QVector3D(0, 0, 3));
    EXPECT_EQ(p.Distance({0, 0, 5}), 2.0f);
    EXPECT_EQ(p.Distance({0, 0, 0}), -3.0f);
    EXPECT_TRUE(p.IsSimilar(Plane(QVector3D(0, 0.01f, 1).normalized(), 3.01f), 0.001f, 0.02f));
    EXPECT_FALSE(p.IsSimilar(-p, 1.9f, 1.9f));
}

TEST(PlaneTest, IntersectSegment)
{
    const Plane plane(QVector3D(0, 0, 1), 3);
    struct Case
    {
        const char* name;
        QVector3D a, b;
        bool hit;
        QVector3D at;
    };
    const Case cases[] = {
        {"reaches it at its end", {0, 0, 0}, {0, 0, 3}, true, {0, 0, 3}},
        {"crosses", {1, 1, 2}, {1, 1, 5}, true, {1, 1, 3}},
        {"short", {0, 0, 0}, {0, 0, 2}, false, {}},
        {"parallel", {0, 0, 1}, {4, 0, 1}, false, {}},
        {"in the plane", {0, 0, 3}, {4, 0, 3}, false, {}},
    };
    for (const Case& c : cases) {
        QVector3D hit(9, 9, 9);
        EXPECT_EQ(plane.IntersectSegment(c.a, c.b, hit), c.hit) << c.name;
        EXPECT_EQ(hit, c.hit ? c.at : QVector3D(9, 9, 9)) << c.name;
    }
}

// Stores only a normal, as a file written without "dist" would.
struct NormalOnly : ka::Serialise
{
    void Read(ka::DocumentReader&) override {}
    void Write(ka::DocumentWriter& writer) const override { writer.WriteValue(QStringLiteral("normal"), QVector3D(1, 0, 0)); }
};

TEST(PlaneTest, ArchiveRoundTrip)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("plane"));
    const Plane stored(QVector3D(0.6f, 0, -0.8f), -2.5f);
    ka::SaveSingleObject(folder + QStringLiteral("/plane.dat"), stored);
    Plane read(QVector3D(1, 1, 1), 1);
    ka::LoadSingleObject(folder + QStringLiteral("/plane.dat"), read);
    EXPECT_EQ(read.normal, stored.normal);
    EXPECT_EQ(read.dist, stored.dist);

    ka::SaveSingleObject(folder + QStringLiteral("/normal.dat"), NormalOnly());
    Plane partial(QVector3D(0, 0, 1), 7);
    ka::LoadSingleObject(folder + QStringLiteral("/normal.dat"), partial);
    EXPECT_EQ(partial.normal, QVector3D(1, 0, 0));
    EXPECT_EQ(partial.dist, 7.0f);
}

} // namespace

#include "carton/engine/CartonFold.h"
#include "model/Model.h"

#include <gtest/gtest.h>

#include <QtMath>

namespace {

ka::Mesh FlaggedMesh(int flags)
{
    return ka::Mesh(flags);
}

int Add(ka::Model& model, int parent, int meshFlags = -1)
{
    ka::Node node;
    node.parent = parent;
    if (meshFlags >= 0) {
        model.meshes.append(FlaggedMesh(meshFlags));
        node.meshes.append(quint32(model.meshes.size() - 1));
    }
    model.nodes.append(node);
    const int index = model.nodes.size() - 1;
    if (parent >= 0)
        model.nodes[parent].children.append(quint32(index));
    return index;
}

TEST(CartonFoldPick, FaceNodesBelowAFold)
{
    ka::Model model;
    const int fold = Add(model, -1);
    const int front = Add(model, fold, 0x04);  // a face: taken alone
    const int plain = Add(model, fold, 0x01);  // no face flag: nothing
    const int group = Add(model, fold);        // a part whose first child is a face side
    const int side = Add(model, group, 0x10);
    const int other = Add(model, group, 0x01);
    const int bare = Add(model, fold);         // a part whose first child is no side
    Add(model, bare, 0x04);
    const int empty = Add(model, fold);        // neither meshes nor children
    Q_UNUSED(plain);
    Q_UNUSED(empty);
    const auto id = [&model](int index) { return uint(model.nodes[index].Id()); };
    EXPECT_EQ(ka::FoldFaceNodeIds(model, model.nodes[fold]),
              (QVector<uint>{id(front), id(group), id(side), id(other)}));
    // A child index beyond the list (a damaged file) is passed over.
    model.nodes[fold].children.append(999);
    EXPECT_EQ(ka::FoldFaceNodeIds(model, model.nodes[fold]).size(), 4);
    EXPECT_TRUE(ka::FoldFaceNodeIds(model, model.nodes[front]).isEmpty());
}

TEST(CartonFoldPick, ProfileAnglesAreSignedTurns)
{
    // Segments of 30 from the origin, each turned from the one before.
    const auto profile = [](const QVector<double>& turns) {
        QVector<QPointF> points{QPointF(0, 0)};
        double heading = 0.0;
        for (double t : turns) {
            heading += t;
            const double r = qDegreesToRadians(heading);
            // Straight up (-y) turned as QTransform::rotate turns.
            points.append(points.last() + QPointF(30.0 * std::sin(r), -30.0 * std::cos(r)));
        }
        return points;
    };
    struct Case
    {
        QVector<double> turns;
        QVector<float> angles;
    };
    const Case cases[] = {
        {{0.0, 45.0}, {0.0f, 45.0f}},
        {{90.0, -30.0}, {90.0f, -30.0f}},
        {{190.0}, {-170.0f}},           // beyond 180 is the signed turn the other way
        {{180.0}, {180.0f}},
        {{20.04}, {20.0f}},             // within 0.1 of a degree
        {{20.3}, {20.3f}},
        {{0.05}, {0.0f}},               // no turn
        {{359.95}, {0.0f}},
        {{-0.05}, {0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns.first());
        const QVector<float> angles = ka::CurveProfileAngles(profile(c.turns));
        ASSERT_EQ(angles.size(), c.angles.size());
        for (int i = 0; i < angles.size(); ++i)
            EXPECT_NEAR(angles[i], c.angles[i], 1e-3f) << i;
    }
    EXPECT_TRUE(ka::CurveProfileAngles({}).isEmpty());
    EXPECT_TRUE(ka::CurveProfileAngles({QPointF(1, 1)}).isEmpty());
    EXPECT_EQ(ka::CurveProfileAngles({QPointF(1, 1), QPointF(1, 1)}), QVector<float>{0.0f});
}

} // namespace

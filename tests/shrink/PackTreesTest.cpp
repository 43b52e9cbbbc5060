#include "shrink/PackTrees.h"

#include "model/Model.h"
#include "geometry/FilmBoxModel.h"

#include <gtest/gtest.h>

namespace {

ka::Model BoxWithoutTrees(const QVector3D& at)
{
    ka::Model model = ka::testing::FilmBoxModel(at, QVector3D(10, 6, 8));
    model.meshTrees.clear();
    return model;
}

int TrianglesNear(const ka::Model& model, const QVector3D& centre)
{
    QVector<QVector3D> corners;
    return model.CollectTrianglesInBoxBuilt(ka::AABoundingBox(centre - QVector3D(1, 1, 1), centre + QVector3D(1, 1, 1)),
                                            ka::Model::NoOverrides(), corners, true);
}

// The simulation's copies of the pack carry trees built once: the same copies tick after tick while
// the models stay, and new ones (whose trees see the change) once a model changed or the
// selection did.
TEST(PackTrees, CopiesAreBuiltOnceAndAgainWhenAModelChanges)
{
    QVector<ka::Model> models{BoxWithoutTrees(QVector3D()), BoxWithoutTrees(QVector3D(100, 0, 0))};
    const QVector<ka::Model>& read = models; // reads must not detach the arrays the copies share
    ASSERT_TRUE(read[0].meshTrees.isEmpty());
    ka::PackTrees trees;
    const QVector<ka::Model>& first = trees.For(models, {0, 1, 7});
    ASSERT_EQ(first.size(), 2) << "an index past the models is skipped";
    ASSERT_EQ(first[0].meshTrees.size(), first[0].meshes.size());
    const QVector3D corner = read[0].meshes[0].vertices[0];
    EXPECT_GT(TrianglesNear(first[0], corner), 0);
    EXPECT_TRUE(read[0].meshTrees.isEmpty()) << "the document's model is left as it was";
    const void* built = first[0].meshTrees.constData();

    for (int tick = 0; tick < 3; ++tick) {
        const QVector<ka::Model>& again = trees.For(models, {0, 1});
        ASSERT_EQ(again.size(), 2);
        EXPECT_EQ(again[0].meshTrees.constData(), built) << "tick " << tick << " built the trees again";
    }

    // A moved vertex: its neighbourhood is found where it went, not where it was.
    const QVector3D far(-500, -500, -500);
    models[0].meshes[0].vertices[0] = far;
    const QVector<ka::Model>& moved = trees.For(models, {0, 1});
    ASSERT_EQ(moved.size(), 2);
    EXPECT_GT(TrianglesNear(moved[0], far), 0);
    EXPECT_EQ(moved[1].meshTrees.constData(), trees.For(models, {0, 1})[1].meshTrees.constData());

    // Another selection: the copies follow it.
    const QVector<ka::Model>& other = trees.For(models, {1});
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(TrianglesNear(other[0], far), 0);
    EXPECT_GT(TrianglesNear(other[0], read[1].meshes[0].vertices[0]), 0);

    // A copy of the cache (an undo snapshot of the film) starts empty and builds its own.
    ka::PackTrees copy(trees);
    EXPECT_NE(copy.For(models, {1})[0].meshTrees.constData(), trees.For(models, {1})[0].meshTrees.constData());
}

} // namespace

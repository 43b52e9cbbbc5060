#include "geometry/PackScene.h"

#include "model/Model.h"
#include "model/SegmentHit.h"
#include "geometry/FilmBoxModel.h"

#include <gtest/gtest.h>

#include <QMatrix4x4>

#include <cmath>
#include <random>

namespace {

// Two boxes of 6 × 4² × 2 triangles under an empty root: one in place, one turned and moved, and
// turned further by an override.
struct TwoBoxes
{
    ka::Model model;
    ka::Model::Overrides overrides;
    QMatrix4x4 placed[2];

    TwoBoxes()
    {
        const ka::Model box = ka::testing::FilmBoxModel(QVector3D(), QVector3D(10, 6, 8));
        model.meshes = box.meshes;
        ka::Node root;
        root.children = {1, 2};
        ka::Node first;
        first.meshes = {0};
        first.parent = 0;
        ka::Node second;
        second.meshes = {0};
        second.parent = 0;
        second.transformation.translate(60, 5, -3);
        second.transformation.rotate(30, QVector3D(0, 1, 1).normalized());
        model.nodes = {root, first, second};
        model.rootNode = 0;
        model.RebuildMeshTrees();
        QMatrix4x4 turn;
        turn.rotate(20, QVector3D(1, 0, 0));
        overrides.insert(model.nodes[2].Id(), turn);
        placed[1] = model.nodes[2].transformation * turn;
    }
};

ka::SegmentHit ModelNearest(ka::Model& model, const ka::Model::Overrides& overrides, const QVector3D& from,
                            const QVector3D& to, int sides, bool& found)
{
    const QList<ka::SegmentHit*> hits = model.RayIntersect(from, to, overrides, sides);
    ka::SegmentHit nearest;
    found = false;
    for (const ka::SegmentHit* h : hits) {
        if (!found || h->t < nearest.t) {
            nearest = *h;
            found = true;
        }
    }
    qDeleteAll(hits);
    return nearest;
}

TEST(PackSceneTest, CastsAsTheModelsOwnQuery)
{
    TwoBoxes boxes;
    const ka::PackScene scene(boxes.model, boxes.overrides);
    EXPECT_EQ(scene.TriangleCount(), 2 * boxes.model.meshes[0].faces.FaceCount());
    const ka::Mesh& mesh = boxes.model.meshes[0];
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int c = 0; c < 400; ++c) {
        // A segment from outside through an inner point of a face, tilted up to about 35°: on a
        // convex box the first face it meets is that face, seen from the front.
        const int node = c % 2;
        const int face = int(unit(random) * float(mesh.faces.FaceCount() - 1));
        const uint* f = mesh.faces.Face(face);
        // Barycentric weights of at least 0.2 each.
        float u = unit(random), v = unit(random);
        if (u + v > 1.0f) {
            u = 1.0f - u;
            v = 1.0f - v;
        }
        const float a = 0.2f + 0.4f * u, b = 0.2f + 0.4f * v;
        const QMatrix4x4& world = boxes.placed[node];
        const QVector3D p0 = world.map(mesh.vertices[int(f[0])]), p1 = world.map(mesh.vertices[int(f[1])]),
                        p2 = world.map(mesh.vertices[int(f[2])]);
        const QVector3D target = p0 + a * (p1 - p0) + b * (p2 - p0);
        const QVector3D n = QVector3D::crossProduct(p1 - p0, p2 - p0).normalized();
        const QVector3D tilt(unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f);
        const QVector3D from = target + 20.0f * (n + 0.7f * tilt).normalized();
        const QVector3D inward = (target - from).normalized();
        const QVector3D to = target + 0.3f * inward;
        const QVector3D through = target + 60.0f * inward;

        ka::SegmentHit front;
        ASSERT_TRUE(scene.Nearest(from, to, 1, front)) << c;
        EXPECT_EQ(front.faceIndex, face) << c;
        EXPECT_EQ(front.nodeId, boxes.model.nodes[node + 1].Id()) << c;
        EXPECT_EQ(front.meshId, mesh.Id()) << c;
        EXPECT_EQ(front.side, 1);
        EXPECT_LT((front.point - target).length(), 1e-3f) << c;
        EXPECT_LT((front.normal - n).length(), 1e-4f) << c;
        EXPECT_TRUE(scene.Any(from, to, 1));

        for (int sides : {1, 2, 3}) {
            bool expected = false;
            const ka::SegmentHit reference =
                ModelNearest(boxes.model, boxes.overrides, from, through, sides, expected);
            ASSERT_TRUE(expected);
            ka::SegmentHit hit;
            ASSERT_EQ(scene.Nearest(from, through, sides, hit), expected) << c << " " << sides;
            ASSERT_EQ(scene.Any(from, through, sides), expected) << c << " " << sides;
            if (!expected)
                continue;
            EXPECT_NEAR(hit.t, reference.t, 1e-4f) << c << " " << sides;
            EXPECT_EQ(hit.side, reference.side) << c << " " << sides;
            EXPECT_LT((hit.normal - reference.normal).length(), 1e-4f) << c << " " << sides;
            EXPECT_LT((hit.point - reference.point).length(), 1e-3f) << c << " " << sides;
        }
        // Inside the box, short of its faces, nothing is met; going back out only a back face.
        ka::SegmentHit back;
        EXPECT_FALSE(scene.Any(to, to - 0.2f * inward, 3)) << c;
        EXPECT_FALSE(scene.Nearest(to, from, 1, back)) << c;
        ASSERT_TRUE(scene.Nearest(to, from, 2, back)) << c;
        EXPECT_EQ(back.side, 2);
        EXPECT_EQ(back.faceIndex, face) << c;
        EXPECT_LT((back.normal + n).length(), 1e-4f) << c;
    }
    ka::SegmentHit hit;
    EXPECT_FALSE(scene.Nearest(QVector3D(1, 1, 1), QVector3D(1, 1, 1), 3, hit));
}

// Segments from around the first box through it towards points on the second: every node's
// nearest hit, in the model's walk order, as the model's own query gives them.
TEST(PackSceneTest, HitsAsTheModelsOwnQuery)
{
    TwoBoxes boxes;
    const ka::PackScene scene(boxes.model, boxes.overrides);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int both = 0;
    // One list for every cast: each cast replaces what the one before left.
    ka::PackScene::HitList hits;
    for (int c = 0; c < 300; ++c) {
        const QVector3D from = QVector3D(-40, 0, 0) + QVector3D(10 * unit(random), 4 * unit(random), 4 * unit(random));
        const QVector3D target = boxes.placed[1].map(QVector3D(8 * unit(random), 5 * unit(random), 7 * unit(random)));
        const QVector3D to = from + 1.3f * (target - from);
        for (int sides : {1, 2, 3}) {
            const QList<ka::SegmentHit*> reference = boxes.model.RayIntersect(from, to, boxes.overrides, sides);
            scene.Hits(from, to, sides, hits);
            ASSERT_EQ(hits.size(), reference.size()) << c << " " << sides;
            both += hits.size() == 2 ? 1 : 0;
            for (int i = 0; i < hits.size(); ++i) {
                const ka::SegmentHit& h = hits[i];
                const ka::SegmentHit& r = *reference[i];
                EXPECT_EQ(h.nodeId, r.nodeId) << c << " " << sides;
                EXPECT_EQ(h.meshId, r.meshId) << c << " " << sides;
                EXPECT_EQ(h.faceIndex, r.faceIndex) << c << " " << sides;
                EXPECT_EQ(h.side, r.side) << c << " " << sides;
                EXPECT_NEAR(h.t, r.t, 1e-4f) << c << " " << sides;
                EXPECT_LT((h.point - r.point).length(), 1e-3f) << c << " " << sides;
                EXPECT_LT((h.normal - r.normal).length(), 1e-4f) << c << " " << sides;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(h.weights[k], r.weights[k], 1e-3f) << c << " " << sides;
            }
            qDeleteAll(reference);
        }
    }
    // Most casts meet both boxes (of 900, with the sides of each).
    EXPECT_GT(both, 450);
    // A segment of no length, and a model whose ray tests are off, meet nothing: each cast leaves
    // only its own hits in the list, here one on the first box's near face and then none.
    scene.Hits(QVector3D(-40, 0, 0), QVector3D(0, 0, 0), 3, hits);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_NEAR(hits[0].point.x(), -10.0f, 1e-4f);
    scene.Hits(QVector3D(1, 1, 1), QVector3D(1, 1, 1), 3, hits);
    EXPECT_TRUE(hits.isEmpty());
    scene.Hits(QVector3D(-40, 0, 0), QVector3D(0, 0, 0), 3, hits);
    boxes.model.SetRayTestsEnabled(false);
    ka::PackScene(boxes.model, boxes.overrides).Hits(QVector3D(-40, 0, 0), QVector3D(100, 0, 0), 3, hits);
    EXPECT_TRUE(hits.isEmpty());
}

// Faces that are not plain triangles: a two-corner face and one naming a vertex the mesh does not
// have are left out, a quad takes part through its first three corners, and every hit names the
// face of the mesh it lies on.
TEST(PackSceneTest, FacesBeyondTrianglesKeepTheirIndices)
{
    ka::Mesh mesh;
    mesh.vertices = {QVector3D(0, 0, 0),    QVector3D(10, 0, 0),   QVector3D(10, 10, 0),
                     QVector3D(0, 10, 0),   QVector3D(-10, -10, 5), QVector3D(30, -10, 5),
                     QVector3D(-10, 30, 5)};
    mesh.faces.AddFace({0, 1});
    mesh.faces.AddFace({0, 1, 2, 3});
    mesh.faces.AddFace({0, 1, 99});
    mesh.faces.AddFace({4, 5, 6});
    ka::Model model;
    model.meshes = {mesh};
    ka::Node node;
    node.meshes = {0};
    model.nodes = {node};
    model.rootNode = 0;
    const ka::PackScene scene(model, ka::Model::NoOverrides());
    EXPECT_EQ(scene.TriangleCount(), 2);

    struct Case
    {
        QVector3D from, to;
        int face, side;
        float t;
    };
    // From above onto the big triangle; from below onto the quad's first three corners (x > y),
    // and where only its fourth corner lies (x < y) through the quad onto the big triangle's back.
    const Case cases[] = {
        {QVector3D(7, 3, 20), QVector3D(7, 3, -20), 3, 1, 0.375f},
        {QVector3D(7, 3, -20), QVector3D(7, 3, 20), 1, 2, 0.5f},
        {QVector3D(3, 7, -20), QVector3D(3, 7, 20), 3, 2, 0.625f},
    };
    ka::PackScene::HitList hits;
    for (const Case& c : cases) {
        scene.Hits(c.from, c.to, 3, hits);
        ASSERT_EQ(hits.size(), 1) << c.face;
        EXPECT_EQ(hits[0].faceIndex, c.face);
        EXPECT_EQ(hits[0].side, c.side) << c.face;
        EXPECT_NEAR(hits[0].t, c.t, 1e-5f) << c.face;
    }
}

TEST(PackSceneTest, KeptWhileTheModelIsUnchanged)
{
    TwoBoxes boxes;
    ka::PackScenes scenes;
    const ka::PackScene& first = scenes.For(boxes.model, boxes.overrides);
    const ka::Model copy = boxes.model;
    EXPECT_EQ(&scenes.For(copy, boxes.overrides), &first);
    EXPECT_NE(&scenes.For(boxes.model), &first);
    EXPECT_EQ(&scenes.For(boxes.model, boxes.overrides), &first);

    // Moving the first box away: the kept scene no longer matches, the new one sees the move.
    const QVector3D from(0, 0, 30), to(0, 0, 0);
    ka::SegmentHit hit;
    ASSERT_TRUE(first.Nearest(from, to, 1, hit));
    EXPECT_NEAR(hit.point.z(), 8.0f, 1e-4f);
    for (QVector3D& v : boxes.model.meshes[0].vertices)
        v += QVector3D(0, 0, 1000);
    EXPECT_FALSE(first.Matches(boxes.model, boxes.overrides));
    const ka::PackScene& moved = scenes.For(boxes.model, boxes.overrides);
    EXPECT_FALSE(moved.Nearest(from, to, 3, hit));
    // The copy still has the old vertices, and its scene.
    EXPECT_TRUE(first.Matches(copy, boxes.overrides));

    boxes.model.SetRayTestsEnabled(false);
    const ka::PackScene& off = scenes.For(boxes.model, boxes.overrides);
    EXPECT_EQ(off.TriangleCount(), 0);
    EXPECT_FALSE(off.Any(QVector3D(0, 0, 1030), QVector3D(0, 0, 1000), 3));
}

// The sharp corners of a box of 6 × 4² × 2 triangles: its 8 corners and the 3 inner points of
// each of its 12 edges, each pointing out along the mean of its faces' directions; the faces'
// inner points are flat. A scene of the moved box finds them where the box went.
TEST(PackSceneTest, SharpCornersOfTheBoxEdges)
{
    ka::Model box = ka::testing::FilmBoxModel(QVector3D(), QVector3D(10, 6, 8));
    ka::PackScenes scenes;
    const auto check = [](const QVector<ka::PackScene::Corner>& corners, const QVector3D& centre) {
        ASSERT_EQ(corners.size(), 8 + 12 * 3);
        for (const ka::PackScene::Corner& c : corners) {
            const QVector3D p = c.point - centre;
            // On an edge at least two of the three coordinates are at the box's half sizes.
            const QVector3D onFace(std::abs(std::abs(p.x()) - 10) < 1e-4f, std::abs(std::abs(p.y()) - 6) < 1e-4f,
                                   std::abs(std::abs(p.z()) - 8) < 1e-4f);
            ASSERT_GE(onFace.x() + onFace.y() + onFace.z(), 2.0f) << p.x() << " " << p.y() << " " << p.z();
            QVector3D expected;
            for (int k = 0; k < 3; ++k)
                expected[k] = onFace[k] > 0.0f ? (p[k] > 0.0f ? 1.0f : -1.0f) : 0.0f;
            EXPECT_LT((c.out - expected.normalized()).length(), 1e-4f) << p.x() << " " << p.y() << " " << p.z();
        }
    };
    box.RebuildMeshTrees();
    const ka::PackScene& first = scenes.For(box);
    check(first.SharpCorners(box), QVector3D());
    EXPECT_EQ(&first.SharpCorners(box), &first.SharpCorners(box));

    for (QVector3D& v : box.meshes[0].vertices)
        v += QVector3D(100, 0, 0);
    const ka::PackScene& moved = scenes.For(box);
    ASSERT_FALSE(moved.SharpCorners(box).isEmpty());
    check(moved.SharpCorners(box), QVector3D(100, 0, 0));
}

} // namespace

namespace {

// A point lies inside the pack when it is inside one of its closed parts, whether in the middle,
// just under a face, or in a part turned by its node and an override; points beside, over a face
// or in line with an edge lie outside.
TEST(PackSceneTest, EnclosesThePointsInsideItsParts)
{
    const TwoBoxes boxes;
    const ka::PackScene scene(boxes.model, boxes.overrides);
    const struct
    {
        QVector3D point;
        bool inside;
    } cases[] = {
        {QVector3D(0, 0, 0), true},           {QVector3D(9.9f, 5.9f, 7.9f), true},
        {QVector3D(-9.95f, 0, 0), true},      {QVector3D(10.05f, 0, 0), false},
        {QVector3D(0, 6.05f, 0), false},      {QVector3D(10.0f, 6.5f, 0), false},
        {QVector3D(30, 0, 0), false},         {boxes.placed[1].map(QVector3D(1, 1, 1)), true},
        {boxes.placed[1].map(QVector3D(0, 0, 8.2f)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2 %3").arg(c.point.x()).arg(c.point.y()).arg(c.point.z())));
        EXPECT_EQ(scene.Encloses(c.point, 200.0f), c.inside);
    }
}

} // namespace

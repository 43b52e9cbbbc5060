/*
 * Runs the four legacy mesh builders on small hand-made shapes and pins what they append to a
 * model: nodes, names, flags, vertex order, winding, normals, weights and texture coordinates. The
 * tests start from a model that holds only a root at index 0, so appended nodes begin at 1 and
 * meshes at 0, and the checks index by that order. Winding is compared through flat index lists
 * where the order is fixed, and through cross products where facing or area is what counts.
 */
#include "carton/engine/CartonCreate.h"
#include "carton/engine/CartonFold.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"

#include <gtest/gtest.h>

namespace {

using ka::Model;

// Flattens the faces into one index list, so winding and triangle order can be compared in a
// single check. Corner counts are read per face; two triangles give six entries.
QVector<uint> Triangles(const ka::Mesh& mesh)
{
    QVector<uint> out;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        for (int k = 0; k < mesh.faces.FaceVertexCount(f); ++k)
            out.append(mesh.faces.Face(f)[k]);
    }
    return out;
}

Model WithRoot()
{
    Model model;
    // The root must exist before a builder runs, because the tests pass 0 as the parent index and
    // expect that node's children to grow.
    model.nodes.append(ka::Node());
    model.rootNode = 0;
    return model;
}

TEST(LegacyFaceMesh, MakesTheSurfaceNodeAndMesh)
{
    Model model = WithRoot();
    const QVector<QVector2D> points = {{0, 0}, {10, 0}, {10, -5}, {0, -5}};
    // Index 9 is outside the four points, so {0, 9, 1} must vanish without disturbing the two
    // triangles before it. The y values here are already negative and are stored unchanged, unlike
    // in the connect meshes.
    ka::AddLegacyFaceMesh(0, 7, points, {0, 1, 2, 0, 2, 3, 0, 9, 1}, 0, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1,
                          "Front", model);
    ka::AddLegacyFaceMesh(0, 7, points, {0, 1, 2, 0, 2, 3}, 1, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 0, "Back",
                          model);
    ASSERT_EQ(model.nodes.size(), 3);
    EXPECT_EQ(model.nodes[0].children, (QVector<quint32>{1, 2}));
    // References into the node and mesh vectors are taken only after both calls, since a further
    // append could reallocate the storage and leave them dangling.
    const ka::Node& front = model.nodes[1];
    EXPECT_EQ(front.name, QStringLiteral("Face7-Front"));
    EXPECT_EQ(front.parent, 0);
    EXPECT_EQ(front.meshes, QVector<quint32>{0});
    const ka::Mesh& a = model.meshes[0];
    const ka::Mesh& b = model.meshes[1];
    EXPECT_EQ(a.name, QStringLiteral("Mesh7-Front"));
    EXPECT_EQ(b.name, QStringLiteral("Mesh7-Back"));
    EXPECT_EQ(a.flags, 0x4);
    EXPECT_EQ(b.flags, 0x8);
    EXPECT_EQ(a.primitiveTypes, 4u);
    EXPECT_EQ(b.materialIndex, 1u);
    EXPECT_EQ(a.vertices[2], QVector3D(10, -5, 0));
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(b.normals, QVector<QVector3D>(4, QVector3D(0, 0, -1)));
    EXPECT_EQ(a.tangents, QVector<QVector3D>(4, QVector3D(1, 0, 0)));
    EXPECT_EQ(a.weights, QVector<float>(4, 1.0f));
    EXPECT_EQ(a.textureCoords, (QVector<QVector<QVector3D>>{QVector<QVector3D>(4, QVector3D())}));
    // Two components (u and v) for the first texture channel and none for the second, matching the
    // single channel checked above.
    EXPECT_EQ(a.numUVComponents, (QVector<quint32>{2, 0}));
    // The triangle naming a missing point is left out; the back runs the other way round.
    EXPECT_EQ(Triangles(a), (QVector<uint>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Triangles(b), (QVector<uint>{2, 1, 0, 3, 2, 0}));
    EXPECT_FALSE(ka::MeshHasZeroFirstWeight(a));
}

TEST(LegacyConnectMeshes, MakesHingeStripsAndEndWalls)
{
    ka::DielineEdge fold;
    fold.points = {{10, 20}, {15, 20}, {30, 20}};
    ka::DielineEdge linked;
    linked.points = {{40, 20}, {60, 20}};
    // One input case: ends[s] holds the indices of segment s's end points A and B within edges[s].
    // The edges are borrowed pointers, so fold and linked must outlive the rows. The segments
    // field counts those expected to survive.
    struct Row {
        QVector<const ka::DielineEdge*> edges;
        QVector<QPair<int, int>> ends;
        int segments;
    };
    // The first row runs backwards, from point 2 to point 0, so A is (30, 20) and B is (10, 20).
    // The last row has no segments, yet all four nodes and three meshes are still expected.
    const Row rows[] = {{{&fold}, {{2, 0}}, 1},
                        {{&fold, &linked, &linked}, {{0, 2}, {0, 1}, {1, 0}}, 3},
                        // A segment whose end is not a point of its edge is left out.
                        {{&fold, &linked}, {{0, 2}, {0, 5}}, 1},
                        {{}, {}, 0}};
    for (const Row& row : rows) {
        Model model = WithRoot();
        ka::AddLegacyConnectMeshes(0, 7, row.edges, row.ends, {1, 0, 0}, "Connect", model);
        // A failed assertion here leaves the whole test, so the remaining rows are not run either.
        ASSERT_EQ(model.nodes.size(), 5);
        const QStringList names = {"Face7-Connect", "Face7-Connect-Front", "Face7-Connect-Back", "Face7-Connect-Side"};
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(model.nodes[n + 1].name, names[n]);
        EXPECT_EQ(model.nodes[1].children, (QVector<quint32>{2, 3, 4}));
        EXPECT_TRUE(model.nodes[1].meshes.isEmpty());
        ASSERT_EQ(model.meshes.size(), 3);
        const ka::Mesh& front = model.meshes[0];
        const ka::Mesh& back = model.meshes[1];
        const ka::Mesh& side = model.meshes[2];
        EXPECT_EQ(side.name, QStringLiteral("Mesh7-Connect-Side"));
        // Packs three flags into one comparison: front 0x4 stays, back 0x8 moves to 0x80 and side
        // 0x10 moves to 0x1000.
        EXPECT_EQ(front.flags | back.flags << 4 | side.flags << 8, 0x4 | 0x80 | 0x1000);
        EXPECT_EQ(side.materialIndex, 2u);
        EXPECT_EQ(front.vertices.size(), 4 * row.segments);
        EXPECT_EQ(front.faces.FaceCount(), 2 * row.segments);
        EXPECT_EQ(side.vertices.size(), 8 * row.segments);
        EXPECT_EQ(side.faces.FaceCount(), 4 * row.segments);
        EXPECT_EQ(side.weights.size(), side.vertices.size());
        // Reading through value(0) yields an empty list if the channel is absent, so the row
        // without segments cannot index out of range.
        EXPECT_EQ(side.textureCoords.value(0).size(), side.vertices.size());
        if (row.segments == 0)
            continue;
        EXPECT_TRUE(ka::MeshHasZeroFirstWeight(front));
        EXPECT_EQ(back.normals.first(), QVector3D(0, 0, -1));
        for (int s = 0; s < row.segments; ++s) {
            // Output segment s can be matched with input s only because the dropped segment is the
            // last in its row. A bad one placed earlier would shift the later pairs.
            const ka::DielineEdge& edge = *row.edges[s];
            const QVector3D a(edge.points[row.ends[s].first], 0);
            const QVector3D b(edge.points[row.ends[s].second], 0);
            // Dieline y is negated on the way into the mesh: (30, 20) becomes (30, -20, 0).
            const QVector3D fa(a.x(), -a.y(), 0), fb(b.x(), -b.y(), 0);
            EXPECT_EQ(front.vertices.mid(4 * s, 4), (QVector<QVector3D>{fa, fb, fa, fb}));
            // Both long sides of the strip lie on the same line, so it has no width at rest; only
            // the weights 0 and 1 tell the coinciding vertices apart.
            EXPECT_EQ(front.weights.mid(4 * s, 4), (QVector<float>{0, 0, 1, 1}));
            EXPECT_EQ(side.vertices.mid(8 * s, 8), (QVector<QVector3D>{fa, fa, fa, fa, fb, fb, fb, fb}));
            EXPECT_EQ(side.weights.mid(8 * s, 8), (QVector<float>{0, 0, 1, 1, 0, 0, 1, 1}));
            EXPECT_EQ(side.textureCoords[0][8 * s + 1], QVector3D(0, 1, 0));
            // Fold vector (1, 0, 0): the walls at A face -x, those at B +x.
            for (int v = 0; v < 4; ++v) {
                // The four vertices of a wall coincide, so its normal can't come from the
                // triangles and has to follow the fold vector. In the first row A lies at x = 30,
                // right of B, and its wall still faces -x.
                EXPECT_LT((side.normals[8 * s + v] - QVector3D(-1, 0, 0)).length(), 1e-5f);
                EXPECT_LT((side.normals[8 * s + 4 + v] - QVector3D(1, 0, 0)).length(), 1e-5f);
            }
        }
        const QVector<uint> frontTriangles = Triangles(front);
        EXPECT_EQ(frontTriangles.mid(0, 6), (QVector<uint>{2, 1, 0, 2, 3, 1}));
        EXPECT_EQ(Triangles(back).mid(0, 6), (QVector<uint>{0, 1, 2, 1, 3, 2}));
        // The wall at A winds like the back strip. The one at B winds like the front strip with 4
        // added, 2, 1, 0 becoming 6, 5, 4, because the two walls face opposite ways.
        EXPECT_EQ(Triangles(side).mid(0, 12), (QVector<uint>{0, 1, 2, 1, 3, 2, 6, 5, 4, 6, 7, 5}));
    }
}

// Unit normal by the right-hand rule: it points at the viewer who sees the corners run
// counter-clockwise. The triangle needs a real area, as a collapsed one gives a zero vector.
QVector3D TriangleFacing(const ka::Mesh& mesh, int f)
{
    const uint* t = mesh.faces.Face(f);
    const QVector3D& a = mesh.vertices[int(t[0])];
    return QVector3D::crossProduct(mesh.vertices[int(t[1])] - a, mesh.vertices[int(t[2])] - a).normalized();
}

TEST(LegacySideMesh, SplitsSharpCornersAndSmoothsTheRest)
{
    Model model = WithRoot();
    // Clockwise (y up) square, closed, as a face's outline is handed over.
    const QVector<QVector2D> square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    ka::AddLegacySideMesh(0, 4, {square}, 0.5f, model);
    ASSERT_EQ(model.meshes.size(), 1);
    const ka::Mesh& side = model.meshes[0];
    EXPECT_EQ(model.nodes[1].name, QStringLiteral("Face4-Side"));
    EXPECT_EQ(side.name, QStringLiteral("Mesh4-Side"));
    EXPECT_EQ(side.flags, 0x10);
    EXPECT_EQ(side.materialIndex, 2u);
    // Each of the four corners is sharp and needs a top and bottom pair for both adjoining walls:
    // 4 * 2 * 2 = 16 vertices. Four walls of two triangles make 8 faces.
    EXPECT_EQ(side.vertices.size(), 16);
    EXPECT_EQ(side.faces.FaceCount(), 8);
    // Flat walls facing out of the face; pairs stay top over bottom.
    for (int f = 0; f < side.faces.FaceCount(); ++f) {
        const QVector3D facing = TriangleFacing(side, f);
        for (int k = 0; k < 3; ++k) {
            const int v = int(side.faces.Face(f)[k]);
            EXPECT_LT((side.normals[v] - facing).length(), 1e-5f) << f;
            // Measured from the square's centre at the vertex's own height, so a positive product
            // means the wall faces outwards.
            EXPECT_GT(QVector3D::dotProduct(facing, side.vertices[v] - QVector3D(5, 5, side.vertices[v].z())), 0) << f;
        }
    }
    for (int v = 0; v < side.vertices.size(); v += 2) {
        EXPECT_EQ(side.vertices[v].z(), 5.0f);
        EXPECT_EQ(side.vertices[v + 1].z(), -5.0f);
        EXPECT_EQ(side.vertices[v].toVector2D(), side.vertices[v + 1].toVector2D());
    }
    EXPECT_EQ(side.weights, QVector<float>(16, 1.0f));

    // Open lines: u restarts per line; a gentle bend keeps one smooth pair; noise around 0 at the
    // end is not a closed loop.
    Model open = WithRoot();
    const QVector<QVector2D> bend = {{0, 0}, {10, 0}, {20, 3}};
    const QVector<QVector2D> almost = {{0, 20}, {10, 20}, {10, 30}, {0.00001f, 20}};
    ka::AddLegacySideMesh(0, 4, {bend, almost}, 0.5f, open);
    const ka::Mesh& band = open.meshes[0];
    // bend: 3 pairs; almost: 4 pairs and a copy at each of its two corners (90 and 135 degrees).
    EXPECT_EQ(band.vertices.size(), 6 + 8 + 4);
    // Two vertices per outline step are not enough to count walls: bend has two and almost has
    // three, at two triangles each.
    EXPECT_EQ(band.faces.FaceCount(), 4 + 6);
    // The middle point of bend is 10 along the line, and the factor 0.5 turns that into u = 5; v
    // is 0 on top and 1 at the bottom. Vertex 6 is the first of the second line, after bend's
    // three pairs.
    EXPECT_EQ(band.textureCoords[0][2], QVector3D(5, 0, 0));
    EXPECT_EQ(band.textureCoords[0][3], QVector3D(5, 1, 0));
    EXPECT_EQ(band.textureCoords[0][6], QVector3D(0, 0, 0));
    const QVector3D n1 = TriangleFacing(band, 0), n2 = TriangleFacing(band, 2);
    // Vertex 2 is shared by both walls of bend, so its normal is the normalized sum of theirs.
    // Triangles 0 and 2 are the first of each wall.
    EXPECT_LT((band.normals[2] - (n1 + n2).normalized()).length(), 1e-5f);
}

TEST(LegacyCutoutMeshes, FillTheCutoutsFrontAndBack)
{
    Model model = WithRoot();
    const QVector<QVector2D> hole = {{2, 2}, {6, 2}, {6, 5}, {2, 5}};
    ka::AddLegacyCutoutMeshes(0, 9, {hole}, model);
    ASSERT_EQ(model.nodes.size(), 4);
    EXPECT_EQ(model.nodes[1].name, QStringLiteral("Face9-Cutout"));
    EXPECT_EQ(model.nodes[2].name, QStringLiteral("Face9-Cutout-Front"));
    EXPECT_EQ(model.nodes[3].name, QStringLiteral("Face9-Cutout-Back"));
    const ka::Mesh& front = model.meshes[0];
    const ka::Mesh& back = model.meshes[1];
    // The same front and back bits as on the face meshes, 0x4 and 0x8, combined with 0x20.
    EXPECT_EQ(front.flags, 0x24);
    EXPECT_EQ(back.flags, 0x28);
    EXPECT_EQ(front.vertices.size(), 4);
    EXPECT_EQ(front.vertices, back.vertices);
    ASSERT_EQ(front.faces.FaceCount(), back.faces.FaceCount());
    float area = 0.0f;
    for (int f = 0; f < front.faces.FaceCount(); ++f) {
        const uint* a = front.faces.Face(f);
        const uint* b = back.faces.Face(f);
        EXPECT_EQ((QVector<uint>{a[0], a[1], a[2]}), (QVector<uint>{b[2], b[1], b[0]}));
        const QVector3D& p = front.vertices[int(a[0])];
        // Signed area, so a triangle wound the wrong way would subtract. The sum must reach 4 * 3
        // = 12 however the rectangle is split, which leaves the choice of diagonal open.
        area += QVector3D::crossProduct(front.vertices[int(a[1])] - p, front.vertices[int(a[2])] - p).z() / 2;
    }
    EXPECT_FLOAT_EQ(area, 12.0f);
    EXPECT_EQ(back.normals, QVector<QVector3D>(4, QVector3D(0, 0, -1)));
    EXPECT_EQ(front.textureCoords[0].size(), 4);
}

} // namespace

/*
 * Builds MeshTopology from small models and checks what it offers: a welded half-edge structure
 * over the faces of chosen nodes, an update of its positions when nodes move, and the unfolding of
 * a label onto the surface. A topology is built first, and its positions are then updated or
 * labels wrapped on it. Its node and mesh ids tie it to a model, so renaming ids and copying a
 * model are checked as well. The label tests use shapes whose lengths are known: a cylinder, a box
 * and a flat grid.
 */
#include "model/MeshTopology.h"
#include "model/SurfaceTestModels.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <map>

namespace {

using ka::Mesh;
using ka::MeshTopology;
using ka::Model;
using namespace ka::testing;

// Faces may have any number of corners; some tests pass a quad on purpose, to get a face that the
// topology cannot use.
Mesh TriangleMesh(const QVector<QVector3D>& points, const QVector<QVector<uint>>& faces)
{
    Mesh mesh;
    mesh.primitiveTypes = 4;
    mesh.vertices = points;
    for (const QVector<uint>& f : faces) {
        QVector<int> indices;
        for (uint i : f)
            indices.append(int(i));
        mesh.faces.AddFace(indices);
    }
    return mesh;
}

QVector3D FrameColumn(const QMatrix3x3& m, int c)
{
    return QVector3D(m(0, c), m(1, c), m(2, c));
}

// The welded vertices that stand for more than one source vertex.
int SharedVertexCount(const MeshTopology& topology)
{
    int shared = 0;
    for (const MeshTopology::Vertex& v : topology.weldedVertices)
        shared += v.nodeIds.size() > 1 ? 1 : 0;
    return shared;
}

TEST(MeshTopology, SeamOfTwoMeshesWeldsIntoOneVertexPerPointWithTwinHalfEdges)
{
    // Two 4 x 3 grids meeting along x = 0; the right one is off by 0.0005 along the seam.
    const Mesh left = GridMesh(4, 3, QVector3D(-8, 0, 0), QVector2D(8, 6));
    const Mesh right = GridMesh(4, 3, QVector3D(0.0005f, 0, 0), QVector2D(8, 6));
    Model model = SingleNodeModel({left, right});
    const int nodeId = model.nodes[0].Id();
    const MeshTopology topology(model, {nodeId});

    // Each grid has 4 x 3 cells of two triangles, so 24 faces, and 5 x 4 = 20 vertices. Together
    // that is 48 faces, 144 half-edges and 40 vertices, less the 4 pairs welded along the seam.
    ASSERT_EQ(topology.faces.size(), 48);
    EXPECT_EQ(topology.halfEdges.size(), 144);
    EXPECT_EQ(topology.weldedVertices.size(), 2 * 20 - 4);
    EXPECT_EQ(SharedVertexCount(topology), 4);
    for (const MeshTopology::Vertex& v : topology.weldedVertices) {
        if (v.nodeIds.size() < 2)
            continue;
        // The welded point keeps the left mesh's position; an average of 0 and 0.0005 would miss
        // this tolerance.
        EXPECT_NEAR(v.position.x(), 0.0f, 1e-6f);
        // Both entries name the same node, as it holds both meshes; the mesh ids tell the two
        // source vertices apart, in mesh order.
        EXPECT_EQ(v.nodeIds, (QVector<int>{nodeId, nodeId}));
        EXPECT_EQ(v.meshIds, (QVector<int>{model.meshes[0].Id(), model.meshes[1].Id()}));
    }
    // Three seam cells: three half-edges on each side, each the twin of one on the other side.
    int crossing = 0, border = 0;
    for (int h = 0; h < topology.halfEdges.size(); ++h) {
        const MeshTopology::HalfEdge& edge = topology.halfEdges[h];
        if (edge.twin < 0) {
            ++border;
            continue;
        }
        const MeshTopology::HalfEdge& twin = topology.halfEdges[edge.twin];
        EXPECT_EQ(twin.twin, h);
        // Twins run in opposite directions, each starting where the other ends. vertex is the
        // start of a half-edge, so its end is the start of the next one.
        EXPECT_EQ(twin.vertex, topology.halfEdges[edge.next].vertex);
        EXPECT_EQ(topology.halfEdges[twin.next].vertex, edge.vertex);
        // Faces 0 to 23 belong to the left grid and 24 to 47 to the right one.
        crossing += (edge.face < 24) != (twin.face < 24) ? 1 : 0;
    }
    EXPECT_EQ(crossing, 6);
    // Left without a twin are the top and bottom edges, 4 + 4 for each grid, and 3 on either outer
    // side.
    EXPECT_EQ(border, 8 + 8 + 3 + 3);
    // For a node with two meshes the entry is the start of the later one, not face 0.
    EXPECT_EQ(topology.nodeFirstFaces.value(nodeId), 24);
    EXPECT_EQ(topology.placements.size(), 2);
}

TEST(MeshTopology, WeldsWithinOneThousandthAlsoAcrossCellBoundaries)
{
    // The selection box is centred on the origin, so x = 5 is a cell boundary and x = 2.5 is not.
    struct Case
    {
        float x, gap;
        bool welds;
    } cases[] = {{5.0f, 0.0009f, true}, {5.0f, 0.0011f, false}, {2.5f, 0.0009f, true}, {2.5f, 0.0011f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " gap " << c.gap);
        // The gap is split evenly round x: at 5 with a gap of 0.0009 the points lie at 4.99955 and
        // 5.00045, in two neighbouring cells, so a search of one cell would miss the pair. The
        // corners at -10 and 10 fix the selection box.
        const Mesh mesh = TriangleMesh({{-10, -1, 0}, {c.x - c.gap / 2, 0, 0}, {-10, 1, 0},
                                        {c.x + c.gap / 2, 0, 0}, {10, -1, 0}, {10, 1, 0}},
                                       {{0, 1, 2}, {3, 4, 5}});
        Model model = SingleNodeModel({mesh});
        const MeshTopology topology(model, {model.nodes[0].Id()});
        EXPECT_EQ(topology.weldedVertices.size(), c.welds ? 5 : 6);
    }
}

// Faces that cannot be used keep their index, so face numbers still agree with the mesh, but they
// get no half-edges. A mesh with flag 0x10 or with primitive types 4 | 2, a deleted node and a
// node that is not listed add no faces at all.
TEST(MeshTopology, UnusableFacesKeepTheirPlaceAndSkippedSourcesContributeNothing)
{
    // A quad, a triangle with two equal corners, then a good triangle.
    Mesh mixed = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {0, 1, 1}, {0, 1, 2}});
    Mesh flagged = BuildBoxMesh(1, QVector3D(5, 0, 0));
    flagged.flags = 0x10;
    Mesh lines = BuildBoxMesh(1, QVector3D(10, 0, 0));
    lines.primitiveTypes = 4 | 2;
    Model model = SingleNodeModel({mixed, flagged, lines, BuildBoxMesh(1, QVector3D(0, 5, 0)),
                                   BuildBoxMesh(1, QVector3D(0, 10, 0)), BuildBoxMesh(1, QVector3D(0, 15, 0))});
    model.nodes[0].meshes = {0, 1, 2};
    const int deleted = AppendNode(model, QStringLiteral("deleted"), 0, {3});
    // Deleting a node does not reach its children: the child added below is still used.
    model.nodes[deleted].deleted = true;
    const int child = AppendNode(model, QStringLiteral("child"), deleted, {4});
    const int unlisted = AppendNode(model, QStringLiteral("unlisted"), 0, {5});

    const QVector<int> ids{model.nodes[0].Id(), model.nodes[deleted].Id(), model.nodes[child].Id()};
    const MeshTopology topology(model, ids);
    ASSERT_EQ(topology.faces.size(), 3 + 12);
    EXPECT_EQ(topology.faces[0].halfEdge, -1);
    EXPECT_EQ(topology.faces[1].halfEdge, -1);
    // Half-edges are numbered without gaps for unusable faces, so face 2 starts at half-edge 0,
    // not 6.
    EXPECT_EQ(topology.faces[2].halfEdge, 0);
    EXPECT_EQ(topology.halfEdges[0].face, 2);
    EXPECT_EQ(topology.nodeFirstFaces.value(model.nodes[0].Id()), 0);
    // The two meshes left out in between took no face numbers, so the child's box starts right
    // after face 2.
    EXPECT_EQ(topology.nodeFirstFaces.value(model.nodes[child].Id()), 3);
    EXPECT_FALSE(topology.nodeFirstFaces.contains(model.nodes[deleted].Id()));
    EXPECT_FALSE(topology.nodeMatrixHashes.contains(model.nodes[unlisted].Id()));
    // The good triangle uses three of the four points and the box has 8 corners; point 3, which
    // belongs to the quad alone, gets no welded vertex.
    EXPECT_EQ(topology.weldedVertices.size(), 3 + 8);
    // The boxes left out at x = 5 and x = 10 would break this bound.
    for (const MeshTopology::Vertex& v : topology.weldedVertices)
        EXPECT_LT(v.position.x(), 2.0f);

    // A rebuild with another list forgets the old start faces and hashes.
    MeshTopology rebuilt = topology;
    rebuilt.Build(model, model.nodes[unlisted].Id());
    EXPECT_EQ(rebuilt.nodeFirstFaces.keys(), QList<int>{model.nodes[unlisted].Id()});
    EXPECT_EQ(rebuilt.nodeMatrixHashes.keys(), QList<int>{model.nodes[unlisted].Id()});
    EXPECT_EQ(rebuilt.faces.size(), 12);
}

TEST(MeshTopology, FaceFramesAreOrthonormalWithTheWorldNormalLast)
{
    Model model = SingleNodeModel({BuildBoxMesh(2)});
    // The rotation makes world and mesh directions differ, so using the wrong space for the frame
    // would show.
    model.nodes[0].transformation.rotate(30, QVector3D(1, 1, 0));
    const MeshTopology topology(model, {model.nodes[0].Id()});
    ASSERT_EQ(topology.faces.size(), 12);
    for (const MeshTopology::Face& face : topology.faces) {
        const QVector3D t = FrameColumn(face.frame, 0), u = FrameColumn(face.frame, 1), n = FrameColumn(face.frame, 2);
        EXPECT_NEAR(QVector3D::dotProduct(t, u), 0.0f, 1e-6f);
        EXPECT_NEAR(QVector3D::dotProduct(t, n), 0.0f, 1e-6f);
        EXPECT_NEAR(QVector3D::crossProduct(t, u).distanceToPoint(n), 0.0f, 1e-5f);
        EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
        EXPECT_NEAR(face.normal.length(), 1.0f, 1e-6f);
        // face.normal is in the mesh's own space, while the third frame column is the same
        // direction in the world.
        EXPECT_NEAR(n.distanceToPoint(model.nodes[0].transformation.mapVector(face.normal)), 0.0f, 1e-5f);
    }
    // The closed box: every half-edge has a twin.
    for (const MeshTopology::HalfEdge& edge : topology.halfEdges)
        EXPECT_GE(edge.twin, 0);
}

TEST(MeshTopology, UpdatePositionsFollowsMovedNodesOnly)
{
    Model model = SingleNodeModel({BuildBoxMesh(2), BuildBoxMesh(2, QVector3D(5, 0, 0))});
    model.nodes[0].meshes = {0};
    // The second node is a child of the first, so its own shift passes through the parent's
    // transformation.
    const int second = AppendNode(model, QStringLiteral("second"), 0, {1});
    model.nodes[0].transformation.translate(1, 2, 3);
    model.nodes[0].transformation.rotate(20, QVector3D(0, 0, 1));
    const QVector<int> ids{model.nodes[0].Id(), model.nodes[second].Id()};
    MeshTopology topology(model, ids);
    const MeshTopology before = topology;

    topology.UpdatePositions(model, model.WorldTransforms());
    ASSERT_EQ(topology.weldedVertices.size(), before.weldedVertices.size());
    for (int i = 0; i < before.weldedVertices.size(); ++i)
        EXPECT_EQ(topology.weldedVertices[i].position, before.weldedVertices[i].position);
    for (int i = 0; i < before.faces.size(); ++i)
        EXPECT_EQ(topology.faces[i].frame, before.faces[i].frame);
    EXPECT_EQ(topology.nodeMatrixHashes, before.nodeMatrixHashes);

    // Moving the second node moves its vertices and leaves the first node's alone.
    model.nodes[second].transformation.translate(0, 0, 7);
    topology.UpdatePositions(model, model.WorldTransforms());
    const int secondId = model.nodes[second].Id();
    for (int i = 0; i < before.weldedVertices.size(); ++i) {
        const QVector3D shift = topology.weldedVertices[i].position - before.weldedVertices[i].position;
        if (before.weldedVertices[i].nodeIds[0] == secondId)
            EXPECT_NEAR(shift.distanceToPoint(model.nodes[0].transformation.mapVector(QVector3D(0, 0, 7))), 0.0f,
                        1e-4f);
        else
            EXPECT_EQ(shift, QVector3D());
    }
    EXPECT_NE(topology.nodeMatrixHashes.value(secondId), before.nodeMatrixHashes.value(secondId));
    for (int i = 0; i < before.faces.size(); ++i)
        EXPECT_NEAR(FrameColumn(topology.faces[i].frame, 2).distanceToPoint(FrameColumn(before.faces[i].frame, 2)),
                    0.0f, 1e-5f);
}

TEST(MeshTopology, FlexibleModelUsesTheBlendedPositions)
{
    Model model = SingleNodeModel({BuildBoxMesh(2)});
    model.animMeshes = {BuildBoxMesh(4, QVector3D(10, 0, 0))};
    model.metadata.modelType = ka::ModelMetaData::Flexible;
    model.metadata.interpolation = 0.25f;
    MeshTopology topology(model, {model.nodes[0].Id()});
    ASSERT_EQ(topology.weldedVertices.size(), 8);
    // The expected corner lies a quarter of the way from the base mesh to the animation mesh. A
    // corner at x = 1 whose target is at 12 goes to 1 + 11 * 0.25 = 3.75.
    const auto blended = [&model](int i) {
        const QVector3D& base = model.meshes[0].vertices[i];
        return base + (model.animMeshes[0].vertices[i] - base) * 0.25f;
    };
    for (const MeshTopology::Vertex& v : topology.weldedVertices)
        EXPECT_NEAR(v.position.distanceToPoint(blended(v.vertexIndices[0])), 0.0f, 1e-5f);

    model.nodes[0].transformation.translate(0, 5, 0);
    // The update must keep the blend and move it by the node's shift; falling back to the base
    // vertices would fail here.
    topology.UpdatePositions(model, model.WorldTransforms());
    for (const MeshTopology::Vertex& v : topology.weldedVertices)
        EXPECT_NEAR(v.position.distanceToPoint(blended(v.vertexIndices[0]) + QVector3D(0, 5, 0)), 0.0f, 1e-5f);
}

TEST(MeshTopology, RemapNodeIdsRenamesNodesAndMeshesAndKeepsTheRest)
{
    Model model = SingleNodeModel({BuildBoxMesh(2)});
    const int nodeId = model.nodes[0].Id();
    const int meshId = model.meshes[0].Id();
    // 999999 stands for an id that the model does not have; it stays in nodeIds all the same.
    MeshTopology topology(model, {nodeId, 999999});
    const MeshTopology before = topology;

    topology.RemapNodeIds({});
    EXPECT_EQ(topology.nodeIds, before.nodeIds);
    EXPECT_EQ(topology.nodeFirstFaces, before.nodeFirstFaces);

    // One map serves node and mesh ids together. Ids missing from it stay as they are, and entries
    // that match nothing are ignored.
    topology.RemapNodeIds({{nodeId, 70001}, {meshId, 70002}, {12345678, 1}});
    EXPECT_EQ(topology.nodeIds, (QVector<int>{70001, 999999}));
    EXPECT_EQ(topology.nodeFirstFaces.keys(), QList<int>{70001});
    EXPECT_EQ(topology.nodeMatrixHashes.value(70001), before.nodeMatrixHashes.value(nodeId));
    for (const MeshTopology::Vertex& v : topology.weldedVertices) {
        EXPECT_EQ(v.nodeIds, QVector<int>{70001});
        EXPECT_EQ(v.meshIds, QVector<int>{70002});
    }
}

TEST(MeshTopology, CopiedModelKeepsAWorkingTopology)
{
    Model source = SingleNodeModel({BuildBoxMesh(2)});
    ka::Label shrink;
    shrink.flags = ka::Label::ShrinkSleeve;
    shrink.validNodes = {quint32(source.nodes[0].Id())};
    source.labels = {shrink};
    source.shrinkMembranes[shrink.ContentHash()].Build(source, source.nodes[0].Id());

    Model copy;
    copy.CopyFrom(source);
    ASSERT_EQ(copy.shrinkMembranes.size(), 1);
    MeshTopology membrane = copy.shrinkMembranes.begin().value();
    // The membrane must name the copied node, not the source's, to follow that node when it moves.
    EXPECT_EQ(membrane.nodeIds, QVector<int>{copy.nodes[0].Id()});
    // The copy's membrane still finds its meshes: moving the copied node moves it.
    copy.nodes[0].transformation.translate(3, 0, 0);
    const QVector3D was = membrane.weldedVertices[0].position;
    membrane.UpdatePositions(copy, copy.WorldTransforms());
    EXPECT_NEAR(membrane.weldedVertices[0].position.distanceToPoint(was + QVector3D(3, 0, 0)), 0.0f, 1e-5f);
}

// ---- Label wrapping ------------------------------------------------------------------------

struct WrappedCylinder
{
    static constexpr int kSegments = 64;
    static constexpr float kRadius = 30.0f;
    Model model;
    MeshTopology topology;
    int nodeId = 0;
    // The front face at mid height whose first corner lies on the +z column.
    int startFace = 0;
    QVector3D origin;

    explicit WrappedCylinder(int rings = 40, float height = 80.0f)
    {
        model = SingleNodeModel({CylinderMesh(kSegments, rings, kRadius, height, false)});
        nodeId = model.nodes[0].Id();
        topology.Build(model, nodeId);
        // Each ring has 64 cells of two triangles, so ring 20 and column 32 give face 2 * (20 * 64
        // + 32) = 2624 for the default size. Column 32 is the one on +z, where origin lies.
        startFace = 2 * (rings / 2 * kSegments + kSegments / 2);
        origin = QVector3D(0, 0, kRadius);
    }
};

float ChordLength()
{
    // Labels unfold over flat facets, so one column is a chord wide, 2 * 30 * sin(pi / 64) or
    // about 2.944, and not the arc of the true circle.
    return 2.0f * WrappedCylinder::kRadius * float(std::sin(M_PI / WrappedCylinder::kSegments));
}

TEST(MeshTopologyWrap, LabelOnCylinderKeepsEdgeLengthsAndFollowsArcLength)
{
    WrappedCylinder cylinder;
    const Mesh& mesh = cylinder.model.meshes[0];
    const auto& lists = cylinder.topology.WrapLabel(cylinder.origin, QVector3D(0, 1, 0), cylinder.nodeId,
                                                    cylinder.startFace, QRectF(), 100, 50, true);
    // WrapLabel gives two lists: the first covers the left half of the label, the second the right
    // half.
    ASSERT_EQ(lists.size(), 2);
    const float chord = ChordLength();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::map<int, QVector2D> label;
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const MeshTopology::PlacedVertex& p : lists[pass]) {
            ASSERT_EQ(p.vertexIndices.size(), 1);
            label[p.vertexIndices[0]] = p.labelPosition;
            minX = std::min(minX, p.labelPosition.x());
            maxX = std::max(maxX, p.labelPosition.x());
            minY = std::min(minY, p.labelPosition.y());
            maxY = std::max(maxY, p.labelPosition.y());
            // x is the length round the facets from the origin's column, y the height.
            const int column = p.vertexIndices[0] % WrappedCylinder::kSegments;
            // Column 32 is x = 0 and each column away from it adds a chord, so column 35 lies at
            // about 8.83.
            EXPECT_NEAR(p.labelPosition.x(), float(column - WrappedCylinder::kSegments / 2) * chord, 1e-3f);
            EXPECT_NEAR(p.labelPosition.y(), p.position.y(), 1e-3f);
        }
        // The unfolding stops one facet beyond the label's border, and reaches at most one facet
        // into the other half (at the corners, where the centre line crosses the border).
        const float outer = pass == 0 ? -minX : maxX;
        const float inner = pass == 0 ? maxX : -minX;
        EXPECT_GE(outer, 50.0f);
        EXPECT_LE(outer, 50.0f + chord);
        EXPECT_LE(inner, chord + 1e-3f);
        EXPECT_GE(maxY, 25.0f);
        // Half the label's height is 25 and a ring is 80 / 40 = 2 high, so the unfolding may reach
        // up to 27.
        EXPECT_LE(maxY, 27.0f);
        EXPECT_LE(minY, -25.0f);
        EXPECT_GE(minY, -27.0f);

        int edges = 0;
        for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
            const uint* idx = mesh.faces.Face(f);
            for (int k = 0; k < 3; ++k) {
                const int a = int(idx[k]), b = int(idx[(k + 1) % 3]);
                if (!label.count(a) || !label.count(b))
                    continue;
                ++edges;
                const float length3D = mesh.vertices[a].distanceToPoint(mesh.vertices[b]);
                // Unfolding must not stretch: an edge with both ends placed has the same length on
                // the label as in space.
                EXPECT_NEAR(label[a].distanceToPoint(label[b]), length3D, 1e-3f);
            }
        }
        EXPECT_GT(edges, 500);
    }
}

TEST(MeshTopologyWrap, LabelOnBoxStopsAtTheRightAngledEdge)
{
    Model model = SingleNodeModel({BuildBoxMesh(40)});
    const int nodeId = model.nodes[0].Id();
    MeshTopology topology(model, {nodeId});
    // Faces 10 and 11 are the +x side; the label is wider than it.
    const auto& lists = topology.WrapLabel(QVector3D(20, 5, 3), QVector3D(0, 0, 1), nodeId, 10, QRectF(), 100, 50,
                                           false);
    QSet<int> placed;
    for (const auto& list : lists) {
        for (const MeshTopology::PlacedVertex& p : list) {
            EXPECT_FLOAT_EQ(p.position.x(), 20.0f);
            placed.insert(p.vertexIndices[0]);
        }
    }
    // These are the four corners of the +x side. The unfolding stops at its right-angled edges,
    // though the label is 100 wide and the side just 40.
    EXPECT_EQ(placed, (QSet<int>{1, 3, 5, 7}));
}

TEST(MeshTopologyWrap, FlatLabelPositionsAreOffsetsAlongTheLabelAxes)
{
    Model model = SingleNodeModel({GridMesh(10, 10, QVector3D(-10, -10, 0), QVector2D(20, 20))});
    const int nodeId = model.nodes[0].Id();
    MeshTopology topology(model, {nodeId});
    // The origin is a grid vertex: its label position is (0, 0), and it is still listed.
    const QVector3D origin(0, 0, 0);
    const QVector3D up(1, 1, 0);
    // The label's x axis is up turned a quarter clockwise, as seen from +z.
    const QVector3D x = QVector3D(1, -1, 0).normalized(), y = up.normalized();
    // Face 110 is the first triangle of the cell in row 5, column 5, whose lower left corner is
    // the origin: -10 + 5 * 2 = 0.
    const auto& lists = topology.WrapLabel(origin, up, nodeId, 2 * (5 * 10 + 5), QRectF(), 8, 6, true);
    for (int pass = 0; pass < 2; ++pass) {
        bool sawOrigin = false;
        for (const MeshTopology::PlacedVertex& p : lists[pass]) {
            const QVector3D d = p.position - origin;
            EXPECT_NEAR(p.labelPosition.x(), QVector3D::dotProduct(d, x), 1e-4f);
            EXPECT_NEAR(p.labelPosition.y(), QVector3D::dotProduct(d, y), 1e-4f);
            sawOrigin = sawOrigin || p.position == origin;
            EXPECT_LE(std::fabs(p.labelPosition.y()), 3.0f + 2.0f * std::sqrt(8.0f));
        }
        EXPECT_TRUE(sawOrigin);
        EXPECT_GT(lists[pass].size(), 10);
    }

    // A region right of the origin, x from 0.8 to 4: nothing is unfolded far to the left.
    const float edge = 2.0f * std::sqrt(2.0f);
    // The region is given in fractions of the label: 0.6 to 1 of a width of 8, measured from the
    // middle, is 0.8 to 4.
    const auto& right = topology.WrapLabel(origin, up, nodeId, 2 * (5 * 10 + 5), QRectF(0.6, 0.2, 0.4, 0.6), 8, 6,
                                           true);
    for (const auto& list : right) {
        for (const MeshTopology::PlacedVertex& p : list) {
            EXPECT_GE(p.labelPosition.x(), -edge);
            EXPECT_LE(p.labelPosition.x(), 4.0f + edge);
        }
    }
    EXPECT_GT(right[1].size(), right[0].size());
}

TEST(MeshTopologyWrap, UnusableStartFaceGivesNothing)
{
    Mesh mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {0, 1, 2}});
    Model model = SingleNodeModel({mesh});
    const int nodeId = model.nodes[0].Id();
    MeshTopology topology(model, {nodeId});
    // Face 0 is a quad, 2 is one past the last face, and -1 and 1000 are out of range.
    for (int face : {0, 2, -1, 1000}) {
        SCOPED_TRACE(face);
        const auto& lists = topology.WrapLabel(QVector3D(), QVector3D(0, 1, 0), nodeId, face, QRectF(), 1, 1, true);
        ASSERT_EQ(lists.size(), 2);
        EXPECT_TRUE(lists[0].isEmpty());
        EXPECT_TRUE(lists[1].isEmpty());
        // The odd start value shows that a failed search leaves the face argument untouched.
        int found = -7;
        float u, v, w;
        EXPECT_FALSE(topology.LocateLabelPoint(QVector3D(), QVector3D(0, 1, 0), nodeId, face, QVector2D(), found,
                                               u, v, w));
        EXPECT_EQ(found, -7);
    }
    EXPECT_EQ(topology.WrapLabel(QVector3D(0.6f, 0.3f, 0), QVector3D(0, 1, 0), nodeId, 1, QRectF(), 1, 1, true)[0].size(),
              3);
}

TEST(MeshTopologyWrap, LocateLabelPointFindsTheFaceOfAWrappedVertex)
{
    WrappedCylinder cylinder;
    const QVector3D up(0, 1, 0);
    const auto lists = cylinder.topology.WrapLabel(cylinder.origin, up, cylinder.nodeId, cylinder.startFace,
                                                   QRectF(), 100, 50, true);
    int checked = 0;
    for (const auto& list : lists) {
        for (int i = 0; i < list.size(); i += 17) {
            const MeshTopology::PlacedVertex& p = list[i];
            // Placed vertices reach up to one facet past the border, so points beyond it or within
            // 1 of it are left out.
            if (std::fabs(p.labelPosition.x()) > 49.0f || std::fabs(p.labelPosition.y()) > 24.0f)
                continue;
            SCOPED_TRACE(testing::Message() << "vertex " << p.vertexIndices[0]);
            int face = -1;
            float u = 0, v = 0, w = 0;
            ASSERT_TRUE(cylinder.topology.LocateLabelPoint(cylinder.origin, up, cylinder.nodeId, cylinder.startFace,
                                                           p.labelPosition, face, u, v, w));
            const uint* idx = cylinder.model.meshes[0].faces.Face(face);
            ASSERT_NE(idx, nullptr);
            const float weights[3] = {u, v, w};
            int corner = -1;
            for (int k = 0; k < 3; ++k)
                corner = int(idx[k]) == p.vertexIndices[0] ? k : corner;
            ASSERT_GE(corner, 0);
            // The vertex is a corner of several faces and the search may find one or another, so
            // the test first looks up which corner it is. That corner's weight must be 1.
            EXPECT_NEAR(weights[corner], 1.0f, 1e-3f);
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);

    int face = -1;
    float u, v, w;
    // The cylinder ends at height 40, so no face lies under a label point at 500.
    EXPECT_FALSE(cylinder.topology.LocateLabelPoint(cylinder.origin, up, cylinder.nodeId, cylinder.startFace,
                                                    QVector2D(0, 500), face, u, v, w));
}

} // namespace

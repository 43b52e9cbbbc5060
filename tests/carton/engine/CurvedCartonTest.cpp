/*
 * Folds small hand-made die-lines into cartons and checks the nodes, meshes and fold data that
 * come out. Most tests go through CurvedBuild, which hands the faces, a front face and angles by
 * edge to BuildCurvedCarton; the rebuild test then changes angles in the same model through the
 * setters. Results are found by node and mesh name or through the mesh indexes in
 * physicalFoldData. The larger tests sweep the angles and check what any folding must keep: finite
 * numbers, lengths, areas and a closed surface. Two tests also run outside programs, python3 and
 * admesh.
 */
#include "DielineSamples.h"

#include "carton/engine/CartonCommon.h"
#include "carton/engine/CartonException.h"
#include "carton/engine/CartonFold.h"
#include "carton/engine/CartonFoldAngles.h"
#include "carton/engine/CurvedFold.h"
#include "carton/records/PBridgeData.h"
#include "carton/records/PFaceData.h"
#include "carton/records/PFoldData.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/ModelMetaData.h"
#include "model/Node.h"
#include "model/NodeModifier.h"
#include "model/PhysicalFoldData.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <functional>
#include <optional>

namespace {

using ka::CartonException;
using ka::DielineFaceList;
using ka::Mesh;
using ka::Model;

// The board's middle lies at z = 0 before folding, so its surfaces are at 0.25 and -0.25.
constexpr float kCurvedThickness = 0.5f;

// Runs f and returns a copy of the CartonException it throws, or nothing when it returns normally.
// Any other exception passes through and fails the test.
std::optional<CartonException> CurvedCaught(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CartonException& e) {
        return e;
    }
    return std::nullopt;
}

QString CurvedFirstLine(const ka::Exception& e)
{
    return e.Message().section(QLatin1Char('\n'), 0, 0);
}

/// Two rectangles on the fold x = 100 (edge 7), built by hand: face 1 (0..100 x 0..50), face 2
/// (100..160 x 0..50).
DielineFaceList CurvedTwoRectangles(float angle)
{
    // foldAngle is the angle written in the die-line; an angle given for the same edge when the
    // model is first built takes its place, as with the 10 and 45 degrees in the rebuild test.
    auto edge = [](quint32 id, QVector<QVector2D> points, int type, float foldAngle) {
        ka::DielineEdge e;
        e.edgeID = id;
        e.points = points;
        e.type = type;
        e.foldAngle = foldAngle;
        return e;
    };
    ka::DielineFace a;
    a.faceID = 1;
    // The edges run round the face end to end. Edge 7 stands in both faces with the same edgeID
    // but in opposite directions, which is how the two are joined; the connector test relies on
    // that order when it pairs the vertices.
    a.edges = {edge(1, {{0, 0}, {100, 0}}, ka::DielineEdge::Cut, 0), edge(7, {{100, 0}, {100, 50}}, ka::DielineEdge::Fold, angle),
               edge(2, {{100, 50}, {0, 50}}, ka::DielineEdge::Cut, 0), edge(3, {{0, 50}, {0, 0}}, ka::DielineEdge::Cut, 0)};
    ka::DielineFace b;
    b.faceID = 2;
    b.edges = {edge(4, {{100, 0}, {160, 0}}, ka::DielineEdge::Cut, 0), edge(5, {{160, 0}, {160, 50}}, ka::DielineEdge::Cut, 0),
               edge(6, {{160, 50}, {100, 50}}, ka::DielineEdge::Cut, 0), edge(7, {{100, 50}, {100, 0}}, ka::DielineEdge::Fold, angle)};
    return {a, b};
}

// Builds into a new model and returns it. The linked sets and curved groups start empty and are
// thrown away, and scaling stays off; centring is off by default, so the front face keeps
// coordinates that a test can work out by hand. EXPECT is used because ASSERT cannot leave a
// function that returns a value.
Model CurvedBuild(const DielineFaceList& faces, uint front, const QMap<int, float>& initial = {},
                  const QHash<uint, float>& offsets = {}, bool centre = false)
{
    Model model;
    QVector<QSet<int>> linked;
    QVector<ka::PCurveFaceData> curved;
    EXPECT_TRUE(ka::BuildCurvedCarton(faces, front, linked, curved, centre, false, kCurvedThickness, initial, &model, offsets));
    return model;
}

int CurvedNodeNamed(const Model& model, const QString& name)
{
    for (int n = 0; n < model.nodes.size(); ++n) {
        if (model.nodes[n].name == name)
            return n;
    }
    return -1;
}

// The pointer goes into model.meshes: it holds while the model lives and its mesh list is not
// changed.
const Mesh* CurvedMeshNamed(const Model& model, const QString& name)
{
    for (const Mesh& mesh : model.meshes) {
        if (mesh.name == name)
            return &mesh;
    }
    return nullptr;
}

// Writes the corner indexes in face order. With from set to an earlier face count it gives just
// the triangles appended since.
QVector<uint> CurvedTriangles(const Mesh& mesh, int from = 0)
{
    QVector<uint> out;
    for (int f = from; f < mesh.faces.FaceCount(); ++f) {
        for (int k = 0; k < mesh.faces.FaceVertexCount(f); ++k)
            out.append(mesh.faces.Face(f)[k]);
    }
    return out;
}

TEST(CurvedCarton, CurvedTwoRectanglesOnOneFold)
{
    // Node and mesh names count the faces by their place in the list, so faceID 1 is Face0 and
    // faceID 2 is Face1.
    const Model model = CurvedBuild(CurvedTwoRectangles(90.0f), 1, {{7, 90.0f}});
    EXPECT_EQ(model.metadata.modelType, ka::ModelMetaData::CurvedCarton);
    ASSERT_EQ(model.rootNode, 0);
    EXPECT_EQ(model.nodes[0].name, "CurvedCarton");
    const int face0 = CurvedNodeNamed(model, "Face0");
    const int face1 = CurvedNodeNamed(model, "Face1");
    ASSERT_GE(face0, 0);
    ASSERT_GE(face1, 0);
    EXPECT_EQ(model.nodes[face0].parent, 0);
    EXPECT_EQ(model.nodes[face1].parent, face0);
    for (int f = 0; f < 2; ++f) {
        struct Role
        {
            const char* suffix;
            int flags;
            quint32 material;
        };
        for (const Role& role : {Role{"Front", 4, 0}, Role{"Back", 8, 1}, Role{"Side", 16, 2}}) {
            SCOPED_TRACE(QStringLiteral("Face%1-%2").arg(f).arg(role.suffix).toStdString());
            const int node = CurvedNodeNamed(model, QStringLiteral("Face%1-%2").arg(f).arg(role.suffix));
            ASSERT_GE(node, 0);
            EXPECT_EQ(model.nodes[node].parent, f == 0 ? face0 : face1);
            ASSERT_EQ(model.nodes[node].meshes.size(), 1);
            const Mesh& mesh = model.meshes[int(model.nodes[node].meshes.first())];
            EXPECT_EQ(mesh.name, QStringLiteral("Mesh%1-%2").arg(f).arg(role.suffix));
            EXPECT_EQ(mesh.flags, role.flags);
            EXPECT_EQ(mesh.materialIndex, role.material);
            EXPECT_EQ(mesh.numUVComponents, (QVector<quint32>{2, 0}));
        }
    }
    // The unturned face: front and back on the board's faces.
    const ka::PhysicalFoldData& data = model.physicalFoldData;
    ASSERT_EQ(data.faces.size(), 2);
    const Mesh& front0 = model.meshes[data.faces[0].frontMeshIndex];
    const Mesh& back0 = model.meshes[data.faces[0].backMeshIndex];
    // The face's own vertices come first in the front and back meshes; vertices past this count
    // were added by connectors.
    const int flatCount = data.faces[0].faceIndexes.size();
    for (int v = 0; v < flatCount; ++v) {
        EXPECT_FLOAT_EQ(front0.vertices[v].z(), 0.25f);
        EXPECT_FLOAT_EQ(back0.vertices[v].z(), -0.25f);
    }

    // Face 1's far corner (160, 0) of the die-line, (160, 0) in the y-up frame: turned by 90
    // degrees about the fold's axis through a pivot 0.25 below the board's middle.
    ASSERT_EQ(data.folds.size(), 1);
    const ka::PFoldData& fold = data.folds[0];
    QMatrix4x4 turn;
    const QVector3D pivot = fold.foldRotationPnt - QVector3D(0, 0, 0.25f);
    // Qt multiplies on the right, so a point is first moved by -pivot, then turned, then moved
    // back.
    turn.translate(pivot);
    turn.rotate(90.0f, fold.foldRotationNormal);
    turn.translate(-pivot);
    const Mesh& front1 = model.meshes[data.faces[1].frontMeshIndex];
    const QVector3D expected = turn.map(QVector3D(160, 0, 0.25f));
    // The order of vertices inside a mesh is not assumed: the closest vertex has to hit the
    // expected corner.
    float nearest = 1e9f;
    for (const QVector3D& v : front1.vertices)
        nearest = std::min(nearest, (v - expected).length());
    EXPECT_LE(nearest, 1e-4f);

    // The connector: 4 strip vertices and (0,1,2), (1,3,2) raised by the old count in Front(f0),
    // the two end triangles in Side(f0).
    const int frontTriangles = int(data.faces[0].triIndices.size() / 3);
    EXPECT_EQ(front0.vertices.size(), flatCount + 4);
    const uint k = uint(flatCount);
    EXPECT_EQ(CurvedTriangles(front0, frontTriangles), (QVector<uint>{k, k + 1, k + 2, k + 1, k + 3, k + 2}));
    const Mesh& side0 = model.meshes[data.faces[0].sideMeshIndex];
    const Mesh* sideAlone = nullptr;
    {
        // The side band of face 0 before the connector: its own outline only.
        Model flat = CurvedBuild(CurvedTwoRectangles(0.0f), 1);
        sideAlone = CurvedMeshNamed(flat, "Mesh0-Side");
        ASSERT_TRUE(sideAlone);
        // A flat fold gets no connector, so the model at 0 degrees shows the band by itself. The
        // two end triangles bring three vertices each, hence 6. sideAlone points into flat and
        // must not be used after this block.
        EXPECT_EQ(side0.vertices.size(), sideAlone->vertices.size() + 6);
        EXPECT_EQ(side0.faces.FaceCount(), sideAlone->faces.FaceCount() + 2);
    }
    // Face 0 had a side mesh to add to, so no separate connector mesh is made.
    EXPECT_EQ(CurvedMeshNamed(model, "Mesh0-Side-Connector"), nullptr);
    // The hash of exactly the angles used.
    EXPECT_EQ(data.m_foldHash, ka::HashFloatList({90.0f}));
}

TEST(CurvedCarton, SideBandTables)
{
    // A face mesh made by hand: the side band of one outline, through a one-face carton.
    struct Case
    {
        const char* name;
        QVector<QVector3D> outline;
        int vertices;
        int triangles;
    };
    // The square has four sides with four vertices and two triangles each, 16 and 8. Along a
    // straight run neighbouring quads share a pair, so three points need 3 * 2 = 6 vertices for 2
    // * 2 = 4 triangles.
    const QVector<Case> cases = {
        {"closed square", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, 16, 8},
        {"three collinear", {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        // BuildFaceNodes is called directly below, so the test itself supplies the carton type, a
        // root node, the flat vertices and one face.
        model.metadata.modelType = ka::ModelMetaData::CurvedCarton;
        model.nodes.append(ka::Node());
        model.rootNode = 0;
        ka::PFaceData face;
        face.faceID = 1;
        QVector<int> chain;
        for (int k = 0; k < c.outline.size(); ++k) {
            // A point that is already there is used again, so the square's chain reads 0, 1, 2, 3,
            // 0 and counts as closed.
            const int at = model.physicsCartonMesh.vertices.indexOf(c.outline[k]);
            chain.append(at >= 0 ? at : model.physicsCartonMesh.vertices.size());
            if (at < 0)
                model.physicsCartonMesh.vertices.append(c.outline[k]);
        }
        face.edgeVertIndexes = {chain};
        model.physicalFoldData.faces = {face};
        Mesh flat = model.physicsCartonMesh;
        QHash<int, int> visited;
        ka::BuildFaceNodes(1.0f, 0, 0, -1, {}, visited, model, flat);
        const Mesh* side = CurvedMeshNamed(model, "Mesh0-Side");
        ASSERT_TRUE(side);
        EXPECT_EQ(side->vertices.size(), c.vertices);
        EXPECT_EQ(side->faces.FaceCount(), c.triangles);
        // Each pair: a top vertex and one 10 below it.
        for (int v = 0; v + 1 < side->vertices.size(); v += 2)
            EXPECT_EQ(side->vertices[v + 1], side->vertices[v] - QVector3D(0, 0, 10));
        // Every quad has a pair of its own at a hard corner: no vertex is used by two quads of a
        // square, while the collinear band shares its middle pair.
        QMap<uint, QSet<int>> quadsOfVertex;
        for (int t = 0; t < side->faces.FaceCount(); ++t) {
            // Two triangles in a row make one quad, so triangles 2 and 3 both give quad 1.
            for (int k = 0; k < 3; ++k)
                quadsOfVertex[side->faces.Face(t)[k]].insert(t / 2);
        }
        int shared = 0;
        for (const QSet<int>& quads : quadsOfVertex)
            shared += quads.size() > 1 ? 1 : 0;
        EXPECT_EQ(shared, c.vertices == 16 ? 0 : 2);
        EXPECT_EQ(model.physicalFoldData.faces[0].sideMeshIndex, model.meshes.size() - 1);
        EXPECT_EQ(visited.value(1, -1), 0);
    }
}

TEST(CurvedCarton, ChildrenInAscendingEdgeOrderAndLoopsBuildOnce)
{
    // Panel 1 with panels on its right (fold x = 100) and below (fold y = 100); the sketch numbers
    // the right fold before the bottom one, and the bottom panel comes first in the list.
    ka::testing::DielineSketch sketch;
    // Polygons are listed as 1, 3, 2, so panel 3 is Face1 and panel 2 is Face2; the names asserted
    // below follow from this order.
    sketch.AddPolygon(1, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    sketch.AddPolygon(3, {{0, 100}, {100, 100}, {100, 150}, {0, 150}});
    sketch.AddPolygon(2, {{100, 0}, {150, 0}, {150, 100}, {100, 100}});
    {
        const Model model = CurvedBuild(sketch.Faces(), 1);
        const int face0 = CurvedNodeNamed(model, "Face0");
        ASSERT_GE(face0, 0);
        QStringList children;
        for (quint32 child : model.nodes[face0].children)
            children.append(model.nodes[int(child)].name);
        // The face's own three mesh nodes come first, then the neighbours by edge number: the
        // right fold leads to Face2 before the lower one leads to Face1.
        EXPECT_EQ(children, (QStringList{"Face0-Front", "Face0-Back", "Face0-Side", "Face2", "Face1"}));
    }
    // A loop: panel 4 joins panels 2 and 3, so panel 3 is reached through 2 and 4 before the front
    // face's own fold to it comes up; each face gets one node.
    sketch.AddPolygon(4, {{100, 100}, {150, 100}, {150, 150}, {100, 150}});
    const Model model = CurvedBuild(sketch.Faces(), 1);
    for (int f = 0; f < 4; ++f) {
        int count = 0;
        for (const ka::Node& node : model.nodes)
            count += node.name == QStringLiteral("Face%1").arg(f) ? 1 : 0;
        EXPECT_EQ(count, 1) << f;
    }
    // Face1 has two ways in, and the first one taken wins: Face0, Face2, Face3, Face1. Its parent
    // is therefore Face3 and not the front face, although they share a fold.
    EXPECT_EQ(model.nodes[CurvedNodeNamed(model, "Face1")].parent, CurvedNodeNamed(model, "Face3"));
    EXPECT_EQ(model.nodes[CurvedNodeNamed(model, "Face3")].parent, CurvedNodeNamed(model, "Face2"));
}

TEST(CurvedCarton, RebuildKeepsIdentityPlaceAndAngles)
{
    Model model = CurvedBuild(CurvedTwoRectangles(30.0f), 1, {{7, 30.0f}}, {}, true);
    // Centred: the first build's box centre is the origin.
    const ka::AABoundingBox first = ka::CartonBoundingBox(model, true);
    ASSERT_TRUE(first.valid);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(first.Centre()[k], 0.0f, 1e-4f);

    // The user moved the carton and placed artwork on a node.
    model.nodes[0].transformation.translate(5, 6, 7);
    model.nodes[2].baseArtworkIndex = 3;
    QVector<int> ids;
    for (const ka::Node& node : model.nodes)
        ids.append(node.Id());
    // Taken after the move, so the comparison below shows that the centred rebuild puts the box
    // back where the user had it and not at the origin.
    const ka::AABoundingBox before = ka::CartonBoundingBox(model, true);
    const quint32 hash = model.physicalFoldData.m_foldHash;

    ka::SetCurvedFoldAngle(&model, 7, true, false, {}, 60.0f);
    EXPECT_FLOAT_EQ(model.physicalFoldData.folds[0].angle, 60.0f);
    EXPECT_NE(model.physicalFoldData.m_foldHash, hash);
    EXPECT_EQ(model.physicalFoldData.m_foldHash, ka::HashFloatList({60.0f}));
    for (int n = 0; n < ids.size() && n < model.nodes.size(); ++n)
        EXPECT_EQ(model.nodes[n].Id(), ids[n]) << n;
    EXPECT_EQ(model.nodes[2].baseArtworkIndex, 3);
    const ka::AABoundingBox after = ka::CartonBoundingBox(model, true);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(after.Centre()[k], before.Centre()[k], 1e-3f) << k;
    // Without centring the root's transformation comes back as it was.
    const QMatrix4x4 root = model.nodes[0].transformation;
    ka::SetCurvedFoldAngle(&model, 7, false, false, {}, 45.0f);
    EXPECT_EQ(model.nodes[0].transformation, root);
    // The list form and the per-edge form; an edge without a fold changes nothing.
    ka::SetCurvedFoldAngles(&model, {7, 99}, {20.0f, 80.0f}, false, false, {});
    EXPECT_FLOAT_EQ(model.physicalFoldData.folds[0].angle, 20.0f);
    ka::SetCurvedFoldAngles(&model, {7}, {20.0f, 80.0f}, false, false, {});
    EXPECT_FLOAT_EQ(model.physicalFoldData.folds[0].angle, 20.0f);
    EXPECT_FLOAT_EQ(ka::FoldAngleForEdge(model, 7), 20.0f);
    EXPECT_FLOAT_EQ(ka::FoldAngleForEdge(model, 99), 0.0f);

    // Initial angles only for a model without folds; a second first build keeps the angles.
    Model fresh = CurvedBuild(CurvedTwoRectangles(10.0f), 1, {{7, 45.0f}});
    EXPECT_FLOAT_EQ(fresh.physicalFoldData.folds[0].angle, 45.0f);
    ka::SetCurvedFoldAngle(&fresh, 7, false, false, {}, 33.0f);
    QVector<QSet<int>> linked;
    QVector<ka::PCurveFaceData> curved;
    ASSERT_TRUE(ka::BuildCurvedCarton(CurvedTwoRectangles(10.0f), 1, linked, curved, false, false, kCurvedThickness,
                                      {{7, 45.0f}}, &fresh, {}));
    // The second build is given 45 again, but the model has folds by now, so the 33 set in between
    // stays.
    EXPECT_FLOAT_EQ(fresh.physicalFoldData.folds[0].angle, 33.0f);
}

TEST(CurvedCarton, FailuresLeaveNoGeometry)
{
    // A rebuild without fold data.
    {
        // The model looks built, with a root node and a mesh, but holds no faces in
        // physicalFoldData, and the empty face list gives nothing to start from.
        Model model;
        model.metadata.modelType = ka::ModelMetaData::CurvedCarton;
        model.nodes.append(ka::Node());
        model.rootNode = 0;
        model.meshes.append(Mesh(4));
        QVector<QSet<int>> linked;
        QVector<ka::PCurveFaceData> curved;
        const auto caught = CurvedCaught([&] {
            ka::BuildCurvedCarton({}, 1, linked, curved, true, false, kCurvedThickness, {}, &model, {});
        });
        ASSERT_TRUE(caught.has_value());
        EXPECT_EQ(CurvedFirstLine(*caught), "No faces specified");
        EXPECT_EQ(caught->Code(), int(CartonException::NoFaces));
        // The failed build leaves the model empty and not half old, half new; rootNode goes back
        // to -1 with the nodes gone.
        EXPECT_TRUE(model.nodes.isEmpty());
        EXPECT_TRUE(model.meshes.isEmpty());
        EXPECT_EQ(model.rootNode, -1);
    }
    // A built model of another kind.
    {
        // The faces passed in are valid this time, so the model type alone is what the build
        // objects to.
        Model model;
        model.metadata.modelType = ka::ModelMetaData::Flexible;
        model.nodes.append(ka::Node());
        model.rootNode = 0;
        QVector<QSet<int>> linked;
        QVector<ka::PCurveFaceData> curved;
        const auto caught = CurvedCaught([&] {
            ka::BuildCurvedCarton(CurvedTwoRectangles(90.0f), 1, linked, curved, true, false, kCurvedThickness, {}, &model, {});
        });
        ASSERT_TRUE(caught.has_value());
        EXPECT_EQ(CurvedFirstLine(*caught), "Not a carton model");
        // The nodes are removed, but the type stays, so the model still says what kind it was.
        EXPECT_EQ(model.metadata.modelType, ka::ModelMetaData::Flexible);
        EXPECT_TRUE(model.nodes.isEmpty());
        // The setters leave other kinds alone.
        ka::SetCurvedFoldAngle(&model, 7, true, false, {}, 10.0f);
        EXPECT_EQ(model.metadata.modelType, ka::ModelMetaData::Flexible);
    }
}

TEST(CurvedCarton, ConnectorTables)
{
    // Two one-triangle-strip faces by hand: meshes at known places, pairs given.
    Model model = CurvedBuild(CurvedTwoRectangles(0.0f), 1);
    // data refers to model itself. The checks below change copies, so the indexes and counts taken
    // here stay valid for them.
    const ka::PhysicalFoldData& data = model.physicalFoldData;
    const int f0 = data.faces[0].frontMeshIndex;
    const int b0 = data.faces[0].backMeshIndex;
    const int count = model.meshes[f0].vertices.size();
    const int backCount = model.meshes[b0].vertices.size();
    const int sideCount = model.meshes[data.faces[0].sideMeshIndex].vertices.size();
    const QVector<int> first = data.faces[0].faceFoldIndexes.value(7);
    const QVector<int> second = data.faces[1].faceFoldIndexes.value(7);
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(second.size(), 2);
    // The fold runs one way in the first face and the other way in the second, so the first vertex
    // here meets the last one there; pairs in equal order would cross the strip.
    ka::CreaseVertexPairs pairs{{first[0], second[1]}, {first[1], second[0]}};

    // Back strip winding: (2,1,0), (2,3,1) raised by the old count.
    Model back = model;
    ka::AddBackSideConnector(pairs, {0, 1}, 0, back);
    const uint k = uint(backCount);
    // FaceCount() - 2 picks the strip just added. It is wound the other way from the front strip,
    // which starts 0, 1, 2, because it faces the other side of the board.
    EXPECT_EQ(CurvedTriangles(back.meshes[b0], back.meshes[b0].faces.FaceCount() - 2),
              (QVector<uint>{k + 2, k + 1, k, k + 2, k + 3, k + 1}));
    EXPECT_EQ(back.meshes[data.faces[0].sideMeshIndex].vertices.size(), sideCount + 6);
    // One pair: no strip triangle, two end triangles with the same three points in opposite order.
    Model single = model;
    ka::AddFrontSideConnector({pairs[0]}, {0, 1}, 0, single);
    // A strip needs two pairs for a quad, so one pair adds its two vertices and no triangle to the
    // front mesh.
    EXPECT_EQ(single.meshes[f0].faces.FaceCount(), model.meshes[f0].faces.FaceCount());
    EXPECT_EQ(single.meshes[f0].vertices.size(), count + 2);
    // No pair: nothing at all.
    Model none = model;
    ka::AddFrontSideConnector({}, {0, 1}, 0, none);
    ka::AddSideBridgeConnector({}, {0, 1}, none);
    ka::SeparateOverfoldedCrease({}, {0, 1}, 0, 120.0f, none);
    EXPECT_EQ(none.meshes.size(), model.meshes.size());
    EXPECT_EQ(none.meshes[f0].vertices, model.meshes[f0].vertices);
    // A face without a side mesh gets a connector mesh and node beside its front node.
    Model bare = model;
    // -1 stands for no side mesh and takes the branch that makes a mesh of its own.
    bare.physicalFoldData.faces[0].sideMeshIndex = -1;
    ka::AddFrontSideConnector(pairs, {0, 1}, 0, bare);
    ASSERT_EQ(bare.meshes.size(), model.meshes.size() + 1);
    EXPECT_EQ(bare.meshes.last().name, "Mesh0-Side-Connector");
    EXPECT_EQ(bare.meshes.last().flags, 16);
    EXPECT_EQ(bare.meshes.last().materialIndex, 2u);
    EXPECT_EQ(bare.nodes.last().name, "Face0-Side-Connector");
    EXPECT_EQ(bare.nodes.last().parent, CurvedNodeNamed(bare, "Face0"));
    EXPECT_EQ(bare.physicalFoldData.faces[0].sideMeshIndex, -1);
    // Bridge: strips on both surfaces and two quads.
    Model bridged = model;
    bridged.physicalFoldData.faces[0].sideMeshIndex = -1;
    ka::AddSideBridgeConnector(pairs, {0, 1}, bridged);
    EXPECT_EQ(bridged.meshes.last().name, "Mesh0-SideBridge-Connector");
    // Two quads with four vertices each and nothing shared between them; each is split along the
    // diagonal from its first to its third vertex.
    EXPECT_EQ(bridged.meshes.last().vertices.size(), 8);
    EXPECT_EQ(CurvedTriangles(bridged.meshes.last()), (QVector<uint>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    // The weld: both vertices of a pair at their midpoint.
    Model welded = model;
    // Known places make the midpoint exact: (0, 0, 0) and (2, 4, 6) meet at (1, 2, 3). A pair
    // holds one vertex number for each mesh, not two from a common list.
    welded.meshes[b0].vertices[first[0]] = QVector3D(0, 0, 0);
    welded.meshes[data.faces[1].backMeshIndex].vertices[second[1]] = QVector3D(2, 4, 6);
    ka::WeldCreaseVertices({pairs[0]}, b0, data.faces[1].backMeshIndex, welded);
    EXPECT_EQ(welded.meshes[b0].vertices[first[0]], QVector3D(1, 2, 3));
    EXPECT_EQ(welded.meshes[data.faces[1].backMeshIndex].vertices[second[1]], QVector3D(1, 2, 3));

    // Points: identical points coincide at any tolerance; (t, 0, 0) is not within t of the origin.
    EXPECT_TRUE(ka::PointsCoincide(QVector3D(1, 2, 3), QVector3D(1, 2, 3), 0.0f));
    EXPECT_FALSE(ka::PointsCoincide(QVector3D(0, 0, 0), QVector3D(0.5f, 0, 0), 0.5f));
    // A straight crease curves into both of its faces.
    EXPECT_TRUE(ka::FoldCurvesIntoFace(model, data.faces[0], data.folds[0]));
    EXPECT_TRUE(ka::FoldCurvesIntoFace(model, data.faces[1], data.folds[0]));
    QVector<int> matches;
    // With no face vertices to search, each of the fold's two vertices gets -1.
    ka::MatchFoldVerticesToFace(model, {}, data.folds[0].foldIndexes, matches);
    EXPECT_EQ(matches, QVector<int>(2, -1));
}

TEST(CurvedCarton, FoldHashIsMurmurOverTheFloats)
{
    const Model model = CurvedBuild(CurvedTwoRectangles(0.0f), 1, {{7, 35.5f}});
    // Edge 99 has no fold in the model, so its 4 must not enter the hash.
    const QHash<uint, float> offsets{{7u, -12.25f}, {99u, 4.0f}};
    struct Case
    {
        QVector<float> floats;
        quint32 hash;
    };
    // Offsets are added to the angle before hashing: 35.5 - 12.25 = 23.25. The hash stored in the
    // model was made without offsets, and a model without folds hashes zero bytes.
    const QVector<Case> cases = {{{35.5f - 12.25f}, ka::CurvedFoldHash(model, offsets)},
                                 {{35.5f}, model.physicalFoldData.m_foldHash},
                                 {{}, ka::CurvedFoldHash(Model(), {})}};
    // A separate script works out the same hash, so the two implementations check each other.
    const QString script = ka::testing::SourceDir() + QStringLiteral("/tests/carton/murmur_hash.py");
    for (const Case& c : cases) {
        // The floats go over as the hex of their bytes in memory, four per value, so no digits are
        // lost in printing.
        const QByteArray bytes(reinterpret_cast<const char*>(c.floats.constData()), int(c.floats.size() * 4));
        QString out;
        ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                          {script, QStringLiteral("29071803"), QString::fromLatin1(bytes.toHex())},
                                          &out),
                  0)
            << out.toStdString();
        EXPECT_EQ(out.trimmed().toUInt(nullptr, 16), c.hash) << c.floats.size();
    }
}

/// A box of six panels on plain folds that never touch each other when closed: a square base with
/// a 60-wide wall on the middle of each side and a lid on the top wall.
DielineFaceList CurvedSixPanelBox()
{
    ka::testing::DielineSketch sketch;
    // The extra corners at 20 and 80 cut each side of the base in three, so the middle part is an
    // edge of its own that the wall can share. The 20 left free at each end keeps the walls apart
    // at the corners.
    sketch.AddPolygon(1, {{0, 0}, {20, 0}, {80, 0}, {100, 0}, {100, 20}, {100, 80}, {100, 100}, {80, 100},
                          {20, 100}, {0, 100}, {0, 80}, {0, 20}});
    sketch.AddPolygon(2, {{20, 0}, {20, -40}, {80, -40}, {80, 0}});
    sketch.AddPolygon(3, {{100, 20}, {140, 20}, {140, 80}, {100, 80}});
    sketch.AddPolygon(4, {{80, 100}, {80, 140}, {20, 140}, {20, 100}});
    sketch.AddPolygon(5, {{0, 80}, {-40, 80}, {-40, 20}, {0, 20}});
    // The lid shares the far side of panel 2, y = -40, so it hangs on that wall and turns with it.
    sketch.AddPolygon(6, {{20, -40}, {20, -70}, {80, -70}, {80, -40}});
    return sketch.Faces();
}

bool Finite(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

/// Edges of all triangles after welding positions within 1e-3, with how many triangles hold each;
/// degenerate counts triangles that lose a corner to the weld.
QMap<QPair<int, int>, int> CurvedWeldedEdges(const Model& model, int& degenerate)
{
    // One list for all meshes, so front, back, side and connector vertices at the same place get
    // one number; that joins the separate meshes into a single surface to check.
    QVector<QVector3D> points;
    // Takes the first stored point within reach, else stores a new one. Distances are compared
    // squared, 1e-6 for 1e-3.
    auto weld = [&points](const QVector3D& p) {
        for (int k = 0; k < points.size(); ++k) {
            if ((points[k] - p).lengthSquared() <= 1e-6f)
                return k;
        }
        points.append(p);
        return points.size() - 1;
    };
    QMap<QPair<int, int>, int> edges;
    degenerate = 0;
    for (const Mesh& mesh : model.meshes) {
        for (int t = 0; t < mesh.faces.FaceCount(); ++t) {
            const uint* f = mesh.faces.Face(t);
            const int c[3] = {weld(mesh.vertices[int(f[0])]), weld(mesh.vertices[int(f[1])]),
                              weld(mesh.vertices[int(f[2])])};
            // Counted and left out: its edges would otherwise spoil the counts of its neighbours.
            if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) {
                ++degenerate;
                continue;
            }
            // The smaller number goes first, so both directions of an edge share one key: triangle
            // 5, 2, 9 adds to (2,5), (2,9) and (5,9).
            for (int k = 0; k < 3; ++k)
                ++edges[qMakePair(std::min(c[k], c[(k + 1) % 3]), std::max(c[k], c[(k + 1) % 3]))];
        }
    }
    return edges;
}

int AdmeshNumber(const QString& report, const QString& label)
{
    // The label is escaped so that it is matched as plain text. A missing label gives -1, which no
    // expected count can equal.
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("\\s*:\\s*(\\d+)"));
    const QRegularExpressionMatch match = re.match(report);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

TEST(CurvedCarton, SixPanelBoxStaysWholeAtEveryAngle)
{
    const DielineFaceList faces = CurvedSixPanelBox();
    // A map, as each fold is met twice, once in either face; the second insert changes nothing.
    QMap<int, float> foldAngles;
    for (const ka::DielineFace& face : faces) {
        for (const ka::DielineEdge& edge : face.edges) {
            if (edge.type == ka::DielineEdge::Fold)
                foldAngles.insert(int(edge.edgeID), 0.0f);
        }
    }
    ASSERT_EQ(foldAngles.size(), 5);
    const QDir dir(ka::testing::MakeTempFolder("curved-box"));
    for (const float angle : {90.0f, 0.0f, -90.0f}) {
        SCOPED_TRACE(angle);
        for (float& a : foldAngles)
            a = angle;
        const Model model = CurvedBuild(faces, 1, foldAngles);
        ASSERT_EQ(model.physicalFoldData.faces.size(), 6);
        for (const Mesh& mesh : model.meshes) {
            for (const QVector3D& v : mesh.vertices)
                ASSERT_TRUE(Finite(v)) << mesh.name.toStdString();
            for (const QVector3D& n : mesh.normals)
                ASSERT_TRUE(Finite(n)) << mesh.name.toStdString();
            for (const QVector<QVector3D>& channel : mesh.textureCoords) {
                for (const QVector3D& uv : channel)
                    ASSERT_TRUE(Finite(uv)) << mesh.name.toStdString();
            }
        }

        // Closed board: every welded edge in exactly two triangles.
        int degenerate = 0;
        // In a closed surface an edge has one triangle on either side. A count of 1 is a gap
        // between meshes, and more than 2 means that surfaces run into each other there.
        const QMap<QPair<int, int>, int> edges = CurvedWeldedEdges(model, degenerate);
        EXPECT_EQ(degenerate, 0);
        int open = 0;
        for (int count : edges)
            open += count == 2 ? 0 : 1;
        EXPECT_EQ(open, 0);

        // Each face turns rigidly: its own triangles keep the die-line's edge lengths and area.
        const QVector<QVector3D>& flat = model.physicsCartonMesh.vertices;
        for (const ka::PFaceData& face : model.physicalFoldData.faces) {
            ASSERT_GE(face.frontMeshIndex, 0);
            const Mesh& front = model.meshes[face.frontMeshIndex];
            // triIndices count within the face. faceIndexes leads from there to the flat mesh,
            // while the front mesh starts with the same vertices in the same order, so both
            // triangles have matching corners.
            for (int t = 0; t + 2 < face.triIndices.size(); t += 3) {
                QVector3D a[3], b[3];
                for (int k = 0; k < 3; ++k) {
                    a[k] = flat[face.faceIndexes[int(face.triIndices[t + k])]];
                    b[k] = front.vertices[int(face.triIndices[t + k])];
                }
                for (int k = 0; k < 3; ++k) {
                    const float la = (a[k] - a[(k + 1) % 3]).length(), lb = (b[k] - b[(k + 1) % 3]).length();
                    EXPECT_NEAR(lb, la, la * 1e-4f) << face.faceID;
                }
                // Twice the area, on both sides of the comparison; the tolerance is relative, so
                // the factor does not matter.
                const float areaA = QVector3D::crossProduct(a[1] - a[0], a[2] - a[0]).length();
                const float areaB = QVector3D::crossProduct(b[1] - b[0], b[2] - b[0]).length();
                EXPECT_NEAR(areaB, areaA, areaA * 1e-4f) << face.faceID;
            }
        }

        // The exported board, read by admesh: no degenerate facet, none with an open edge.
        const QString stl = dir.filePath(QStringLiteral("box%1.stl").arg(int(angle)));
        ASSERT_EQ(model.BuildStlExportScene(stl, Model::NoOverrides(), nullptr), Model::ExportWritten);
        ka::testing::KeepArtifact(stl);
        // Without admesh installed the checks above still count and just the report is skipped.
        if (!ka::testing::HaveTool(QStringLiteral("admesh")))
            continue;
        QString report;
        ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("admesh"), {stl}, &report), 0) << report.toStdString();
        int triangles = 0;
        for (const Mesh& mesh : model.meshes)
            triangles += mesh.faces.FaceCount();
        EXPECT_EQ(AdmeshNumber(report, "Number of facets"), triangles) << report.toStdString();
        EXPECT_EQ(AdmeshNumber(report, "Degenerate facets"), 0) << report.toStdString();
        EXPECT_EQ(AdmeshNumber(report, "Total disconnected facets"), 0) << report.toStdString();
        EXPECT_EQ(AdmeshNumber(report, "Facets with 1 disconnected edge"), 0) << report.toStdString();
    }
}

/// Panel 1 (0..100 x 0..100) bent by two arcs, its right side bulging out to 110 (shared with
/// panel 2, to 150) and its left side in to 10 (shared with panel 3, from -50); panel 4 hangs
/// below panel 2 on the straight fold y = 100.
DielineFaceList CurvedTwoArcCarton()
{
    QVector<QVector2D> right, left;
    // Twelve points make eleven steps, with t running from 0 to 1. The sine vanishes at both ends,
    // so the arcs start and finish at the panel's corners; in between, i = 5 gives t = 0.4545 and
    // about x = 109.9, y = 45.5 on the right.
    for (int i = 0; i < 12; ++i) {
        const float t = float(i) / 11.0f;
        right.append(QVector2D(100.0f + 10.0f * std::sin(float(M_PI) * t), 100.0f * t));
        left.append(QVector2D(10.0f * std::sin(float(M_PI) * t), 100.0f * t));
    }
    // Panel 1 goes round its outline, so its left side has to run from y = 100 back to 0, while
    // panel 3 uses the same points in their first order.
    QVector<QVector2D> leftUp = left;
    std::reverse(leftUp.begin(), leftUp.end());
    ka::testing::DielineSketch sketch;
    // Each side is a point list of its own, so an arc of twelve points stays one edge and becomes
    // one fold.
    sketch.AddFace(1, {{{0, 0}, {100, 0}}, right, {{100, 100}, {0, 100}}, leftUp});
    sketch.AddFace(2, {{{100, 0}, {150, 0}}, {{150, 0}, {150, 100}}, {{150, 100}, {100, 100}}, right});
    sketch.AddFace(3, {{{-50, 0}, {0, 0}}, left, {{0, 100}, {-50, 100}}, {{-50, 100}, {-50, 0}}});
    sketch.AddPolygon(4, {{100, 100}, {150, 100}, {150, 140}, {100, 140}});
    return sketch.Faces();
}

// Adds triangle areas from points given in the face's own order: a front mesh fits as it is, flat
// vertices have to be gathered through faceIndexes first.
double CurvedFaceArea(const QVector<QVector3D>& points, const ka::PFaceData& face)
{
    double area = 0.0;
    for (int t = 0; t + 2 < face.triIndices.size(); t += 3) {
        const QVector3D a = points[int(face.triIndices[t])], b = points[int(face.triIndices[t + 1])],
                        c = points[int(face.triIndices[t + 2])];
        area += 0.5 * double(QVector3D::crossProduct(b - a, c - a).length());
    }
    return area;
}

TEST(CurvedCarton, TwoArcCartonInvariants)
{
    const DielineFaceList faces = CurvedTwoArcCarton();
    // Unlike CurvedBuild this sets one angle on all folds of the die-line, centres the model and
    // can turn scaling on.
    const auto build = [&faces](float angle, bool scale, const QHash<uint, float>& offsets) {
        QMap<int, float> angles;
        for (const ka::DielineFace& face : faces) {
            for (const ka::DielineEdge& edge : face.edges) {
                if (edge.type == ka::DielineEdge::Fold)
                    angles.insert(int(edge.edgeID), angle);
            }
        }
        Model model;
        QVector<QSet<int>> linked;
        QVector<ka::PCurveFaceData> curved;
        EXPECT_TRUE(ka::BuildCurvedCarton(faces, 1, linked, curved, true, scale, kCurvedThickness, angles, &model,
                                          offsets));
        return model;
    };
    const Model flat = build(0.0f, false, {});
    ASSERT_EQ(flat.physicalFoldData.faces.size(), 4);
    EXPECT_EQ(flat.physicalFoldData.faces[0].faceFoldType, 2);
    QVector<uint> arcs;
    for (const ka::PFoldData& fold : flat.physicalFoldData.folds) {
        // The arcs are known by their twelve points; the straight fold to panel 4 has fewer.
        if (fold.foldIndexes.size() == 12)
            arcs.append(uint(fold.edgeID));
    }
    ASSERT_EQ(arcs.size(), 2);

    // 25 angles with three offsets each, with the fully folded ends at -180 and 180 included.
    for (int a = -180; a <= 180; a += 15) {
        for (const float offset : {0.0f, 30.0f, -30.0f}) {
            const QHash<uint, float> offsets{{arcs[0], offset}, {arcs[1], offset}};
            const Model model = build(float(a), false, offsets);
            for (const Mesh& mesh : model.meshes) {
                for (const QVector3D& v : mesh.vertices)
                    ASSERT_TRUE(Finite(v)) << a << " " << offset;
                for (const QVector3D& n : mesh.normals)
                    ASSERT_TRUE(Finite(n)) << a << " " << offset;
            }
            // Each crease keeps its flat length: it only turns about its chord.
            for (const ka::PFoldData& fold : model.physicalFoldData.folds) {
                QVector<QVector3D> flatLine;
                for (int index : fold.foldIndexes)
                    flatLine.append(model.physicsCartonMesh.vertices[index]);
                // The offsets are those of the build, so that the line belongs to the same
                // position as the meshes.
                const QVector<QVector3D> line = ka::CreaseLine(model, fold, offsets);
                float l0 = 0.0f, l1 = 0.0f;
                // Both lines are walked with one index, so they must have the same number of
                // points in the same order.
                for (int k = 1; k < line.size(); ++k) {
                    l0 += (flatLine[k] - flatLine[k - 1]).length();
                    l1 += (line[k] - line[k - 1]).length();
                }
                EXPECT_NEAR(l1, l0, l0 * 1e-4f) << a << " " << offset;
            }
            // Panel 4 hangs on a straight fold alone: a rigid turn.
            const ka::PFaceData& rigid = model.physicalFoldData.faces[3];
            QVector<QVector3D> before;
            for (int index : rigid.faceIndexes)
                before.append(model.physicsCartonMesh.vertices[index]);
            const Mesh& front = model.meshes[rigid.frontMeshIndex];
            for (int t = 0; t + 2 < rigid.triIndices.size(); t += 3) {
                for (int k = 0; k < 3; ++k) {
                    const int i0 = int(rigid.triIndices[t + k]), i1 = int(rigid.triIndices[t + (k + 1) % 3]);
                    const float l0 = (before[i0] - before[i1]).length();
                    EXPECT_NEAR((front.vertices[i0] - front.vertices[i1]).length(), l0, l0 * 1e-4f);
                }
            }
            EXPECT_NEAR(CurvedFaceArea(front.vertices, rigid), CurvedFaceArea(before, rigid),
                        CurvedFaceArea(before, rigid) * 1e-4);
        }
    }

    // Closed board at 45 and 120 degrees.
    for (const float angle : {45.0f, 120.0f}) {
        const Model model = build(angle, false, {});
        int degenerate = 0;
        int open = 0;
        for (int count : CurvedWeldedEdges(model, degenerate))
            open += count == 2 ? 0 : 1;
        EXPECT_EQ(degenerate, 0) << angle;
        EXPECT_EQ(open, 0) << angle;
    }

    // Bent faces at 90 degrees with scaling: their area against the die-line's.
    const Model bent = build(90.0f, true, {});
    double bentArea = 0.0, flatArea = 0.0;
    for (const ka::PFaceData& face : bent.physicalFoldData.faces) {
        // Panel 4 has no curved fold and would only pull the ratio towards 1.
        if (face.numCurveFolds == 0)
            continue;
        QVector<QVector3D> die;
        for (int index : face.faceIndexes)
            die.append(bent.physicsCartonMesh.vertices[index]);
        flatArea += CurvedFaceArea(die, face);
        bentArea += CurvedFaceArea(bent.meshes[face.frontMeshIndex].vertices, face);
    }
    std::printf("two-arc carton, bent faces at 90 degrees with scaling: area / flat area %.4f\n",
                bentArea / flatArea);
    ::testing::Test::RecordProperty("bent_area_ratio", std::to_string(bentArea / flatArea));
    // The limit is 5 percent, far wider than the 1e-4 asked of the rigid panel.
    EXPECT_NEAR(bentArea / flatArea, 1.0, 0.05);
}

TEST(CurvedCarton, StripsOfACurvedFaceShareCreaseNormals)
{
    // Three strips on folds 7 and 8, one curved face group holding both.
    ka::testing::DielineSketch sketch(7);
    sketch.AddPolygon(1, {{0, 0}, {20, 0}, {20, 50}, {0, 50}});
    sketch.AddPolygon(2, {{20, 0}, {40, 0}, {40, 50}, {20, 50}});
    sketch.AddPolygon(3, {{40, 0}, {60, 0}, {60, 50}, {40, 50}});
    const DielineFaceList faces = sketch.Faces();
    QMap<int, float> angles;
    ka::PCurveFaceData group;
    for (const ka::DielineFace& face : faces) {
        for (const ka::DielineEdge& edge : face.edges) {
            // A fold is listed in both of its faces; the test on the map keeps it from entering
            // the group twice.
            if (edge.type != ka::DielineEdge::Fold || angles.contains(int(edge.edgeID)))
                continue;
            angles.insert(int(edge.edgeID), 30.0f);
            // Each fold forms a list of one edge, and its angle has the same place in angles.
            group.edgeIDs.append(QVector<uint>{edge.edgeID});
            group.angles.append(30.0f);
        }
    }
    ASSERT_EQ(group.edgeIDs.size(), 2);
    Model model;
    QVector<QSet<int>> linked;
    // This build hands over a filled group, where the other tests pass an empty list.
    QVector<ka::PCurveFaceData> curved{group};
    ASSERT_TRUE(ka::BuildCurvedCarton(faces, 1, linked, curved, false, false, kCurvedThickness, angles, &model, {}));
    const Mesh* b = CurvedMeshNamed(model, "Mesh1-Front");
    const Mesh* c = CurvedMeshNamed(model, "Mesh2-Front");
    ASSERT_TRUE(b && c);
    int shared = 0;
    for (int i = 0; i < b->vertices.size(); ++i) {
        for (int j = 0; j < c->vertices.size(); ++j) {
            // The two fronts part a little at the bend. With a pivot 0.5 below the surface, as in
            // the two-rectangle test, a turn of 30 degrees opens 2 * 0.5 * sin(15) = 0.26, inside
            // the 0.501 allowed, while the strip width of 20 keeps other vertices out of reach.
            if (ka::PointsCoincide(b->vertices[i], c->vertices[j], kCurvedThickness + 0.001f)) {
                EXPECT_EQ(b->normals[i], c->normals[j]);
                ++shared;
            }
        }
    }
    // Guards against loops that found no pair to compare; the crease has at least its two end
    // points.
    EXPECT_GE(shared, 2);
}

} // namespace

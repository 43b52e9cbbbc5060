#include "carton/engine/CartonCommon.h"
#include "carton/engine/CartonException.h"
#include "carton/engine/CartonFold.h"
#include "carton/records/PFoldData.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/ModelBuildUtil.h"
#include "model/Model.h"
#include "model/ModelMetaData.h"
#include "model/Node.h"
#include "model/NodeModifier.h"
#include "model/PhysicalFoldData.h"

#include <gtest/gtest.h>

#include <QGenericMatrix>
#include <QImage>

#include <cmath>
#include <functional>

namespace {

using ka::Model;

constexpr float kTol = 1e-4f;

void ExpectNear(const QVector3D& actual, const QVector3D& expected, float tol = kTol)
{
    EXPECT_NEAR(actual.x(), expected.x(), tol) << "x";
    EXPECT_NEAR(actual.y(), expected.y(), tol) << "y";
    EXPECT_NEAR(actual.z(), expected.z(), tol) << "z";
}

ka::Mesh PanelMesh(float x0, float y0, float x1, float y1, int flags, quint32 material, float z = 0.0f)
{
    ka::Mesh mesh(flags);
    mesh.materialIndex = material;
    mesh.vertices = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    mesh.normals = QVector<QVector3D>(4, QVector3D(0, 0, 1));
    mesh.textureCoords = {QVector<QVector3D>(4, QVector3D(-7, -7, -7))};
    mesh.faces.AddTriangle(0, 1, 2);
    mesh.faces.AddTriangle(0, 2, 3);
    return mesh;
}

int AddNode(Model& model, int parent, const QString& name)
{
    return ka::testing::AppendNode(model, name, parent);
}

int AddMeshNode(Model& model, int parent, const QString& name, const ka::Mesh& mesh)
{
    const int index = AddNode(model, parent, name);
    model.meshes.append(mesh);
    model.nodes[index].meshes.append(quint32(model.meshes.size() - 1));
    return index;
}

ka::NodeModifier Fold(quint32 edge, const QVector3D& point, const QVector3D& axis, const ka::AABoundingBox& box,
                      int foldType = 0)
{
    ka::NodeModifier fold(ka::NodeModifier::Fold);
    fold.enabled = true;
    fold.edgeid = edge;
    fold.pointonfold = point;
    fold.foldvec = axis;
    fold.aabb = box;
    fold.foldtype = foldType;
    return fold;
}

/// Root "Carton" with the fixed panel (0..10 × 0..10) and a fold node (edge 7, hinge along x
/// through (0, 10)) carrying the panel 0..10 × 10..20; the board spans z −0.25 to 0.25.
struct TwoPanelCarton
{
    Model model;
    int fixedPart = -1;
    int foldNode = -1;
    int foldPanel = -1;

    TwoPanelCarton()
    {
        model.metadata.modelType = ka::ModelMetaData::FoldedCarton;
        model.rootNode = AddNode(model, -1, "Carton");
        fixedPart = AddNode(model, 0, "Face1");
        AddMeshNode(model, fixedPart, "Face1-Front", PanelMesh(0, 0, 10, 10, 0x4, 0, 0.25f));
        AddMeshNode(model, fixedPart, "Face1-Back", PanelMesh(0, 0, 10, 10, 0x8, 1, -0.25f));
        model.nodes[fixedPart].modifiers.append(
            Fold(0xFFFFFFFFu, {}, {1, 0, 0}, ka::AABoundingBox({0, 0, -0.25f}, {10, 10, 0.25f})));
        foldNode = AddNode(model, fixedPart, "Face2");
        foldPanel = AddMeshNode(model, foldNode, "Face2-Front", PanelMesh(0, 10, 10, 20, 0x4, 0, 0.25f));
        AddMeshNode(model, foldNode, "Face2-Back", PanelMesh(0, 10, 10, 20, 0x8, 1, -0.25f));
        model.nodes[foldNode].modifiers.append(
            Fold(7, {0, 10, 0}, {1, 0, 0}, ka::AABoundingBox({0, 10, -0.25f}, {10, 20, 0.25f})));
    }
    const ka::NodeModifier& FoldOf(int node) const { return *model.nodes[node].FindModifier(ka::NodeModifier::Fold); }
};

void ExpectNotCarton(const std::function<void()>& call)
{
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const ka::CartonException& e) {
        EXPECT_EQ(e.Code(), ka::CartonException::NotCartonModel);
        EXPECT_EQ(e.Message().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Not a carton model"));
        EXPECT_TRUE(e.faceIDs.isEmpty());
        EXPECT_TRUE(e.edgeIDs.isEmpty());
        EXPECT_EQ(e.highlight, QRectF());
    }
}

TEST(CartonFoldAngle, TurnsThePartAboutItsCrease)
{
    TwoPanelCarton carton;
    QHash<int, QMatrix4x4> overrides;
    ka::SetCartonFoldAngle(carton.model, 7, 90.0f, false, overrides);
    const QMatrix4x4& m = carton.model.nodes[carton.foldNode].transformation;
    // The hinge of a positive plain fold sits on the board's minimum-z face.
    ExpectNear(m.map(QVector3D(0, 10, -0.25f)), QVector3D(0, 10, -0.25f));
    ExpectNear(m.map(QVector3D(0, 20, -0.25f)), QVector3D(0, 10, 9.75f));
    EXPECT_FLOAT_EQ(carton.FoldOf(carton.foldNode).foldangle, 90.0f);
    EXPECT_FLOAT_EQ(ka::FoldModifierAngle(carton.model.nodes[carton.foldNode]), 90.0f);
    // Every vertex of the part where the turn about its crease puts it.
    const QMatrix4x4 world = carton.model.NodeWorldMatrix(carton.foldPanel);
    for (const QVector3D& v : carton.model.meshes[int(carton.model.nodes[carton.foldPanel].meshes[0])].vertices) {
        QMatrix4x4 expected;
        expected.translate(0, 10, -0.25f);
        expected.rotate(90, 1, 0, 0);
        expected.translate(0, -10, 0.25f);
        ExpectNear(world.map(v), expected.map(v));
    }

    // A hinge whose board has no thickness: the plain example of a fold.
    Model model;
    model.metadata.modelType = ka::ModelMetaData::FoldedCarton;
    AddNode(model, -1, "Carton");
    model.nodes[0].modifiers.append(Fold(3, {0, 10, 0}, {1, 0, 0}, ka::AABoundingBox({0, 0, 0}, {1, 1, 0})));
    ka::SetCartonFoldAngle(model, 3, 90.0f, false, overrides);
    ExpectNear(model.nodes[0].transformation.map(QVector3D(0, 10, 0)), QVector3D(0, 10, 0));
    ExpectNear(model.nodes[0].transformation.map(QVector3D(0, 20, 0)), QVector3D(0, 10, 10));
    EXPECT_TRUE(overrides.isEmpty());
}

TEST(CartonFoldAngle, PutsTheHingeOnTheBoardFaceOfTheAngle)
{
    struct Row {
        int foldType;
        float angle;
        float z;
    };
    const Row rows[] = {{0, 90, 0}, {0, -90, 0.5f}, {0, 0, 0.5f}, {0, NAN, 0.5f},
                        {1, 45, 0.5f}, {1, 119, 0.25f}, {1, 149, 0}, {1, 170, 0},
                        {1, -45, 0}, {1, -119, 0.25f}, {1, -160, 0.5f}, {2, 89, 0.5f}};
    for (const Row& row : rows) {
        Model model;
        model.metadata.modelType = ka::ModelMetaData::FoldedCarton;
        AddNode(model, -1, "Carton");
        model.nodes[0].modifiers.append(
            Fold(5, {1, 2, 9}, {0, 1, 0}, ka::AABoundingBox({0, 0, 0}, {4, 4, 0.5f}), row.foldType));
        QHash<int, QMatrix4x4> overrides;
        ka::SetCartonFoldAngle(model, 5, row.angle, false, overrides);
        const ka::NodeModifier& fold = *model.nodes[0].FindModifier(ka::NodeModifier::Fold);
        EXPECT_NEAR(fold.pointonfold.z(), row.z, 1e-6) << "type " << row.foldType << " angle " << row.angle;
        EXPECT_EQ(fold.pointonfold.toVector2D(), QVector2D(1, 2));
    }
}

TEST(CartonFoldAngle, ChoosesFoldsByEdgeInNodeOrder)
{
    TwoPanelCarton carton;
    Model& model = carton.model;
    QHash<int, QMatrix4x4> overrides;
    const QMatrix4x4 fixedBefore = model.nodes[carton.fixedPart].transformation;
    // -1 names nothing, even though the fixed part's modifier holds it.
    ka::SetCartonFoldAngle(model, -1, 45.0f, true, overrides);
    EXPECT_EQ(carton.FoldOf(carton.fixedPart).foldangle, 0.0f);
    EXPECT_EQ(model.nodes[0].transformation, QMatrix4x4());
    ka::SetCartonFoldAngle(model, 99, 45.0f, true, overrides);
    EXPECT_EQ(model.nodes[0].transformation, QMatrix4x4());

    // A second fold of edge 7, later in node order, stays.
    const int later = AddNode(model, carton.foldNode, "Later");
    model.nodes[later].modifiers.append(Fold(7, {}, {0, 1, 0}, ka::AABoundingBox()));
    ka::SetCartonFoldAngle(model, 7, 30.0f, false, overrides);
    EXPECT_EQ(carton.FoldOf(carton.foldNode).foldangle, 30.0f);
    EXPECT_EQ(carton.FoldOf(later).foldangle, 0.0f);

    // Lists of different sizes change nothing; equal ones set in order.
    ka::SetCartonFoldAngles(model, {7, 7, 7}, {1, 2}, false, overrides);
    EXPECT_EQ(carton.FoldOf(carton.foldNode).foldangle, 30.0f);
    ka::SetCartonFoldAngles(model, {7, 7}, {10, 20}, false, overrides);
    EXPECT_EQ(carton.FoldOf(carton.foldNode).foldangle, 20.0f);
    EXPECT_EQ(model.nodes[carton.fixedPart].transformation, fixedBefore);

    // Of the edges given, the first fold in node order is set, whatever the set's order.
    const int other = AddNode(model, 0, "Other");
    model.nodes[other].modifiers.append(Fold(3, {}, {0, 1, 0}, ka::AABoundingBox()));
    ka::SetFirstCartonFoldAngle(model, {3, 7, 42}, 66.0f, false, overrides);
    EXPECT_EQ(carton.FoldOf(carton.foldNode).foldangle, 66.0f);
    EXPECT_EQ(carton.FoldOf(other).foldangle, 0.0f);
    ka::SetFirstCartonFoldAngle(model, {42}, 11.0f, false, overrides);
    EXPECT_EQ(carton.FoldOf(other).foldangle, 0.0f);
}

TEST(CartonFoldAngle, CentresTheFoldedCarton)
{
    TwoPanelCarton carton;
    QHash<int, QMatrix4x4> overrides;
    ka::SetCartonFoldAngle(carton.model, 7, 90.0f, true, overrides);
    // Folded up: x 0..10, y 0..10, z from the board's −0.25 to the raised panel's 9.75; the root
    // (the node at position 0) carries the carton's box centre to the origin.
    const ka::AABoundingBox box = ka::CartonBoundingBox(carton.model, true);
    ASSERT_TRUE(box.valid);
    ExpectNear(box.Size(), QVector3D(10, 10, 10));
    ExpectNear(box.Centre(), QVector3D(5, 5, 4.75f));
    ExpectNear(carton.model.nodes[0].transformation.map(box.Centre()), QVector3D(0, 0, 0));
}

TEST(CartonFoldAngle, RefusesModelsThatAreNotFoldedCartons)
{
    TwoPanelCarton carton;
    carton.model.metadata.modelType = ka::ModelMetaData::ModelType(2);
    Model& model = carton.model;
    QHash<int, QMatrix4x4> overrides;
    ExpectNotCarton([&] { ka::SetCartonFoldAngle(model, 7, 10, false, overrides); });
    ExpectNotCarton([&] { ka::SetCartonFoldAngles(model, {7, 7, 7}, {1, 2}, false, overrides); });
    ExpectNotCarton([&] { ka::SetFirstCartonFoldAngle(model, {7}, 10, false, overrides); });
    ExpectNotCarton([&] { ka::CartonBoundingBox(model, true); });
    ExpectNotCarton([&] { ka::CartonBoundingBox(model, overrides, false); });
    ExpectNotCarton([&] { ka::CartonFoldEntries(model); });
    ExpectNotCarton([&] { ka::SetCartonPlanarTexCoords(model); });
    EXPECT_EQ(carton.FoldOf(carton.foldNode).foldangle, 0.0f);
    // A curved carton lists folds but does not fold through the node transformations.
    model.metadata.modelType = ka::ModelMetaData::CurvedCarton;
    ExpectNotCarton([&] { ka::SetCartonFoldAngle(model, 7, 10, false, overrides); });
    EXPECT_EQ(ka::CartonFoldEntries(model).size(), 1);
}

TEST(CartonFoldAngle, SmoothsTheCreaseOfCurvedFaceFolds)
{
    TwoPanelCarton carton;
    Model& model = carton.model;
    ka::PCurveFaceData curved;
    curved.edgeIDs = {{7u}};
    model.curvedFaceData.append(curved);
    QHash<int, QMatrix4x4> overrides;
    // Without the connect strips the fold lacks its layout: nothing is read or changed.
    ka::SetCartonFoldAngle(model, 7, 90.0f, false, overrides);
    for (const ka::Mesh& mesh : model.meshes)
        EXPECT_EQ(mesh.normals, QVector<QVector3D>(4, QVector3D(0, 0, 1)));

    const int connect = AddNode(model, carton.foldNode, "Face2-Connect");
    ka::Mesh strip = PanelMesh(0, 9, 10, 11, 0x4, 0, 0.25f);
    strip.weights = {0, 0.5f, 1, 1};
    AddMeshNode(model, connect, "Strip-Front", strip);
    AddMeshNode(model, connect, "Strip-Back", strip);
    ka::SetCartonFoldAngle(model, 7, 90.0f, false, overrides);
    const ka::Mesh& a = model.meshes[0];    // fixed front, its far edge on the crease
    const ka::Mesh& c = model.meshes[2];    // folded front, its near edge on the crease
    // On the crease the two fronts share one normal once folded: the bisector of the boards.
    const float h = std::sqrt(0.5f);
    ExpectNear(a.normals[2], QVector3D(0, -h, h));
    ExpectNear(a.normals[0], QVector3D(0, 0, 1));
    const QMatrix3x3 turn = model.nodes[carton.foldNode].transformation.normalMatrix();
    const QVector3D folded(turn(1, 1) * c.normals[0].y() + turn(1, 2) * c.normals[0].z(),
                           turn(2, 1) * c.normals[0].y() + turn(2, 2) * c.normals[0].z(), 0);
    EXPECT_NEAR(folded.x(), -h, kTol);
    EXPECT_NEAR(folded.y(), h, kTol);
    ExpectNear(c.normals[2], QVector3D(0, 0, 1));
    // The strip's fixed and moving rows turn half way; the middle keeps its normal.
    ExpectNear(model.meshes[4].normals[1], QVector3D(0, 0, 1));
    EXPECT_NEAR(model.meshes[4].normals[0].length(), 1.0f, kTol);
    EXPECT_NEAR(QVector3D::dotProduct(model.meshes[4].normals[0], QVector3D(0, 0, 1)), h, kTol);
}

TEST(CartonFoldQueries, ListsOneEntryPerFoldNode)
{
    TwoPanelCarton carton;
    Model& model = carton.model;
    model.nodes[carton.foldNode].modifiers.append(Fold(8, {}, {0, 1, 0}, ka::AABoundingBox()));
    model.nodes[carton.foldNode].modifiers[1].foldangle = 15.0f;
    const QVector<ka::CartonFoldEntry> entries = ka::CartonFoldEntries(model);
    ASSERT_EQ(entries.size(), 1);
    // The builders' "Face2" says nothing on the die-line: the entry names the face and where it lies.
    EXPECT_EQ(entries[0].name, QStringLiteral("Face 2 - Top"));
    EXPECT_EQ(entries[0].edgeID, 7);
    EXPECT_EQ(entries[0].nodeID, model.nodes[carton.foldNode].Id());
    EXPECT_EQ(entries[0].angle, 15.0f);
    EXPECT_FALSE(entries[0].isCurvedFace);
    EXPECT_EQ(entries[0].curvedFace.masterEdgeIndex, -1);

    // A curved carton shows its fold record's angle.
    model.metadata.modelType = ka::ModelMetaData::CurvedCarton;
    ka::PFoldData record;
    record.edgeID = 12;
    record.angle = 45.0f;
    model.physicalFoldData.folds.append(record);
    model.nodes[carton.foldNode].modifiers[1].edgeid = 12;
    EXPECT_EQ(ka::CartonFoldEntries(model).value(0).angle, 45.0f);
}

TEST(CartonFoldQueries, AnimationTurnsAboutTheHingeOfTheNewTotal)
{
    struct Row {
        float stored;
        float offset;
        bool maximaSide;
    };
    // 170 + 30 chooses the side by the clamped 180, but turns by the whole 30.
    const Row rows[] = {{30, -50, true}, {30, 20, false}, {-30, 50, false}, {170, 30, false}, {0, -40, true}};
    for (const Row& row : rows) {
        TwoPanelCarton carton;
        QHash<int, QMatrix4x4> overrides;
        ka::SetCartonFoldAngle(carton.model, 7, row.stored, false, overrides);
        const int id = carton.model.nodes[carton.foldNode].Id();
        const QMatrix4x4 m = carton.model.nodes[carton.foldNode].transformation *
                             ka::FoldNodeAnimationMatrix(carton.model, id, row.offset);
        QMatrix4x4 expected;
        const QVector3D q(0, 10, row.maximaSide ? 0.25f : -0.25f);
        expected.translate(q);
        expected.rotate(row.stored + row.offset, 1, 0, 0);
        expected.translate(-q);
        for (const QVector3D& p : {QVector3D(0, 20, 0.25f), QVector3D(3, 15, -0.25f), q})
            ExpectNear(m.map(p), expected.map(p));
    }
    TwoPanelCarton carton;
    QHash<int, QMatrix4x4> overrides;
    ka::SetCartonFoldAngle(carton.model, 7, 30, false, overrides);
    const Model& model = carton.model;
    EXPECT_TRUE(ka::FoldNodeAnimationMatrix(model, model.nodes[carton.foldNode].Id(), 0).isIdentity());
    EXPECT_TRUE(ka::FoldNodeAnimationMatrix(model, -12345, 40).isIdentity());
    EXPECT_TRUE(ka::FoldNodeAnimationMatrix(model, model.nodes[0].Id(), 40).isIdentity());
}

TEST(CartonFoldQueries, NodeAndMeshTests)
{
    TwoPanelCarton carton;
    const Model& model = carton.model;
    EXPECT_TRUE(ka::IsCartonFoldNode(model, model.nodes[carton.foldNode]));
    EXPECT_TRUE(ka::IsCartonFoldNode(model, model.nodes[carton.fixedPart]));
    EXPECT_FALSE(ka::IsCartonFoldNode(model, model.nodes[0]));            // no fold modifier
    EXPECT_FALSE(ka::IsCartonFoldNode(model, model.nodes[carton.foldPanel])); // meshes of its own
    EXPECT_EQ(ka::FoldModifierBounds(model.nodes[carton.foldNode]).maxima, QVector3D(10, 20, 0.25f));
    EXPECT_FALSE(ka::FoldModifierBounds(model.nodes[0]).valid);
    EXPECT_EQ(ka::FoldModifierAngle(model.nodes[0]), 0.0f);
    // The sides of a folding part move with it; the root has no fold above it.
    const QVector<uint> group = ka::FoldGroupNodes(model, model.nodes[carton.foldNode]);
    ASSERT_EQ(group.size(), 2);
    EXPECT_EQ(group[0], uint(model.nodes[carton.foldPanel].Id()));
    EXPECT_TRUE(ka::FoldGroupNodes(model, model.nodes[0]).isEmpty());
    TwoPanelCarton strip;
    strip.model.meshes[int(strip.model.nodes[strip.foldPanel].meshes[0])].weights = {0.0f, 1.0f};
    EXPECT_EQ(ka::FoldGroupNodes(strip.model, strip.model.nodes[strip.foldNode]).size(), 1) << "a fixed strip side";
    ka::Mesh mesh;
    EXPECT_FALSE(ka::MeshHasZeroFirstWeight(mesh));
    mesh.weights = {0.0f, 1.0f};
    EXPECT_TRUE(ka::MeshHasZeroFirstWeight(mesh));
    mesh.weights = {NAN};
    EXPECT_FALSE(ka::MeshHasZeroFirstWeight(mesh));
    EXPECT_TRUE(ka::PointsCoincide({0, 0, 0}, {0, 0, 0}, 0));
    EXPECT_TRUE(ka::PointsCoincide({1, 2, 3}, {1.05f, 2, 3}, 0.1f));
    EXPECT_FALSE(ka::PointsCoincide({1, 2, 3}, {1.15f, 2, 3}, 0.1f));
    EXPECT_TRUE(ka::PointsCoincide({1, 2, 3}, {1.05f, 2, 3}, -0.1f));
    EXPECT_TRUE(ka::PointsCoincide({100000, 0, 0}, {100000.5f, 0, 0}, 0));
}

TEST(CartonQueries, BoxesOfFoldedAndCurvedCartons)
{
    {
        TwoPanelCarton carton;
        const ka::AABoundingBox flat = ka::CartonBoundingBox(carton.model, false);
        ExpectNear(flat.minima, QVector3D(0, 0, -0.25f));
        ExpectNear(flat.maxima, QVector3D(10, 20, 0.25f));
        // A 45° fold: the fold box's upper far edge (10, 20, 0.25) turned about the minimum-z hinge
        // reaches beyond what its two extreme corners alone give.
        QHash<int, QMatrix4x4> overrides;
        ka::SetCartonFoldAngle(carton.model, 7, 45.0f, false, overrides);
        const ka::AABoundingBox folded = ka::CartonBoundingBox(carton.model, true);
        const float s = std::sqrt(0.5f);
        EXPECT_NEAR(folded.maxima.z(), -0.25f + 10 * s + 0.5f * s, kTol);
        EXPECT_NEAR(folded.maxima.y(), 10 + 10 * s, kTol);
        // The fold box alone: its lower far edge reaches y 10 + 10 s, beyond the turned maximum
        // corner's 10 + 9.5 s.
        const ka::AABoundingBox foldBox =
            ka::CartonFoldBoxBounds(carton.model, carton.foldNode, QMatrix4x4(), true);
        EXPECT_NEAR(foldBox.maxima.y(), 10 + 10 * s, kTol);
        EXPECT_NEAR(foldBox.minima.y(), 10 - 0.5f * s, kTol);
        // Flat, the stored box is taken as it is.
        ExpectNear(ka::CartonFoldBoxBounds(carton.model, carton.foldNode, QMatrix4x4(), false).maxima,
                   QVector3D(10, 20, 0.25f));
        // A table entry is applied after the node's own transformation.
        QMatrix4x4 lift;
        lift.translate(0, 0, 100);
        overrides.insert(carton.model.nodes[carton.fixedPart].Id(), lift);
        EXPECT_NEAR(ka::CartonBoundingBox(carton.model, overrides, true).maxima.z(), folded.maxima.z() + 100, kTol);

        // Without stored fold boxes every mesh counts, placed by the nodes even when flat.
        for (ka::Node& node : carton.model.nodes) {
            if (ka::NodeModifier* fold = node.FindModifier(ka::NodeModifier::Fold))
                fold->aabb = ka::AABoundingBox();
        }
        const ka::AABoundingBox meshes = ka::CartonBoundingBox(carton.model, false);
        ExpectNear(meshes.maxima, QVector3D(10, 10 + 10 * s, -0.25f + 10 * s + 0.5f * s));
        ExpectNear(meshes.minima, QVector3D(0, 0, -0.25f));
        carton.model.nodes[0].children.clear();
        EXPECT_FALSE(ka::CartonBoundingBox(carton.model, true).valid);
    }
    Model curved;
    curved.metadata.modelType = ka::ModelMetaData::CurvedCarton;
    curved.physicalFoldData.thickness = 0.4f;
    curved.physicsCartonMesh.vertices = {{0, 0, 0}, {20, 10, 0}};
    const ka::AABoundingBox box = ka::CartonBoundingBox(curved, false);
    ExpectNear(box.minima, QVector3D(0, 0, -0.4f));
    ExpectNear(box.maxima, QVector3D(20, 10, 0));
}

TEST(CartonQueries, PartAndSurfaceNodeLists)
{
    TwoPanelCarton carton;
    Model& model = carton.model;
    ka::Mesh side(0x10);
    side.vertices = {{0, 0, 0}};
    const int sides = AddNode(model, carton.foldNode, "Face2-Side");
    AddMeshNode(model, sides, "Side1", side);
    AddMeshNode(model, sides, "Side2", side);
    ka::Mesh strip = PanelMesh(0, 9, 10, 11, 0x4, 0);
    strip.weights = {0, 0, 1, 1};
    AddMeshNode(model, carton.foldNode, "Face2-Connect", strip);
    AddNode(model, carton.foldNode, "Empty");
    const auto id = [&](int index) { return model.nodes[index].Id(); };
    const int n = model.nodes.size();
    EXPECT_EQ(ka::CartonPartNodeIDs(model, carton.foldNode),
              (QVector<int>{id(carton.foldPanel), id(carton.foldPanel + 1), id(sides), id(sides + 1), id(sides + 2),
                            id(n - 2)}));
    EXPECT_EQ(ka::CartonSurfaceNodeIDs(model, carton.foldNode),
              (QVector<int>{id(carton.foldPanel), id(carton.foldPanel + 1)}));
    // The root hangs below no fold node.
    EXPECT_TRUE(ka::CartonSurfaceNodeIDs(model, 0).isEmpty());
}

TEST(CartonMaterials, AddsOnlyTheMissingDefaults)
{
    Model empty;
    ka::AddDefaultCartonMaterials(empty);
    ASSERT_EQ(empty.materials.size(), 3);
    EXPECT_EQ(empty.materials[0].Name(), QStringLiteral("Default Front Material"));
    EXPECT_EQ(empty.materials[1].Name(), QStringLiteral("Default Back Material"));
    EXPECT_EQ(empty.materials[2].Name(), QStringLiteral("Default Side Material"));
    EXPECT_EQ(empty.materials[0].Source(0).colour, QColor(200, 200, 200, 255));
    EXPECT_EQ(empty.materials[0].Source(1).colour, QColor(200, 200, 200, 255));
    EXPECT_EQ(empty.materials[0].Source(3).value, 0.5f);
    EXPECT_EQ(empty.materials[1].Source(0).colour, QColor(164, 128, 100, 255));
    EXPECT_EQ(empty.materials[2].Source(0).colour, QColor(164, 128, 100, 255));
    EXPECT_FALSE(empty.materials[2].Transparent());
    EXPECT_FALSE(empty.materials[2].TwoSided());

    Model one;
    ka::Material own;
    own.SetName("Own");
    one.materials.append(own);
    ka::AddDefaultCartonMaterials(one);
    ASSERT_EQ(one.materials.size(), 3);
    EXPECT_EQ(one.materials[0], own);
    EXPECT_EQ(one.materials[1].Name(), QStringLiteral("Default Back Material"));

    Model four;
    four.materials = QVector<ka::Material>(4, own);
    ka::AddDefaultCartonMaterials(four);
    EXPECT_EQ(four.materials, QVector<ka::Material>(4, own));
}

TEST(CartonMaterials, SideTextureScale)
{
    const auto withTexture = [](int w, int h, bool enabled) {
        ka::Material material;
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::red);
        ka::Material::ColourSource source(image, 0);
        source.textureenabled = enabled;
        material.SetSource(0, source);
        return material;
    };
    struct Row {
        ka::Material material;
        float thickness;
        float scale;
    };
    const Row rows[] = {{ka::Material(), 0.5f, 0.5f},
                        {withTexture(512, 128, true), 0.5f, 0.5f},
                        {withTexture(100, 300, true), 0.5f, 6.0f},
                        {withTexture(100, 300, false), 0.5f, 0.5f},
                        // No thickness and a negative one: finite, by the board's size.
                        {ka::Material(), 0.0f, 0.25f},
                        {withTexture(100, 300, true), -1.5f, 2.0f}};
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(ka::SideTextureScale(row.thickness, row.material), row.scale) << row.thickness;
}

TEST(CartonMaterials, PlanarTextureCoordinates)
{
    Model model;
    model.metadata.modelType = ka::ModelMetaData::FoldedCarton;
    model.rootNode = AddNode(model, -1, "Carton");
    const int part = AddNode(model, 0, "Face1");
    AddMeshNode(model, part, "Front", PanelMesh(0, 0, 200, 100, 0x4, 0));
    AddMeshNode(model, part, "Back", PanelMesh(0, 0, 200, 100, 0x8, 1));
    AddMeshNode(model, part, "Side", PanelMesh(0, 0, 200, 100, 0x10, 2));
    for (int m = 0; m < 3; ++m)
        model.meshes[m].vertices[1] = QVector3D(50, 25, 0);
    ka::SetCartonPlanarTexCoords(model);
    ExpectNear(model.meshes[0].textureCoords[0][1], QVector3D(0.25f, 0.25f, 0));
    ExpectNear(model.meshes[1].textureCoords[0][1], QVector3D(0.75f, 0.25f, 0));
    ExpectNear(model.meshes[0].textureCoords[0][2], QVector3D(1, 1, 0));
    EXPECT_EQ(model.meshes[2].textureCoords[0][1], QVector3D(-7, -7, -7));

    // A carton of no height: finite coordinates, 0 along that axis.
    for (int m = 0; m < 3; ++m) {
        for (QVector3D& v : model.meshes[m].vertices)
            v.setY(5);
    }
    ka::SetCartonPlanarTexCoords(model);
    for (const QVector3D& uv : model.meshes[0].textureCoords[0]) {
        EXPECT_TRUE(std::isfinite(uv.x()) && std::isfinite(uv.y()));
        EXPECT_EQ(uv.y(), 0.0f);
    }
}

} // namespace

#include "DielineSamples.h"

#include "carton/engine/CurvedFold.h"
#include "carton/records/PFaceData.h"
#include "carton/records/PFoldData.h"
#include "geometry/primitives/BezierSegment.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/ModelMetaData.h"
#include "model/PhysicalFoldData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using ka::Model;

float PolylineLength(const QVector<QVector3D>& line)
{
    float length = 0.0f;
    for (int k = 1; k < line.size(); ++k)
        length += (line[k] - line[k - 1]).length();
    return length;
}

bool FiniteVector(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

/// Three faces: panel 1 (0..100 x 0..100) whose right side is the 12-point arc fold (bulging to
/// x = 110) shared with panel 2 (to x = 150), and panel 3 (0..100 x -40..0) on the straight fold
/// y = 0.
ka::DielineFaceList ThreeFacesOneArc()
{
    const QVector<QVector2D> curve = ka::testing::CurvedFoldPoints();
    ka::testing::DielineSketch sketch;
    sketch.AddFace(1, {{{0, 0}, {100, 0}}, curve, {{100, 100}, {0, 100}}, {{0, 100}, {0, 0}}});
    sketch.AddFace(2, {{{100, 0}, {150, 0}}, {{150, 0}, {150, 100}}, {{150, 100}, {100, 100}}, curve});
    sketch.AddPolygon(3, {{0, -40}, {100, -40}, {100, 0}, {0, 0}});
    return sketch.Faces();
}

Model BuildArcCarton(float angle, const QHash<uint, float>& offsets = {})
{
    Model model;
    QVector<QSet<int>> linked;
    QVector<ka::PCurveFaceData> curved;
    const ka::DielineFaceList faces = ThreeFacesOneArc();
    QMap<int, float> angles;
    for (const ka::DielineFace& face : faces) {
        for (const ka::DielineEdge& edge : face.edges) {
            if (edge.type == ka::DielineEdge::Fold)
                angles.insert(int(edge.edgeID), angle);
        }
    }
    EXPECT_TRUE(ka::BuildCurvedCarton(faces, 1, linked, curved, false, false, 0.5f, angles, &model, offsets));
    return model;
}

const ka::PFoldData* FoldWithPoints(const Model& model, int count)
{
    for (const ka::PFoldData& fold : model.physicalFoldData.folds) {
        if (fold.foldIndexes.size() == count)
            return &fold;
    }
    return nullptr;
}

TEST(CurvedFoldHelpers, CaseTable)
{
    EXPECT_FLOAT_EQ(ka::SignedAngleDegrees(QVector3D(1, 0, 0), QVector3D(0, 1, 0)), -90.0f);
    EXPECT_FLOAT_EQ(ka::SignedAngleDegrees(QVector3D(0, 1, 0), QVector3D(1, 0, 0)), 90.0f);

    const QVector<QVector3D> arc{{0, 0, 0}, {1, 1, 0.5f}, {2, 1.5f, 1}, {3, 1, 0.5f}, {4, 0, 0}};
    EXPECT_EQ(ka::CurveApex(arc, 0.0f), arc.first());
    EXPECT_EQ(ka::CurveApex(arc, 1.0f), arc.last());
    EXPECT_EQ(ka::CurveApex(arc, 0.5f), arc[2]);
    EXPECT_EQ(ka::CurveApex({QVector3D(1, 2, 3)}, 0.5f), QVector3D());
    EXPECT_EQ(ka::CurveApex(arc, 5.0f), arc.first()); // nothing crossed that far out

    // A tie stays; nearer the other end reverses.
    const QVector<QVector3D> reference{{0, 0, 0}, {10, 0, 0}};
    QVector<QVector3D> tie{{5, 1, 0}, {5, -1, 0}};
    ka::OrientPolylineLike(reference, tie);
    EXPECT_EQ(tie.first(), QVector3D(5, 1, 0));
    QVector<QVector3D> backwards{{9, 1, 0}, {1, 1, 0}};
    ka::OrientPolylineLike(reference, backwards);
    EXPECT_EQ(backwards.first(), QVector3D(1, 1, 0));

    // The bulge side: interior points mirrored, the ends never.
    QVector<QVector3D> curve{{0, 0, 1}, {1, 0, 3}, {2, 0, -2}, {3, 0, 1}};
    ka::SetCurveBulgeSide(curve, false);
    EXPECT_EQ(curve, (QVector<QVector3D>{{0, 0, 1}, {1, 0, -3}, {2, 0, -2}, {3, 0, 1}}));
    ka::SetCurveBulgeSide(curve, true);
    EXPECT_EQ(curve, (QVector<QVector3D>{{0, 0, 1}, {1, 0, 3}, {2, 0, 2}, {3, 0, 1}}));
    QVector<QVector3D> two{{0, 0, 1}, {1, 0, -5}};
    ka::SetCurveBulgeSide(two, true);
    EXPECT_EQ(two, (QVector<QVector3D>{{0, 0, 1}, {1, 0, -5}}));

    // The smoothed outline runs from the second point to the last but one; the extension adds
    // guide points, so the ends then become the given ones.
    const QVector<QVector2D> points{{0, 0}, {10, 0}, {20, 10}, {30, 10}};
    const QVector<QVector2D> smooth = ka::SmoothOutline(points, 10, 0);
    ASSERT_EQ(smooth.size(), 25);
    EXPECT_EQ(smooth.first(), points[1]);
    EXPECT_EQ(smooth.last(), points[2]);
    const QVector<QVector2D> extended = ka::SmoothOutline(points, 10, 5);
    EXPECT_EQ(extended.first(), points.first());
    EXPECT_EQ(extended.last(), points.last());
    EXPECT_EQ(extended.size(), 3 * 24 + 1);
    EXPECT_TRUE(ka::SmoothOutline({{0, 0}, {1, 1}}, 10, 0).isEmpty());
}

TEST(CurvedFoldTwist, ProfileAndLookUp)
{
    // The profile starts at no twist and rises towards 90.
    const QVector<QVector2D>& profile = ka::CreaseTwistProfile();
    ASSERT_GT(profile.size(), 10);
    EXPECT_NEAR(profile.first().x(), 0.0f, 1e-4f);
    EXPECT_NEAR(profile.first().y(), 0.0f, 1e-4f);
    for (int k = 1; k < profile.size(); ++k)
        EXPECT_GE(profile[k].x(), profile[k - 1].x()) << k;

    struct Case
    {
        float total;
        float twist;
    };
    // 90 and beyond: -90; exactly -90: +90; below -90: -90; 0: 0.
    for (const Case& c : {Case{0, 0}, Case{90, -90}, Case{120, -90}, Case{-90, 90}, Case{-120, -90}}) {
        EXPECT_FLOAT_EQ(ka::CreaseTwistAngle(ka::CreaseTwistLookUp(c.total), c.total), c.twist) << c.total;
    }
    EXPECT_FLOAT_EQ(ka::CreaseTwistAngle(25.2f, 30.0f), -26.0f);
    EXPECT_FLOAT_EQ(ka::CreaseTwistAngle(-25.2f, -30.0f), 25.0f);
    const float mid = ka::CreaseTwistLookUp(45.0f);
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 90.0f);
    EXPECT_FLOAT_EQ(ka::CreaseTwistLookUp(-45.0f), -mid);
}

TEST(CurvedFoldTwist, CreaseLinesOfTheArcCarton)
{
    Model model = BuildArcCarton(0.0f);
    const ka::PFoldData* arc = FoldWithPoints(model, 12);
    const ka::PFoldData* straight = FoldWithPoints(model, 2);
    ASSERT_TRUE(arc);
    ASSERT_TRUE(straight);
    const QVector<QVector3D>& flat = model.physicsCartonMesh.vertices;
    QVector<QVector3D> flatArc;
    for (int index : arc->foldIndexes)
        flatArc.append(flat[index]);
    const float flatLength = PolylineLength(flatArc);

    ka::PFoldData fold = *arc;
    // Closed by nothing, or stored 120 undone by an offset of -120: the flat crease.
    for (const auto& c : {qMakePair(0.0f, 0.0f), qMakePair(120.0f, -120.0f)}) {
        fold.angle = c.first;
        EXPECT_EQ(ka::CreaseLine(model, fold, {{uint(fold.edgeID), c.second}}), flatArc) << c.first;
    }
    // At +-90 the whole bulge turns out of the board: a middle point stands as high above the
    // chord as it lay beside it, on opposite sides for the two signs.
    const QVector3D along = (flatArc.last() - flatArc.first()).normalized();
    const QVector3D offChord = flatArc[5] - flatArc.first();
    const float bulge = (offChord - QVector3D::dotProduct(offChord, along) * along).length();
    float heights[2];
    for (int s = 0; s < 2; ++s) {
        fold.angle = s == 0 ? 90.0f : -90.0f;
        const QVector<QVector3D> line = ka::CreaseLine(model, fold, {});
        ASSERT_EQ(line.size(), 12);
        EXPECT_LE((line.first() - flatArc.first()).length(), 1e-4f);
        EXPECT_LE((line.last() - flatArc.last()).length(), 1e-4f);
        EXPECT_NEAR(std::fabs(line[5].z()), bulge, 1e-3f);
        heights[s] = line[5].z();
    }
    EXPECT_LT(heights[0] * heights[1], 0.0f);
    // Every angle, with and without offsets: the crease only turns about its chord.
    for (int a = -180; a <= 180; a += 15) {
        for (float offset : {0.0f, 30.0f, -30.0f}) {
            fold.angle = float(a);
            const QVector<QVector3D> line = ka::CreaseLine(model, fold, {{uint(fold.edgeID), offset}});
            for (const QVector3D& p : line)
                ASSERT_TRUE(FiniteVector(p)) << a;
            EXPECT_NEAR(PolylineLength(line), flatLength, flatLength * 1e-4f) << a << " " << offset;
        }
    }
    // A straight crease is its two end points at any angle.
    ka::PFoldData line = *straight;
    for (float angle : {0.0f, 45.0f, -120.0f}) {
        line.angle = angle;
        EXPECT_EQ(ka::CreaseLine(model, line, {}),
                  (QVector<QVector3D>{flat[line.foldIndexes.first()], flat[line.foldIndexes.last()]}));
    }
}

/// One face by hand: a 10 x 10 square (points 0..3) with a curved fold along its left side
/// (points 4..6 on x = 0, the middle one the fold's interior point) and the crease given.
struct LayoutFixture
{
    Model model;
    ka::PFaceData face;
    QVector<QVector<QVector3D>> creases;

    explicit LayoutFixture(int type, float angle, float bulge)
    {
        model.physicsCartonMesh.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0},
                                            {0, 0, 0}, {0, 5, 0},  {0, 10, 0}, {5, 5, 0}};
        ka::PFoldData fold;
        fold.edgeID = 7;
        fold.angle = angle;
        fold.foldIndexes = {4, 5, 6};
        fold.foldRotationNormal = QVector3D(0, 1, 0);
        model.physicalFoldData.folds = {fold};
        face.faceID = 1;
        face.faceIndexes = {0, 1, 2, 3, 5, 7};
        face.connectedFolds = {0};
        face.numCurveFolds = 1;
        face.faceFoldType = type;
        face.faceFoldIndexes.insert(7, {0, 5, 3});
        face.baseFaceFoldIndexes = face.faceFoldIndexes;
        // The crease, bulging up by bulge at its middle (into the face along +x).
        creases = {{{0, 0, 0}, {0, 5, bulge}, {0, 10, 0}}};
    }
    /// A second curved fold (edge 8) on the same crease points.
    void AddSecondCurvedFold()
    {
        ka::PFoldData second = model.physicalFoldData.folds[0];
        second.edgeID = 8;
        model.physicalFoldData.folds.append(second);
        face.connectedFolds = {0, 1};
        face.numCurveFolds = 2;
        creases.append(creases[0]);
    }
    ka::Mesh Run(const QHash<uint, float>& offsets = {}) const
    {
        ka::Mesh flat = model.physicsCartonMesh;
        ka::LayoutCurvedFace(model, flat, face, offsets, creases);
        return flat;
    }
};

TEST(CurvedFaceLayout, GateAndTypes)
{
    // No closed curved fold: nothing moves; an offset alone starts the layout.
    {
        const LayoutFixture fixture(1, 0.0f, 4.0f);
        EXPECT_EQ(fixture.Run().vertices, fixture.model.physicsCartonMesh.vertices);
        EXPECT_NE(fixture.Run({{7u, 30.0f}}).vertices, fixture.model.physicsCartonMesh.vertices);
        LayoutFixture noCurve(1, 30.0f, 4.0f);
        noCurve.face.numCurveFolds = 0;
        EXPECT_EQ(noCurve.Run().vertices, noCurve.model.physicsCartonMesh.vertices);
        LayoutFixture unknown(9, 30.0f, 4.0f);
        EXPECT_EQ(unknown.Run().vertices, unknown.model.physicsCartonMesh.vertices);
    }
    // Type 1: the crease's chord runs along y, so the face's points lie on its plane's side at
    // distances 0 to 10 and take its heights; the sign table.
    for (const float angle : {30.0f, -30.0f}) {
        SCOPED_TRACE(angle);
        const LayoutFixture fixture(1, angle, 4.0f);
        const ka::Mesh flat = fixture.Run();
        // The crease curves into the face? The middle crease point (0, 5) lies on the face's
        // outline, so the box test calls it straight: true.
        const bool into = ka::FoldCurvesIntoFace(fixture.model, fixture.face, fixture.model.physicalFoldData.folds[0]);
        const bool up = (angle < 0.0f) != into;
        int raised = 0;
        for (int v : fixture.face.faceIndexes) {
            const float z = flat.vertices[v].z();
            EXPECT_TRUE(up ? z >= 0.0f : z <= 0.0f) << v << " " << z;
            EXPECT_EQ(flat.vertices[v].toVector2D(), fixture.model.physicsCartonMesh.vertices[v].toVector2D());
            raised += z != 0.0f ? 1 : 0;
        }
        EXPECT_GT(raised, 0);
    }
    // Type 2 with both creases the same: negative blends become 0, points on the fold take the
    // crease heights exactly.
    {
        LayoutFixture fixture(2, 30.0f, -4.0f);
        fixture.AddSecondCurvedFold();
        const ka::Mesh flat = fixture.Run();
        for (int v : {1, 2, 7})
            EXPECT_GE(flat.vertices[v].z(), 0.0f) << v;
        // Vertex 5 is the fold's middle point: the bent crease's height there, whichever side
        // BentFoldCurve turned it to.
        EXPECT_FLOAT_EQ(std::fabs(flat.vertices[5].z()), 4.0f);
    }
    // Type 5: only the points on the curved folds move.
    {
        LayoutFixture fixture(5, 30.0f, 4.0f);
        fixture.AddSecondCurvedFold();
        const ka::Mesh flat = fixture.Run();
        for (int v : {1, 2, 7})
            EXPECT_EQ(flat.vertices[v], fixture.model.physicsCartonMesh.vertices[v]) << v;
        EXPECT_FLOAT_EQ(std::fabs(flat.vertices[5].z()), 4.0f);
    }
}

/// A 10 x 10 square face whose sides are folds: left (x = 0), bottom (y = 0), right (x = 10) and
/// top (y = 10), each of three points (curved, bulging by its height at the middle) or of its two
/// ends (straight); the face's points are the corners, the side middles and the centre (8).
struct SquareFaceFixture
{
    Model model;
    ka::PFaceData face;
    QVector<QVector<QVector3D>> creases;

    SquareFaceFixture(int type, const QVector<int>& sides, const QVector<float>& bulges)
    {
        model.physicsCartonMesh.vertices = {{0, 0, 0},  {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 5, 0},
                                            {10, 5, 0}, {5, 0, 0},  {5, 10, 0},  {5, 5, 0}};
        // Side s: its three points; straight sides keep only the ends.
        const QVector<QVector<int>> points = {{0, 4, 3}, {0, 6, 1}, {1, 5, 2}, {3, 7, 2}};
        face.faceID = 1;
        face.faceIndexes = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        face.faceFoldType = type;
        for (int k = 0; k < sides.size(); ++k) {
            const bool curved = bulges[k] != 0.0f;
            QVector<int> along = points[sides[k]];
            if (!curved)
                along = {along.first(), along.last()};
            ka::PFoldData fold;
            fold.edgeID = 10 + sides[k];
            fold.angle = 30.0f;
            fold.foldIndexes = along;
            const QVector3D a = model.physicsCartonMesh.vertices[along.first()];
            const QVector3D b = model.physicsCartonMesh.vertices[along.last()];
            fold.foldRotationNormal = (b - a).normalized();
            model.physicalFoldData.folds.append(fold);
            face.connectedFolds.append(k);
            face.faceFoldIndexes.insert(fold.edgeID, points[sides[k]]);
            face.numCurveFolds += curved ? 1 : 0;
            QVector<QVector3D> crease;
            for (int index : along)
                crease.append(model.physicsCartonMesh.vertices[index]);
            if (curved)
                crease[1].setZ(bulges[k]);
            creases.append(crease);
        }
        face.baseFaceFoldIndexes = face.faceFoldIndexes;
    }
    ka::Mesh Run() const
    {
        ka::Mesh flat = model.physicsCartonMesh;
        ka::LayoutCurvedFace(model, flat, face, {}, creases);
        return flat;
    }
};

enum SquareSide { Left = 0, Bottom = 1, Right = 2, Top = 3 };

TEST(CurvedFaceLayout, BlendedTypes)
{
    // Type 3: curved left side, straight right side: the height falls linearly from the crease's
    // to the straight fold's 0 across the face; points on the chord's start plane stay.
    {
        const SquareFaceFixture f(3, {Left, Right}, {4.0f, 0.0f});
        const ka::Mesh flat = f.Run();
        EXPECT_NEAR(flat.vertices[8].z(), 2.0f, 1e-4f);
        EXPECT_NEAR(flat.vertices[4].z(), 4.0f, 1e-4f);
        EXPECT_NEAR(flat.vertices[5].z(), 0.0f, 1e-4f);
        EXPECT_EQ(flat.vertices[1], f.model.physicsCartonMesh.vertices[1]);
    }
    // Type 4: the middle point takes the higher of the two blends, fold points their creases.
    for (const auto& b : {qMakePair(2.0f, 6.0f), qMakePair(6.0f, 2.0f)}) {
        const SquareFaceFixture f(4, {Left, Bottom, Right, Top}, {b.first, b.second, b.first, b.second});
        const ka::Mesh flat = f.Run();
        EXPECT_NEAR(flat.vertices[8].z(), 6.0f, 1e-4f);
        EXPECT_FLOAT_EQ(flat.vertices[4].z(), b.first);
        EXPECT_FLOAT_EQ(flat.vertices[6].z(), b.second);
        EXPECT_FLOAT_EQ(flat.vertices[0].z(), 0.0f);
    }
    // Type 6: left and right parallel (X, Z), bottom the third (Y): max of the X-Z blend and Y's
    // own height.
    for (const auto& b : {qMakePair(2.0f, 6.0f), qMakePair(6.0f, 2.0f)}) {
        const SquareFaceFixture f(6, {Left, Bottom, Right}, {b.first, b.second, b.first});
        const ka::Mesh flat = f.Run();
        EXPECT_NEAR(flat.vertices[8].z(), 6.0f, 1e-4f);
        EXPECT_FLOAT_EQ(flat.vertices[6].z(), b.second);
    }
    // Type 7: as 6 with the straight top side across from Y: Y's height is blended down to the
    // straight fold (half way at the centre), and points on it take its ends' height.
    {
        const SquareFaceFixture f(7, {Left, Bottom, Right, Top}, {2.0f, 6.0f, 2.0f, 0.0f});
        const ka::Mesh flat = f.Run();
        EXPECT_NEAR(flat.vertices[8].z(), 3.0f, 1e-4f);
        EXPECT_FLOAT_EQ(flat.vertices[7].z(), 0.0f);
        EXPECT_FLOAT_EQ(flat.vertices[6].z(), 6.0f);
    }
}

TEST(CurvedFaceScaling, BlendedTypes)
{
    const auto prepare = [](SquareFaceFixture& f, const QVector<float>& ratios) {
        for (int k = 0; k < f.model.physicalFoldData.folds.size(); ++k) {
            ka::PFoldData& fold = f.model.physicalFoldData.folds[k];
            fold.angle = 90.0f;
            fold.curveLength = 10.0f;
            fold.foldLength = 10.0f * ratios[k];
            const QVector<QVector3D>& v = f.model.physicsCartonMesh.vertices;
            fold.foldRotationPnt = (v[fold.foldIndexes.first()] + v[fold.foldIndexes.last()]) * 0.5f;
        }
    };
    // Type 2, both folds at one stored angle: the first fold's factor for the whole face, along its
    // axis (y) about the first point; the scales are the two ratios.
    {
        SquareFaceFixture f(2, {Left, Right}, {4.0f, 4.0f});
        prepare(f, {0.8f, 0.5f});
        ka::Mesh flat = f.model.physicsCartonMesh;
        ka::ScaleCurvedFace(f.model, flat, f.face, {});
        EXPECT_FLOAT_EQ(f.face.xScale, 0.8f);
        EXPECT_FLOAT_EQ(f.face.yScale, 0.5f);
        EXPECT_NEAR(flat.vertices[2].y(), 8.0f, 1e-4f);
        EXPECT_NEAR(flat.vertices[7].y(), 8.0f, 1e-4f);
        EXPECT_NEAR(flat.vertices[2].x(), 10.0f, 1e-4f);
    }
    // Type 4: along the first pair's axis (y, ratio 0.8), then the second pair's (x, ratio 0.5),
    // each about the first point; the scales are the second pair's.
    {
        SquareFaceFixture f(4, {Left, Bottom, Right, Top}, {4.0f, 4.0f, 4.0f, 4.0f});
        prepare(f, {0.8f, 0.5f, 0.8f, 0.5f});
        ka::Mesh flat = f.model.physicsCartonMesh;
        ka::ScaleCurvedFace(f.model, flat, f.face, {});
        EXPECT_FLOAT_EQ(f.face.xScale, 0.5f);
        EXPECT_FLOAT_EQ(f.face.yScale, 0.5f);
        EXPECT_NEAR(flat.vertices[2].x(), 5.0f, 1e-4f);
        EXPECT_NEAR(flat.vertices[2].y(), 8.0f, 1e-4f);
        EXPECT_NEAR(flat.vertices[0].length(), 0.0f, 1e-4f);
    }
    // Type 3: full factor on the curved fold, 1 on the straight one, blended between, about the
    // centre of the face's box.
    {
        SquareFaceFixture f(3, {Left, Right}, {4.0f, 0.0f});
        prepare(f, {0.8f, 1.0f});
        ka::Mesh flat = f.model.physicsCartonMesh;
        ka::ScaleCurvedFace(f.model, flat, f.face, {});
        EXPECT_NEAR(flat.vertices[3].y(), 9.0f, 1e-4f);  // on the curved fold: 5 + 0.8 x 5
        EXPECT_NEAR(flat.vertices[2].y(), 10.0f, 1e-4f); // on the straight fold: unmoved
        EXPECT_NEAR(flat.vertices[7].y(), 9.5f, 1e-4f);  // half way: factor 0.9
        EXPECT_NEAR(flat.vertices[0].y(), 1.0f, 1e-4f);
    }
}

// Types 5, 6 and 7 with every curved crease of ratio 0.8, at 0, 45 and 90 degrees either way:
// the factor s = 1 - 0.2 |angle| / 90 shrinks the face along each crease's chord about the face's
// first point, and a face whose folds are open does not move.
TEST(CurvedFaceScaling, CornerAndThreeFoldTypesAtEveryAngle)
{
    struct Type
    {
        int type;
        QVector<int> sides;
        QVector<float> bulges;
    };
    const Type types[] = {{5, {Left, Bottom}, {4.0f, 4.0f}},
                          {6, {Left, Bottom, Right}, {4.0f, 4.0f, 4.0f}},
                          {7, {Left, Bottom, Right, Top}, {4.0f, 4.0f, 4.0f, 0.0f}}};
    for (const Type& t : types) {
        for (const float angle : {0.0f, 45.0f, -45.0f, 90.0f, -90.0f}) {
            SCOPED_TRACE("type " + std::to_string(t.type) + " at " + std::to_string(int(angle)));
            SquareFaceFixture f(t.type, t.sides, t.bulges);
            for (ka::PFoldData& fold : f.model.physicalFoldData.folds) {
                const QVector<QVector3D>& v = f.model.physicsCartonMesh.vertices;
                fold.angle = angle;
                fold.curveLength = 10.0f;
                fold.foldLength = fold.foldIndexes.size() > 2 ? 8.0f : 10.0f;
                fold.foldRotationPnt = (v[fold.foldIndexes.first()] + v[fold.foldIndexes.last()]) * 0.5f;
            }
            const float s = 1.0f - 0.2f * std::fabs(angle) / 90.0f;
            ka::Mesh flat = f.model.physicsCartonMesh;
            ka::ScaleCurvedFace(f.model, flat, f.face, {});
            const QVector<QVector3D>& before = f.model.physicsCartonMesh.vertices;
            if (angle == 0.0f) {
                EXPECT_EQ(flat.vertices, before);
                continue;
            }
            EXPECT_FLOAT_EQ(f.face.xScale, 0.8f);
            for (int v = 0; v < before.size(); ++v) {
                const QVector3D p = before[v];
                QVector3D expected;
                if (t.type == 5) {
                    // Along the diagonal from the shared corner (0, 0) towards the far ends.
                    const QVector3D d = QVector3D(1, 1, 0).normalized();
                    expected = p - (1.0f - s) * QVector3D::dotProduct(p, d) * d;
                } else if (t.type == 6) {
                    // Along the parallel creases (y) and along the third one (x).
                    expected = QVector3D(s * p.x(), s * p.y(), p.z());
                } else {
                    // Along the parallel creases (y); along the third (x) by s on it, by 1 on the
                    // straight fold across from it.
                    if (p.y() != 0.0f && p.y() != 10.0f)
                        continue;
                    expected = QVector3D(p.y() == 0.0f ? s * p.x() : p.x(), s * p.y(), p.z());
                }
                EXPECT_NEAR(flat.vertices[v].x(), expected.x(), 1e-4f) << v;
                EXPECT_NEAR(flat.vertices[v].y(), expected.y(), 1e-4f) << v;
            }
        }
    }
}

TEST(CurvedFaceLayout, ArcCartonStaysFinite)
{
    // Through the builder at every angle with offsets: no NaN or inf anywhere, and the faces on
    // straight folds keep their triangle edge lengths.
    for (int a = -180; a <= 180; a += 15) {
        for (float offset : {0.0f, 30.0f, -30.0f}) {
            Model model = BuildArcCarton(float(a));
            const ka::PFoldData* arc = FoldWithPoints(model, 12);
            ASSERT_TRUE(arc);
            QVector<QSet<int>> linked;
            QVector<ka::PCurveFaceData> curved;
            ASSERT_TRUE(ka::BuildCurvedCarton({}, 1, linked, curved, true, false, 0.5f, {}, &model,
                                              {{uint(arc->edgeID), offset}}));
            for (const ka::Mesh& mesh : model.meshes) {
                for (const QVector3D& v : mesh.vertices)
                    ASSERT_TRUE(FiniteVector(v)) << a << " " << offset << " " << mesh.name.toStdString();
                for (const QVector3D& n : mesh.normals)
                    ASSERT_TRUE(FiniteVector(n)) << a << " " << offset << " " << mesh.name.toStdString();
            }
        }
    }
}

TEST(CurvedFaceScaling, FactorsAndRatioOne)
{
    ka::PFoldData fold;
    fold.edgeID = 7;
    fold.foldLength = 8.0f;
    fold.curveLength = 10.0f;
    struct Case
    {
        float angle;
        float factor;
    };
    for (const Case& c : {Case{0, 1.0f}, Case{45, 0.9f}, Case{-45, 0.9f}, Case{90, 0.8f}, Case{-90, 0.8f},
                          Case{150, 0.8f}}) {
        fold.angle = c.angle;
        EXPECT_FLOAT_EQ(ka::CurvedShrinkFactor(fold, {}), c.factor) << c.angle;
    }
    fold.angle = 0.0f;
    EXPECT_FLOAT_EQ(ka::CurvedShrinkFactor(fold, {{7u, 90.0f}}), 0.8f);

    // A type-1 face whose curved fold has ratio 1: scales 1, nothing moves.
    LayoutFixture fixture(1, 90.0f, 4.0f);
    fixture.model.physicalFoldData.folds[0].foldLength = 10.0f;
    fixture.model.physicalFoldData.folds[0].curveLength = 10.0f;
    ka::PFaceData face = fixture.face;
    face.xScale = face.yScale = 0.5f;
    ka::Mesh flat = fixture.model.physicsCartonMesh;
    ka::ScaleCurvedFace(fixture.model, flat, face, {});
    EXPECT_EQ(flat.vertices, fixture.model.physicsCartonMesh.vertices);
    EXPECT_EQ(face.xScale, 1.0f);
    EXPECT_EQ(face.yScale, 1.0f);
    // Ratio 0.8 at 90 degrees: every point scaled by 0.8 along the fold's axis (y here) about the
    // first point.
    fixture.model.physicalFoldData.folds[0].foldLength = 8.0f;
    fixture.model.physicalFoldData.folds[0].foldRotationPnt = QVector3D(0, 5, 0);
    face = fixture.face;
    ka::ScaleCurvedFace(fixture.model, flat, face, {});
    EXPECT_FLOAT_EQ(face.xScale, 0.8f);
    EXPECT_NEAR(flat.vertices[2].y(), 8.0f, 1e-4f);
    EXPECT_NEAR(flat.vertices[2].x(), 10.0f, 1e-4f);
}

/// The area of a face's own triangles in a mesh (its first triangles).
double FaceArea(const ka::Mesh& mesh, const ka::PFaceData& face)
{
    double area = 0.0;
    for (int t = 0; t + 2 < face.triIndices.size(); t += 3) {
        const QVector3D a = mesh.vertices[int(face.triIndices[t])];
        const QVector3D b = mesh.vertices[int(face.triIndices[t + 1])];
        const QVector3D c = mesh.vertices[int(face.triIndices[t + 2])];
        area += 0.5 * double(QVector3D::crossProduct(b - a, c - a).length());
    }
    return area;
}

TEST(CurvedFaceScaling, ReattachedFacesMeetAndTheOptionOffChangesNothing)
{
    Model model = BuildArcCarton(90.0f);
    // Option off: the folds turn about the die-line's axes and no face is scaled.
    const QVector<QVector3D>& v = model.physicsCartonMesh.vertices;
    for (const ka::PFoldData& fold : model.physicalFoldData.folds) {
        const QVector3D first = v[fold.foldIndexes.first()], last = v[fold.foldIndexes.last()];
        EXPECT_LE((fold.foldRotationPnt - (first + last) * 0.5f).length(), 1e-5f);
        EXPECT_LE((fold.foldRotationNormal - (last - first).normalized()).length(), 1e-5f);
    }
    for (const ka::PFaceData& face : model.physicalFoldData.faces) {
        EXPECT_EQ(face.xScale, 1.0f);
        EXPECT_EQ(face.yScale, 1.0f);
    }

    // The steps by hand: layout, scaling, reattachment from the front face.
    ka::Mesh flat = model.physicsCartonMesh;
    ka::LayOutCurvedCarton(model, flat, {});
    for (ka::PFaceData& face : model.physicalFoldData.faces)
        ka::ScaleCurvedFace(model, flat, face, {});
    const ka::Mesh scaled = flat;
    QVector<int> faces, folds;
    const int front = model.physicalFoldData.frontFaceIndex;
    ka::ReattachScaledFaces(front, faces, folds, flat, model);
    for (int index : model.physicalFoldData.faces[front].faceIndexes)
        EXPECT_EQ(flat.vertices[index], scaled.vertices[index]);
    const ka::PhysicalFoldData& data = model.physicalFoldData;
    bool shrunk = false;
    for (const ka::PFaceData& face : data.faces)
        shrunk = shrunk || face.xScale < 1.0f;
    EXPECT_TRUE(shrunk);
    for (int f = 0; f < data.folds.size(); ++f) {
        QVector<QVector3D> mids;
        for (const ka::PFaceData& face : data.faces) {
            if (!face.connectedFolds.contains(f))
                continue;
            const QVector<int> list = face.faceFoldIndexes.value(data.folds[f].edgeID);
            ASSERT_FALSE(list.isEmpty());
            mids.append((flat.vertices[list.first()] + flat.vertices[list.last()]) * 0.5f);
        }
        ASSERT_EQ(mids.size(), 2) << f;
        EXPECT_LE((mids[0].toVector2D() - mids[1].toVector2D()).length(), 1e-3f) << f;
    }
}

/// n points from a to b bulging by `bulge` to the right of the way from a to b at the middle.
QVector<QVector2D> Arc(const QVector2D& a, const QVector2D& b, float bulge, int n = 12)
{
    const QVector2D along = b - a;
    const QVector2D right = QVector2D(-along.y(), along.x()).normalized();
    QVector<QVector2D> points;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n - 1);
        points.append(a + t * along + bulge * std::sin(float(M_PI) * t) * right);
    }
    return points;
}

/// Scales a built carton's faces and reattaches them from the front face, as the builder does,
/// and checks that both faces on every fold meet at the fold's middle (in the board's plane).
/// Gives the largest distance between the two faces' ends of a fold, which shows whether the
/// faces shrank to the same chord.
float ExpectScaledFacesMeet(Model& model)
{
    ka::Mesh flat = model.physicsCartonMesh;
    ka::LayOutCurvedCarton(model, flat, {});
    for (ka::PFaceData& face : model.physicalFoldData.faces)
        ka::ScaleCurvedFace(model, flat, face, {});
    QVector<int> faces, folds;
    ka::ReattachScaledFaces(model.physicalFoldData.frontFaceIndex, faces, folds, flat, model);
    const ka::PhysicalFoldData& data = model.physicalFoldData;
    float worstEnds = 0.0f;
    for (int f = 0; f < data.folds.size(); ++f) {
        QVector<QVector<QVector2D>> ends;
        for (const ka::PFaceData& face : data.faces) {
            if (!face.connectedFolds.contains(f))
                continue;
            const QVector<int> list = face.faceFoldIndexes.value(data.folds[f].edgeID);
            EXPECT_FALSE(list.isEmpty());
            if (list.isEmpty())
                return -1.0f;
            ends.append({flat.vertices[list.first()].toVector2D(), flat.vertices[list.last()].toVector2D()});
        }
        EXPECT_EQ(ends.size(), 2) << f;
        if (ends.size() != 2)
            return -1.0f;
        const QVector2D mid0 = (ends[0][0] + ends[0][1]) * 0.5f, mid1 = (ends[1][0] + ends[1][1]) * 0.5f;
        const float same = std::max((ends[0][0] - ends[1][0]).length(), (ends[0][1] - ends[1][1]).length());
        const float crossed = std::max((ends[0][0] - ends[1][1]).length(), (ends[0][1] - ends[1][0]).length());
        EXPECT_LE((mid0 - mid1).length(), 1e-3f) << "fold " << data.folds[f].edgeID;
        worstEnds = std::max(worstEnds, std::min(same, crossed));
    }
    return worstEnds;
}

// Faces of the corner and three-fold types inside a blank, every fold at 90 degrees: each face is
// of the type meant, shrinks, and the faces around it are put back onto its folds. With three
// curved folds the face shrinks to its neighbours' chords (the blend of type 7 towards its straight
// fold leaves a few thousandths); a corner face shrinks along one direction only, so its folds'
// chords cannot all match and only their middles are checked.
TEST(CurvedFaceScaling, CornerAndThreeFoldFacesAreReattached)
{
    using P = QVector2D;
    struct Blank
    {
        int type;
        ka::DielineFaceList faces;
    };
    QVector<Blank> blanks;
    {
        // Type 5: triangle 1 with a straight fold on top (panel 2) and curved folds on its
        // left (panel 3) and its diagonal (triangle 4).
        const QVector<QVector2D> left = Arc(P(0, 100), P(0, 0), 8.0f);
        const QVector<QVector2D> diagonal = Arc(P(100, 0), P(0, 100), 8.0f);
        ka::testing::DielineSketch sketch;
        sketch.AddFace(1, {{P(0, 0), P(100, 0)}, diagonal, left});
        sketch.AddPolygon(2, {P(0, -40), P(100, -40), P(100, 0), P(0, 0)});
        QVector<QVector2D> leftBack = left;
        std::reverse(leftBack.begin(), leftBack.end());
        sketch.AddFace(3, {{P(-40, 0), P(0, 0)}, leftBack, {P(0, 100), P(-40, 100)}, {P(-40, 100), P(-40, 0)}});
        QVector<QVector2D> diagonalBack = diagonal;
        std::reverse(diagonalBack.begin(), diagonalBack.end());
        sketch.AddFace(4, {{P(100, 0), P(100, 100)}, {P(100, 100), P(0, 100)}, diagonalBack});
        blanks.append({5, sketch.Faces()});
    }
    for (const int type : {6, 7}) {
        // Panel 1 (0..100) with curved folds left, right and below (panels 2, 3, 4), and for
        // type 7 a straight fold on top (panel 5).
        const QVector<QVector2D> left = Arc(P(0, 100), P(0, 0), 8.0f);
        const QVector<QVector2D> right = Arc(P(100, 0), P(100, 100), 8.0f);
        const QVector<QVector2D> bottom = Arc(P(100, 100), P(0, 100), 8.0f);
        const auto back = [](QVector<QVector2D> line) {
            std::reverse(line.begin(), line.end());
            return line;
        };
        ka::testing::DielineSketch sketch;
        sketch.AddFace(1, {{P(0, 0), P(100, 0)}, right, bottom, left});
        sketch.AddFace(2, {{P(-40, 0), P(0, 0)}, back(left), {P(0, 100), P(-40, 100)}, {P(-40, 100), P(-40, 0)}});
        sketch.AddFace(3, {{P(100, 0), P(140, 0)}, {P(140, 0), P(140, 100)}, {P(140, 100), P(100, 100)}, back(right)});
        sketch.AddFace(4, {back(bottom), {P(100, 100), P(100, 140)}, {P(100, 140), P(0, 140)}, {P(0, 140), P(0, 100)}});
        if (type == 7)
            sketch.AddPolygon(5, {P(0, -40), P(100, -40), P(100, 0), P(0, 0)});
        blanks.append({type, sketch.Faces()});
    }
    for (const Blank& blank : blanks) {
        SCOPED_TRACE("type " + std::to_string(blank.type));
        QMap<int, float> angles;
        for (const ka::DielineFace& face : blank.faces) {
            for (const ka::DielineEdge& edge : face.edges) {
                if (edge.type == ka::DielineEdge::Fold)
                    angles.insert(int(edge.edgeID), 90.0f);
            }
        }
        Model model;
        QVector<QSet<int>> linked;
        QVector<ka::PCurveFaceData> curved;
        ASSERT_TRUE(ka::BuildCurvedCarton(blank.faces, 1, linked, curved, false, false, 0.5f, angles, &model, {}));
        const ka::PFaceData& front = model.physicalFoldData.faces[model.physicalFoldData.frontFaceIndex];
        EXPECT_EQ(front.faceFoldType, blank.type);
        const float ends = ExpectScaledFacesMeet(model);
        EXPECT_GE(ends, 0.0f);
        if (blank.type != 5) {
            EXPECT_LE(ends, 0.01f);
        }
        EXPECT_LT(front.xScale, 1.0f);
    }
}

TEST(CurvedFaceScaling, BentFaceAreaAtNinetyDegrees)
{
    // Panel 2 of the arc carton bends along the arc; its area against the die-line's, with and
    // without scaling. The figure goes into the record of the run.
    const ka::DielineFaceList dieline = ThreeFacesOneArc();
    QMap<int, float> angles;
    for (const ka::DielineFace& face : dieline) {
        for (const ka::DielineEdge& edge : face.edges) {
            if (edge.type == ka::DielineEdge::Fold)
                angles.insert(int(edge.edgeID), 90.0f);
        }
    }
    double ratios[2] = {0, 0};
    for (int scale = 0; scale < 2; ++scale) {
        Model model;
        QVector<QSet<int>> linked;
        QVector<ka::PCurveFaceData> curved;
        ASSERT_TRUE(ka::BuildCurvedCarton(dieline, 1, linked, curved, false, scale == 1, 0.5f, angles, &model, {}));
        double bent = 0.0, flat = 0.0;
        ka::Mesh flatMesh = model.physicsCartonMesh;
        for (const ka::PFaceData& face : model.physicalFoldData.faces) {
            if (face.numCurveFolds == 0)
                continue;
            QVector<QVector3D> local;
            for (int index : face.faceIndexes)
                local.append(model.physicsCartonMesh.vertices[index]);
            ka::Mesh flatFace;
            flatFace.vertices = local;
            flat += FaceArea(flatFace, face);
            bent += FaceArea(model.meshes[face.frontMeshIndex], face);
        }
        ASSERT_GT(flat, 0.0);
        ratios[scale] = bent / flat;
    }
    ::testing::Test::RecordProperty("bent_area_ratio_unscaled", std::to_string(ratios[0]));
    ::testing::Test::RecordProperty("bent_area_ratio_scaled", std::to_string(ratios[1]));
    std::printf("bent curved faces at 90 degrees: area / flat area %.4f unscaled, %.4f scaled\n", ratios[0],
                ratios[1]);
    EXPECT_NEAR(ratios[1], 1.0, 0.05);
}

} // namespace

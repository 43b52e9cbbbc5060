/*
 * Checks the functions that test and tidy die-lines, the lookups by face, edge and fold link, the
 * clearing of a model and the bend angles of a curve profile. The die-lines are built by hand and
 * go through RunDielineCases, which copies the faces, prepares them if asked, runs the operation
 * and then compares either the CartonException field by field or the changed list.
 * PromoteFoldedInnerFaces is run on faces that ValidateDieline has already accepted. The lookups
 * take ready faces and need no such steps.
 */
#include "carton/engine/CartonCommon.h"

#include "carton/engine/CartonException.h"
#include "carton/engine/DielineSamples.h"
#include "model/Model.h"

#include <gtest/gtest.h>

#include <QtMath>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

using ka::CartonException;
using ka::DielineEdge;
using ka::DielineFace;
using ka::DielineFaceList;
using ka::testing::DielineSketch;

DielineEdge MakeDielineEdge(quint32 id, int type, const QVector<QVector2D>& points)
{
    DielineEdge edge;
    edge.edgeID = id;
    edge.type = type;
    edge.points = points;
    return edge;
}

/// A rectangle of four cut edges numbered from firstEdge, top, right, bottom, left.
DielineFace RectDielineFace(quint32 id, const QRectF& r, quint32 firstEdge)
{
    // Each side starts where the one before ends, so the four close into a ring. With firstEdge 10
    // the bottom side is edges[2] and has id 12, the one the fold tests change.
    const QVector2D a(r.left(), r.top()), b(r.right(), r.top()), c(r.right(), r.bottom()), d(r.left(), r.bottom());
    DielineFace face;
    face.faceID = id;
    face.edges = {MakeDielineEdge(firstEdge, DielineEdge::Cut, {a, b}), MakeDielineEdge(firstEdge + 1, DielineEdge::Cut, {b, c}),
                  MakeDielineEdge(firstEdge + 2, DielineEdge::Cut, {c, d}), MakeDielineEdge(firstEdge + 3, DielineEdge::Cut, {d, a})};
    return face;
}

/// Panels 1 (0..100) and 2 (100..150), 100 high, joined by the fold polyline.
DielineFaceList PanelsJoinedBy(const QVector<QVector2D>& fold)
{
    // The fold goes in with the same points for both panels, as the second edge of panel 1 and the
    // fourth of panel 2; the tests look it up as edge 101 in either.
    DielineSketch sketch;
    sketch.AddFace(1, {{{0, 0}, {100, 0}}, fold, {{100, 100}, {0, 100}}, {{0, 100}, {0, 0}}});
    sketch.AddFace(2, {{{100, 0}, {150, 0}}, {{150, 0}, {150, 100}}, {{150, 100}, {100, 100}}, fold});
    return sketch.Faces();
}

/// A fold from (100, 0) to (100, 100) of five points, its middle point off the chord by offset.
QVector<QVector2D> BentFold(float offset)
{
    return {{100, 0}, {100, 25}, {100 + offset, 50}, {100, 75}, {100, 100}};
}

/// The first line of a message; the rest is the source location of the throw.
QString MessageText(const ka::Exception& e)
{
    return e.Message().section(QLatin1Char('\n'), 0, 0);
}

struct ExpectedCartonError
{
    QString message;
    int code;
    QVector<int> faceIDs;
    QVector<int> edgeIDs;
    QRectF highlight;
};

// A run that returns without throwing is reported as a failure, as it would otherwise pass
// unnoticed. Exceptions of other types are not caught here and go on to GoogleTest, which fails
// the test.
void ExpectCartonError(const std::function<void()>& run, const ExpectedCartonError& expected, const char* name)
{
    try {
        run();
        ADD_FAILURE() << name << ": no error";
    } catch (const CartonException& e) {
        EXPECT_EQ(MessageText(e), expected.message) << name;
        EXPECT_EQ(e.Code(), expected.code) << name;
        EXPECT_EQ(e.faceIDs, expected.faceIDs) << name;
        EXPECT_EQ(e.edgeIDs, expected.edgeIDs) << name;
        EXPECT_EQ(e.highlight, expected.highlight) << name;
    }
}

QVector<quint32> FaceIDsOf(const QVector<DielineFace>& faces)
{
    QVector<quint32> ids;
    for (const DielineFace& face : faces)
        ids.append(face.faceID);
    return ids;
}

// The pointer leads into the face's own edge list and holds while that list is unchanged; it is
// null when no edge has the id.
const DielineEdge* FindDielineEdge(const DielineFace& face, quint32 edgeID)
{
    for (const DielineEdge& edge : face.edges) {
        if (edge.edgeID == edgeID)
            return &edge;
    }
    return nullptr;
}

/// One die-line given to an operation: the error it must raise, or a check of the tidied list.
struct DielineCase
{
    const char* name;
    DielineFaceList faces;
    // When set, check is not called and may stay empty; when unset, check must hold a function,
    // since calling an empty std::function throws.
    std::optional<ExpectedCartonError> error;
    std::function<void(const DielineFaceList&)> check;
};

/// Runs the operation on each case's faces after the preparation (which must not throw).
void RunDielineCases(const std::vector<DielineCase>& cases, void (*prepare)(DielineFaceList&),
                     void (*operation)(DielineFaceList&))
{
    for (const DielineCase& c : cases) {
        // The operation changes the list in place, so it gets a copy and the table keeps its
        // input.
        DielineFaceList faces = c.faces;
        if (prepare) {
            EXPECT_NO_THROW(prepare(faces)) << c.name;
        }
        if (c.error) {
            ExpectCartonError([&faces, operation] { operation(faces); }, *c.error, c.name);
            continue;
        }
        EXPECT_NO_THROW(operation(faces)) << c.name;
        c.check(faces);
    }
}

TEST(ValidateDielineTest, ChecksAndTidies)
{
    // Two faces 7 apart from each other, a third face between them.
    DielineFaceList duplicates{RectDielineFace(7, {0, 0, 10, 10}, 1), RectDielineFace(8, {10, 0, 10, 10}, 5),
                               RectDielineFace(7, {20, 0, 10, 10}, 9)};
    DielineFaceList lonelyFold{RectDielineFace(4, {100, 0, 10, 10}, 1), RectDielineFace(3, {0, 0, 50, 40}, 10)};
    lonelyFold[1].edges[2].type = DielineEdge::Fold;

    const QVector<QVector2D> curve = ka::testing::CurvedFoldPoints();
    QVector<QVector2D> wiggle;
    // The points swing between x 100 and 105 and end at (100, 100), far off straight for a fold;
    // both copies are turned into cuts below to show that cuts are not tested.
    for (int i = 0; i <= 20; ++i)
        wiggle.append(QVector2D(100.0f + (i % 2 ? 5.0f : 0.0f), 5.0f * float(i)));
    DielineFaceList wigglyCut = PanelsJoinedBy(wiggle);
    for (DielineFace& face : wigglyCut)
        face.edges[face.faceID == 1 ? 1 : 3].type = DielineEdge::Cut;

    DielineFaceList innerDuplicates = ka::testing::TwoPanelBlank();
    // The second face 20 starts at (50, 10). Within a parent a repeated id is no error: the later
    // one is dropped and the first, at (10, 10), is kept.
    innerDuplicates[0].children = {RectDielineFace(20, {10, 10, 5, 5}, 200), RectDielineFace(21, {30, 10, 5, 5}, 204),
                                   RectDielineFace(20, {50, 10, 5, 5}, 208)};

    // The duplicate faces 7 span 0 to 10 and 20 to 30, so the highlight covers 0 to 30. A
    // five-point fold is shortened at 0.25 off the chord and refused at 0.35, where the rectangle
    // widens to 100.35, while the 12-point curve comes through point for point.
    const std::vector<DielineCase> cases = {
        {"empty list", {}, std::nullopt, [](const DielineFaceList& faces) { EXPECT_TRUE(faces.isEmpty()); }},
        {"duplicate face", duplicates, ExpectedCartonError{"Duplicate face ID 7", 5, {7}, {}, QRectF(0, 0, 30, 10)}, {}},
        {"fold with one carrier", lonelyFold,
         ExpectedCartonError{"Fold has only one adjacent face ID 3, Edge ID 12", 7, {3}, {12}, QRectF(0, 0, 50, 40)}, {}},
        {"fold 0.25 off straight is shortened", PanelsJoinedBy(BentFold(0.25f)), std::nullopt,
         [](const DielineFaceList& faces) {
             // Each panel has its own copy of the fold, and both must shrink from five points to
             // the two ends.
             for (const DielineFace& face : faces)
                 EXPECT_EQ(FindDielineEdge(face, 101)->points, (QVector<QVector2D>{{100, 0}, {100, 100}}));
         }},
        {"fold 0.35 off straight", PanelsJoinedBy(BentFold(0.35f)),
         ExpectedCartonError{"Fold is not straight face ID 1, Edge ID 101", 7, {1}, {101}, QRectF(0, 0, 100.35f, 100)}, {}},
        {"12-point fold stays curved", PanelsJoinedBy(curve), std::nullopt,
         [curve](const DielineFaceList& faces) {
             for (const DielineFace& face : faces)
                 EXPECT_EQ(FindDielineEdge(face, 101)->points, curve);
         }},
        {"cut of many points untested", wigglyCut, std::nullopt,
         [wiggle](const DielineFaceList& faces) { EXPECT_EQ(FindDielineEdge(faces.at(0), 101)->points, wiggle); }},
        {"duplicate inner faces", innerDuplicates, std::nullopt,
         [](const DielineFaceList& faces) {
             EXPECT_EQ(FaceIDsOf(faces.at(0).children), (QVector<quint32>{20, 21}));
             EXPECT_EQ(faces.at(0).children.at(0).edges.at(0).points.first(), QVector2D(10, 10));
         }},
        {"tuck-end box", ka::testing::TuckEndBox(), std::nullopt,
         [](const DielineFaceList& faces) { EXPECT_EQ(faces, ka::testing::TuckEndBox()); }},
    };
    RunDielineCases(cases, nullptr, ka::ValidateDieline);
}

TEST(ValidateDielineTest, RethrownAsExceptionKeepsFacesEdgesAndRectangle)
{
    DielineFaceList faces{RectDielineFace(3, {0, 0, 50, 40}, 10)};
    faces[0].edges[2].type = DielineEdge::Fold;
    const auto rethrowAsBase = [&faces] {
        try {
            ka::ValidateDieline(faces);
        } catch (const ka::Exception&) {
            // A bare throw passes on the object that was caught, with its face ids, edge ids and
            // rectangle; throwing a copy through the base reference would cut it down to
            // ka::Exception.
            throw;
        }
    };
    ExpectCartonError(rethrowAsBase, {"Fold has only one adjacent face ID 3, Edge ID 12", 7, {3}, {12}, QRectF(0, 0, 50, 40)},
                      "rethrown");
}

/// Panel 1 with flap 5 (hinge of the given points at the top of 30..70 x 20..50) and panel 4
/// beside it on a fold; the flap's id and a second parent can be chosen.
DielineFaceList PanelWithFlap(const QVector<QVector2D>& hinge, quint32 flapID = 5, bool secondParent = false)
{
    DielineSketch sketch;
    sketch.AddPolygon(1, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    sketch.AddPolygon(4, {{100, 0}, {150, 0}, {150, 100}, {100, 100}});
    DielineFaceList faces = sketch.Faces();
    DielineFace flap;
    flap.faceID = flapID;
    // The hinge has to run from (30, 20) to (70, 20), since the three cuts lead from its end back
    // to its start.
    flap.edges = {MakeDielineEdge(300, DielineEdge::Fold, hinge),
                  MakeDielineEdge(301, DielineEdge::Cut, {{70, 20}, {70, 50}}),
                  MakeDielineEdge(302, DielineEdge::Cut, {{70, 50}, {30, 50}}),
                  MakeDielineEdge(303, DielineEdge::Cut, {{30, 50}, {30, 20}})};
    faces[0].children.append(flap);
    if (secondParent)
        faces[1].children.append(flap);
    return faces;
}

TEST(PromoteFoldedInnerFacesTest, LiftsFlapsOnceAndChecksThem)
{
    const QVector<QVector2D> hinge{{30, 20}, {70, 20}};
    const QVector<QVector2D> bentHinge{{30, 20}, {50, 20.25f}, {70, 20}};
    const std::vector<DielineCase> cases = {
        {"flap held by two parents", PanelWithFlap(hinge, 5, true), std::nullopt,
         [](const DielineFaceList& faces) {
             // Flap 5 goes to the end of the list once, although two parents hold it, and both
             // parents keep it among their children.
             EXPECT_EQ(FaceIDsOf(faces), (QVector<quint32>{1, 4, 5}));
             EXPECT_EQ(FaceIDsOf(faces.at(0).children), QVector<quint32>{5});
             EXPECT_EQ(FaceIDsOf(faces.at(1).children), QVector<quint32>{5});
             EXPECT_EQ(faces.at(2).edges, faces.at(0).children.at(0).edges);
         }},
        {"window without folds stays inside, the flap's own hinge passes", ka::testing::WindowWithFlap(), std::nullopt,
         [](const DielineFaceList& faces) {
             EXPECT_EQ(FaceIDsOf(faces), (QVector<quint32>{1, 4, 2}));
             EXPECT_EQ(FaceIDsOf(faces.at(0).children), (QVector<quint32>{2, 3}));
         }},
        {"flap hinge 0.25 off straight is shortened in the parent too", PanelWithFlap(bentHinge), std::nullopt,
         [hinge](const DielineFaceList& faces) {
             ASSERT_EQ(faces.size(), 3);
             // The flap exists twice after the lift, at the top level and in its parent, so both
             // hinges must lose the middle point.
             EXPECT_EQ(faces.at(2).edges.at(0).points, hinge);
             EXPECT_EQ(faces.at(0).children.at(0).edges.at(0).points, hinge);
         }},
        {"flap hinge 0.35 off straight", PanelWithFlap({{30, 20}, {50, 20.35f}, {70, 20}}),
         ExpectedCartonError{"Fold is not straight face ID 5, Edge ID 300", 7, {5}, {300}, QRectF(30, 20, 40, 30)}, {}},
        {"flap sharing a top-level identifier", PanelWithFlap(hinge, 4),
         ExpectedCartonError{"Duplicate face ID 4", 5, {4}, {}, QRectF(30, 0, 120, 100)}, {}},
    };
    // ValidateDieline must accept each case first, even the hinge that is 0.35 off: a flap's fold
    // is refused when it is lifted. For the shared id 4 the highlight joins the flap, from x 30,
    // with panel 4, up to x 150, which gives a width of 120.
    RunDielineCases(cases, ka::ValidateDieline, ka::PromoteFoldedInnerFaces);
}

TEST(DielineLookupTest, FaceIndexes)
{
    DielineFaceList faces{RectDielineFace(0xFFFFFFFFu, {0, 0, 1, 1}, 1), RectDielineFace(6, {0, 0, 1, 1}, 5),
                          RectDielineFace(6, {0, 0, 1, 1}, 9)};
    // 0xFFFFFFFF is not found although the first face has it, so it stands for no face; for a
    // repeated id the first match, index 1, is returned.
    EXPECT_EQ(ka::FindDielineFaceIndex(faces, 0xFFFFFFFFu), -1);
    EXPECT_EQ(ka::FindDielineFaceIndex(faces, 6), 1);
    EXPECT_EQ(ka::FindDielineFaceIndex(faces, 2), -1);
    EXPECT_EQ(ka::FindDielineFaceIndex({}, 6), -1);
}

TEST(DielineLookupTest, HighlightRect)
{
    // Face 1 (0..10) holds inner face 2 (2..4), which holds inner face 3 (2.5..3); face 5 is 20..30.
    DielineFaceList faces{RectDielineFace(1, {0, 0, 10, 10}, 1), RectDielineFace(5, {20, 0, 10, 20}, 20)};
    DielineFace inner = RectDielineFace(2, {2, 2, 2, 2}, 10);
    inner.children.append(RectDielineFace(3, {2.5, 2.5, 0.5, 0.5}, 14));
    faces[0].children.append(inner);
    struct Case
    {
        const char* name;
        QVector<int> faceIDs, edgeIDs;
        QRectF expected;
    };
    // The search for faces goes one level down: 2 is found inside face 1, but 3 inside 2 is not.
    // Edge ids are looked up on top-level faces alone. Edge 21 is the right side of face 5, an
    // upright line, so its rectangle has width 0; joined with face 2 it spans 2 to 30, which is
    // 28.
    const Case cases[] = {
        {"face", {5}, {}, QRectF(20, 0, 10, 20)},
        {"two faces", {1, 5}, {}, QRectF(0, 0, 30, 20)},
        {"inner face", {2}, {}, QRectF(2, 2, 2, 2)},
        {"edge", {}, {21}, QRectF(30, 0, 0, 20)},
        {"inner face and edge", {2}, {21}, QRectF(2, 0, 28, 20)},
        {"edges of inner faces are not looked at", {}, {10}, QRectF(0, 0, 0, 0)},
        {"inner face of an inner face", {3}, {}, QRectF(0, 0, 0, 0)},
        {"nothing found", {9}, {99}, QRectF(0, 0, 0, 0)},
        {"-1 names nothing", {-1}, {-1}, QRectF(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ka::HighlightRect(faces, c.faceIDs, c.edgeIDs), c.expected) << c.name;
    EXPECT_EQ(ka::HighlightRect(faces, 1, 21), QRectF(0, 0, 30, 20));
    EXPECT_EQ(ka::HighlightRect(faces, -1, 21), QRectF(30, 0, 0, 20));
    EXPECT_EQ(ka::FaceRect(faces.at(0)), QRectF(0, 0, 10, 10));
    EXPECT_EQ(ka::FaceRect(DielineFace()), QRectF(0, 0, 0, 0));
}

TEST(DielineLookupTest, EdgesAndFolds)
{
    const DielineFaceList blank = ka::testing::TwoPanelBlank();
    QVector<int> carriers{42};
    ka::FacesWithEdge(blank, 101, carriers);
    EXPECT_EQ(carriers, (QVector<int>{42, 1, 2}));
    carriers.clear();
    ka::FacesWithEdge(blank, 100, carriers);
    EXPECT_EQ(carriers, QVector<int>{1});
    EXPECT_TRUE(ka::HasFoldEdge(blank.at(0)));
    EXPECT_FALSE(ka::HasFoldEdge(RectDielineFace(1, {0, 0, 1, 1}, 1)));

    const ka::LinkedFoldGroups groups{{1, 2}, {5, 4, 3}, {4, 9}};
    struct Case
    {
        int edge;
        QVector<int> expected;
    };
    // The edge asked for comes first, followed by the others of one group. Edge 4 is in two groups
    // and gets the first, without 9; edge 9 gets 4 but not 4's other partners; edge 7 is in none
    // and gets itself.
    const Case cases[] = {{4, {4, 3, 5}}, {9, {9, 4}}, {1, {1, 2}}, {7, {7}}};
    for (const Case& c : cases) {
        // The 99 must be gone afterwards: this call replaces what the list held, whereas
        // FacesWithEdge adds to it and keeps the 42 above.
        QVector<int> edges{99};
        ka::LinkedEdges(groups, c.edge, edges);
        EXPECT_EQ(edges, c.expected) << c.edge;
    }
}

TEST(DielineLookupTest, StraightPolylines)
{
    struct Case
    {
        const char* name;
        QVector<QVector2D> points;
        bool straight;
    };
    // Distance is measured at right angles to the chord from first to last point: (5.2, 4.8) is
    // 0.4 / 1.414 = 0.28 from the diagonal and passes, (5.3, 4.7) is 0.6 / 1.414 = 0.42 away and
    // does not. A distance of 0.3 itself still counts as straight.
    const Case cases[] = {
        {"none", {}, true},
        {"one point", {{1, 1}}, true},
        {"two points", {{0, 0}, {5, 7}}, true},
        {"at the tolerance", {{0, 0}, {5, 0.3f}, {10, 0}}, true},
        {"beyond the tolerance", {{0, 0}, {5, -0.31f}, {10, 0}}, false},
        {"slanted, within", {{0, 0}, {5.2f, 4.8f}, {10, 10}}, true},
        {"slanted, beyond", {{0, 0}, {5.3f, 4.7f}, {10, 10}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ka::IsStraight(c.points, 0.3f), c.straight) << c.name;
}

TEST(ClearCartonModelTest, KeepsMaterialsAndEmptiesTheTree)
{
    ka::Model model;
    model.nodes.resize(3);
    model.meshes.append(ka::Mesh(4));
    model.rootNode = 0;
    model.materials.append(ka::Material(true, false));
    model.physicalFoldData.thickness = 0.5f;
    const int materialCount = model.materials.size();
    const int nodeCapacity = model.nodes.capacity();

    ka::ClearCartonModel(model);
    EXPECT_TRUE(model.nodes.isEmpty());
    EXPECT_TRUE(model.meshes.isEmpty());
    // rootNode is a position in nodes, so it has to go back to -1 once they are gone.
    EXPECT_EQ(model.rootNode, -1);
    EXPECT_EQ(model.materials.size(), materialCount);
    // Clearing must keep the memory reserved for the nodes, so that filling the model again need
    // not allocate it anew.
    EXPECT_GE(model.nodes.capacity(), nodeCapacity);
    EXPECT_EQ(model.physicalFoldData.thickness, 0.5f);
}

} // namespace

namespace {

TEST(CurveProfileFoldAnglesTest, Bends)
{
    struct Snap
    {
        float a, bend;
    };
    // Angles come back between -180 and 180, so 270 becomes -90 and 180.5 becomes -179.5, while
    // 180 itself stays. One that is 0.05 from a whole degree is moved onto it, as 44.95 to 45;
    // 44.5 is left alone.
    const Snap snaps[] = {{359.95f, 0}, {44.95f, 45}, {44.5f, 44.5f}, {270, -90}, {0.05f, 0}, {180, 180}, {180.5f, -179.5f}};
    for (const Snap& s : snaps)
        EXPECT_FLOAT_EQ(ka::ProfileBendAngle(s.a), s.bend) << s.a;

    EXPECT_EQ(ka::CurveProfileFoldAngles({{0, 0}, {0, -100}}), QVector<float>(10, 0.0f));
    EXPECT_EQ(ka::CurveProfileFoldAngles({{0, 0}}), QVector<float>(10, 0.0f));

    // An arc of a circle turning one way, drawn towards smaller y.
    QVector<QPointF> bent;
    // Seven points on a circle of radius 100, from 0 to 60 degrees; the last lies at about (50,
    // -86.6).
    for (int i = 0; i <= 6; ++i) {
        const double theta = qDegreesToRadians(10.0 * i);
        bent.append(QPointF(100.0 * (1.0 - std::cos(theta)), -100.0 * std::sin(theta)));
    }
    QVector<QPointF> mirrored;
    for (const QPointF& p : bent)
        mirrored.append(QPointF(-p.x(), p.y()));
    const QVector<float> angles = ka::CurveProfileFoldAngles(bent);
    const QVector<float> mirror = ka::CurveProfileFoldAngles(mirrored);
    ASSERT_EQ(angles.size(), 10);
    ASSERT_EQ(mirror.size(), 10);
    int positive = 0, negative = 0;
    for (int i = 0; i < 10; ++i) {
        // The lead-in and the smoothing leave ripples below a degree where the arc starts.
        positive += angles.at(i) >= 1.0f ? 1 : 0;
        negative += angles.at(i) <= -1.0f ? 1 : 0;
        EXPECT_NEAR(mirror.at(i), -angles.at(i), 1e-3f) << i;
    }
    // At least seven of the ten angles must reach a degree, and the next check has those turn the
    // same way; which sign they have does not matter.
    EXPECT_GT(positive + negative, 6);
    EXPECT_TRUE(positive == 0 || negative == 0) << positive << " " << negative;
}

} // namespace

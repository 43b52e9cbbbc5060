/*
 * Builds the die-lines and folded models that carton tests start from. Most samples draw their
 * faces into a DielineSketch, whose Faces() then compares sides across the whole sketch to number
 * the edges and tell folds from cuts, so faces and fold marks have to be added before it is
 * called. FoldGrid does no comparing and works its edge identifiers out by arithmetic. The two
 * carton functions hand such faces to the engine and return the model it fills.
 */
#include "carton/engine/DielineSamples.h"

#include "carton/engine/CartonCreate.h"
#include "carton/engine/CartonFold.h"
#include "carton/engine/CurvedFold.h"
#include "model/Model.h"
#include "model/NodeModifier.h"

#include <QtMath>

#include <algorithm>

namespace ka::testing {

namespace {

// Neighbouring faces usually run along their common side in opposite directions, so b is also
// tried backwards. Points have to be equal exactly and in number: a side drawn as two points does
// not match the same line drawn with a third point in the middle.
bool SamePolyline(const DielineSketch::Polyline& a, const DielineSketch::Polyline& b)
{
    // std::equal takes its length from a alone, so unequal sizes have to be turned away first or
    // it would read past the end of b.
    if (a.size() != b.size())
        return false;
    return std::equal(a.cbegin(), a.cend(), b.cbegin()) || std::equal(a.cbegin(), a.cend(), b.crbegin());
}

} // namespace

QVector<DielineSketch::Polyline> PolygonSides(const DielineSketch::Polyline& corners)
{
    QVector<DielineSketch::Polyline> sides;
    // The modulo joins the last corner to the first: corners A, B, C give AB, BC and CA. An empty
    // list gives no sides.
    for (int i = 0; i < corners.size(); ++i)
        sides.append({corners.at(i), corners.at((i + 1) % corners.size())});
    return sides;
}

DielineSketch::DielineSketch(quint32 firstEdgeID, float foldAngle) : m_firstEdgeID(firstEdgeID), m_foldAngle(foldAngle)
{
}

void DielineSketch::AddPolygon(quint32 faceID, const Polyline& corners)
{
    AddFace(faceID, PolygonSides(corners));
}

void DielineSketch::AddFace(quint32 faceID, const QVector<Polyline>& sides)
{
    // The parent value 0xFFFFFFFF marks a top-level face, and Faces() tests for it, so no face
    // that has inner faces can use it as its identifier.
    m_faces.append({faceID, 0xFFFFFFFFu, sides});
}

void DielineSketch::AddInnerPolygon(quint32 parentID, quint32 faceID, const Polyline& corners)
{
    m_faces.append({faceID, parentID, PolygonSides(corners)});
}

void DielineSketch::MarkFold(const QVector2D& a, const QVector2D& b)
{
    m_marked.append({a, b});
}

int DielineSketch::SideCount(const Polyline& side) const
{
    // Inner faces are counted along with top-level ones, so a side that an inner face has in
    // common with another face also reaches two and becomes a fold.
    int count = 0;
    for (const SketchFace& face : m_faces)
        count += int(std::count_if(face.sides.cbegin(), face.sides.cend(),
                                   [&side](const Polyline& other) { return SamePolyline(side, other); }));
    return count;
}

bool DielineSketch::IsMarkedFold(const Polyline& side) const
{
    return std::any_of(m_marked.cbegin(), m_marked.cend(),
                       [&side](const Polyline& marked) { return SamePolyline(side, marked); });
}

// Each distinct side gets m_firstEdgeID plus its place in the order of first meeting. In
// TwoPanelBlank, panel 1 takes 100 to 103 and panel 2 takes 104 to 106 for its first three sides;
// its last side, (100, 100) to (100, 0), is panel 1's second side reversed, so it gets 101 again.
DielineFaceList DielineSketch::Faces() const
{
    QVector<Polyline> known;
    auto edgeFor = [&](const Polyline& side) {
        DielineEdge edge;
        int index = 0;
        // When the search finds nothing, index ends at the old size of known, which is just where
        // the side is then appended, so the numbering has no gaps.
        while (index < known.size() && !SamePolyline(known.at(index), side))
            ++index;
        if (index == known.size())
            known.append(side);
        edge.edgeID = m_firstEdgeID + quint32(index);
        // The points stay in the direction this face gave them, even when the identifier comes
        // from a face that ran the other way.
        edge.points = side;
        // Counting goes over the finished sketch, not over known, so the first face to have a
        // shared side already sees it as a fold.
        const bool fold = SideCount(side) >= 2 || IsMarkedFold(side);
        edge.type = fold ? DielineEdge::Fold : DielineEdge::Cut;
        edge.foldAngle = fold ? m_foldAngle : 0.0f;
        return edge;
    };

    DielineFaceList faces;
    for (const SketchFace& sketch : m_faces) {
        DielineFace face;
        face.faceID = sketch.faceID;
        for (const Polyline& side : sketch.sides)
            face.edges.append(edgeFor(side));
        if (sketch.parentID == 0xFFFFFFFFu) {
            faces.append(face);
            continue;
        }
        // Only top-level faces already in the list are searched, so a parent has to be added
        // before its inner faces and cannot be an inner face itself. An inner face with no parent
        // found does not appear in the result.
        for (DielineFace& parent : faces) {
            if (parent.faceID == sketch.parentID)
                parent.children.append(face);
        }
    }
    return faces;
}

DielineFaceList FoldGrid(int columns, int rows, float side, float foldAngle)
{
    // There is one more line of horizontal sides than there are rows. In a 2 x 2 grid the
    // horizontal sides take 1 to 6 and the vertical ones start at 7.
    const quint32 horizontalCount = quint32(columns) * quint32(rows + 1);
    const auto horizontal = [columns](int i, int j) { return 1u + quint32(j) * quint32(columns) + quint32(i); };
    const auto vertical = [columns, horizontalCount](int i, int j) {
        return 1u + horizontalCount + quint32(j) * quint32(columns + 1) + quint32(i);
    };
    const auto edge = [foldAngle](quint32 id, QVector2D a, QVector2D b, bool fold) {
        DielineEdge e;
        e.edgeID = id;
        e.points = {a, b};
        e.type = fold ? DielineEdge::Fold : DielineEdge::Cut;
        e.foldAngle = fold ? foldAngle : 0.0f;
        return e;
    };
    DielineFaceList faces;
    faces.reserve(columns * rows);
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const float x0 = float(i) * side, x1 = x0 + side, y0 = float(j) * side, y1 = y0 + side;
            DielineFace face;
            face.faceID = 1u + quint32(j) * quint32(columns) + quint32(i);
            // The sides run top, right, bottom, left, each starting where the last one ended.
            // Neighbours work out the same identifier for their common side: in a 2 x 2 grid the
            // right side of panel (0, 0) and the left side of panel (1, 0) are both vertical(1,
            // 0), which is 8. The conditions are false on the outline, so a 1 x 1 grid has cuts
            // alone.
            face.edges = {edge(horizontal(i, j), {x0, y0}, {x1, y0}, j > 0),
                          edge(vertical(i + 1, j), {x1, y0}, {x1, y1}, i + 1 < columns),
                          edge(horizontal(i, j + 1), {x1, y1}, {x0, y1}, j + 1 < rows),
                          edge(vertical(i, j), {x0, y1}, {x0, y0}, i > 0)};
            faces.append(face);
        }
    }
    return faces;
}

DielineFaceList TwoPanelBlank()
{
    DielineSketch sketch;
    sketch.AddPolygon(1, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    sketch.AddPolygon(2, {{100, 0}, {150, 0}, {150, 100}, {100, 100}});
    return sketch.Faces();
}

Model FoldedTwoPanelCarton(float angle, QHash<int, QMatrix4x4>* overrides)
{
    DielineFaceList faces = TwoPanelBlank();
    // With the angles at zero the edges keep their fold type but the model is created flat, so the
    // bend comes from SetCartonFoldAngle alone.
    for (DielineFace& face : faces)
        for (DielineEdge& edge : face.edges)
            edge.foldAngle = 0.0f;
    Model model;
    QMap<uint, uint> edges;
    CreateLegacyCarton(faces, 1, {}, {}, model, edges, 0.5f);
    QHash<int, QMatrix4x4> unused;
    // The blank has a single fold, so the first node with a Fold modifier is enough. The edge
    // identifier is taken from that modifier, and a null overrides is replaced by a local hash.
    for (const Node& node : model.nodes) {
        if (const NodeModifier* fold = node.FindModifier(NodeModifier::Fold)) {
            SetCartonFoldAngle(model, int(fold->edgeid), angle, false, overrides ? *overrides : unused);
            break;
        }
    }
    return model;
}

DielineFaceList TuckEndBox()
{
    // Folds arise only where two corner lists repeat the same two points, so moving a shared
    // corner in one panel alone turns the fold into two cuts. The twelve folds are four between
    // the body panels and glue flap, four at the top and four at the bottom.
    DielineSketch sketch;
    // Body: front, side, back, side and the glue flap on the last side.
    sketch.AddPolygon(1, {{0, 0}, {60, 0}, {60, 100}, {0, 100}});
    sketch.AddPolygon(2, {{60, 0}, {90, 0}, {90, 100}, {60, 100}});
    sketch.AddPolygon(3, {{90, 0}, {150, 0}, {150, 100}, {90, 100}});
    sketch.AddPolygon(4, {{150, 0}, {180, 0}, {180, 100}, {150, 100}});
    sketch.AddPolygon(5, {{180, 0}, {195, 10}, {195, 90}, {180, 100}});
    // Top: closure panel and tuck on the front, dust flaps on the sides.
    sketch.AddPolygon(6, {{0, -30}, {60, -30}, {60, 0}, {0, 0}});
    sketch.AddPolygon(7, {{5, -45}, {55, -45}, {60, -30}, {0, -30}});
    sketch.AddPolygon(8, {{62, -25}, {88, -25}, {90, 0}, {60, 0}});
    sketch.AddPolygon(9, {{152, -25}, {178, -25}, {180, 0}, {150, 0}});
    // Bottom: closure panel and tuck on the back, dust flaps on the sides.
    sketch.AddPolygon(10, {{90, 100}, {150, 100}, {150, 130}, {90, 130}});
    sketch.AddPolygon(11, {{90, 130}, {150, 130}, {145, 145}, {95, 145}});
    sketch.AddPolygon(12, {{60, 100}, {90, 100}, {88, 125}, {62, 125}});
    sketch.AddPolygon(13, {{150, 100}, {180, 100}, {178, 125}, {152, 125}});
    return sketch.Faces();
}

ka::Model FoldedCurvedCarton(const DielineFaceList& faces, float thickness)
{
    QMap<int, float> angles;
    // A fold shared by two panels is met twice but carries one identifier and one angle, so the
    // map keeps a single entry. Inner faces are not visited here.
    for (const DielineFace& face : faces) {
        for (const DielineEdge& edge : face.edges) {
            if (edge.type == DielineEdge::Fold)
                angles.insert(int(edge.edgeID), edge.foldAngle);
        }
    }
    ka::Model model;
    QVector<QSet<int>> linked;
    QVector<PCurveFaceData> curved;
    BuildCurvedCarton(faces, 1, linked, curved, false, false, thickness, angles, &model, {});
    return model;
}

QVector<QVector2D> CurvedFoldPoints()
{
    QVector<QVector2D> points;
    for (int i = 0; i < 12; ++i) {
        // Dividing by 11 makes t reach both 0 and 1, so the arc starts at (100, 0) and ends at
        // (100, 100), on the panels' corners. The outermost samples are the two middle ones, at x
        // of about 109.9.
        const float t = float(i) / 11.0f;
        points.append(QVector2D(100.0f + 10.0f * std::sin(float(M_PI) * t), 100.0f * t));
    }
    return points;
}

DielineFaceList CurvedFoldPanel()
{
    // Both faces are given this one list, so the curve matches point for point and is counted
    // twice, which makes it a fold.
    const QVector<QVector2D> curve = CurvedFoldPoints();
    DielineSketch sketch;
    sketch.AddFace(1, {{{0, 0}, {100, 0}}, curve, {{100, 100}, {0, 100}}, {{0, 100}, {0, 0}}});
    sketch.AddFace(2, {{{100, 0}, {150, 0}}, {{150, 0}, {150, 100}}, {{150, 100}, {100, 100}}, curve});
    return sketch.Faces();
}

DielineFaceList WindowWithFlap()
{
    DielineSketch sketch;
    sketch.AddPolygon(1, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    sketch.AddPolygon(4, {{100, 0}, {150, 0}, {150, 100}, {100, 100}});
    sketch.AddInnerPolygon(1, 2, {{30, 20}, {70, 20}, {70, 50}, {30, 50}});
    // The flap's top side occurs once in the sketch, so without the mark it would be a cut. Its
    // points have to equal the flap's corners exactly.
    sketch.MarkFold({30, 20}, {70, 20});
    sketch.AddInnerPolygon(1, 3, {{30, 60}, {70, 60}, {70, 80}, {30, 80}});
    return sketch.Faces();
}

DielineFaceList CurvedCartonFixture()
{
    QVector<QVector2D> curve;
    for (int i = 0; i < 12; ++i) {
        const float t = float(i) / 11.0f;
        curve.append(QVector2D(100.0f * t, 100.0f + 10.0f * std::sin(float(M_PI) * t)));
    }
    DielineSketch sketch;
    // The order of the sides fixes the fold identifiers: 100 for y = 0, 101 for x = 100 and 102
    // for the curve.
    sketch.AddFace(1, {{{0, 0}, {100, 0}}, {{100, 0}, {100, 100}}, curve, {{0, 100}, {0, 0}}});
    sketch.AddPolygon(2, {{100, 0}, {150, 0}, {150, 100}, {100, 100}});
    sketch.AddFace(3, {curve, {{100, 100}, {100, 150}}, {{100, 150}, {0, 150}}, {{0, 150}, {0, 100}}});
    sketch.AddPolygon(4, {{0, -60}, {100, -60}, {100, 0}, {0, 0}});
    sketch.AddInnerPolygon(4, 5, {{30, -45}, {70, -45}, {70, -15}, {30, -15}});
    return sketch.Faces();
}

double ShoelaceArea(const QVector<QVector2D>& points)
{
    double sum = 0.0;
    for (int i = 0; i < points.size(); ++i) {
        const QVector2D& a = points.at(i);
        const QVector2D& b = points.at((i + 1) % points.size());
        // Widening to double before multiplying keeps the products from being rounded to float.
        // The corners (0, 0), (100, 0), (100, 100), (0, 100) give a sum of 20000 and so an area of
        // +10000; listed the other way round they give -10000.
        sum += double(a.x()) * b.y() - double(b.x()) * a.y();
    }
    return 0.5 * sum;
}

} // namespace ka::testing

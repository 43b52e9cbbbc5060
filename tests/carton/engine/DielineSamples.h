#pragma once

#include "carton/engine/DielineFace.h"

#include <QHash>
#include <QMatrix4x4>
#include <QVector>
#include <QVector2D>

namespace ka {
class Model;
}

namespace ka::testing {

/// Die-lines for carton tests, drawn in die-line coordinates (y down) as the editor hands them
/// over. A side shared by two faces (the same polyline in either direction) becomes one fold edge
/// in both; every other side is a cut unless it is marked as a fold.
class DielineSketch
{
public:
    using Polyline = QVector<QVector2D>;

    explicit DielineSketch(quint32 firstEdgeID = 100, float foldAngle = 90.0f);

    /// A top-level face bounded by straight sides between consecutive corners, closing back.
    void AddPolygon(quint32 faceID, const Polyline& corners);
    /// A top-level face bounded by the polylines, chained end to end.
    void AddFace(quint32 faceID, const QVector<Polyline>& sides);
    /// An inner face (cut-out or flap) of a face added before.
    void AddInnerPolygon(quint32 parentID, quint32 faceID, const Polyline& corners);
    /// The side from a to b (either way) is a fold even when one face alone has it.
    void MarkFold(const QVector2D& a, const QVector2D& b);

    DielineFaceList Faces() const;

private:
    struct SketchFace
    {
        quint32 faceID;
        quint32 parentID;
        QVector<Polyline> sides;
    };
    int SideCount(const Polyline& side) const;
    bool IsMarkedFold(const Polyline& side) const;

    quint32 m_firstEdgeID;
    float m_foldAngle;
    QVector<SketchFace> m_faces;
    QVector<Polyline> m_marked;
};

/// The sides between consecutive corners, closing back to the first.
QVector<DielineSketch::Polyline> PolygonSides(const DielineSketch::Polyline& corners);

/// Panels 1 (0..100 x 0..100) and 2 (100..150 x 0..100) joined by a fold at x = 100. Edge
/// identifiers count from 100 in the order the sides are first met.
DielineFaceList TwoPanelBlank();
/// TwoPanelBlank made flat into a legacy carton model and then folded by angle at its fold;
/// overrides receives the fold's node overrides.
Model FoldedTwoPanelCarton(float angle, QHash<int, QMatrix4x4>* overrides);

/// A reverse tuck-end box 60 wide, 30 deep, 100 high, every fold at 90 degrees: front 1, side 2,
/// back 3, side 4, glue flap 5; top closure 6 on the front with tuck 7, top dust flaps 8 and 9;
/// bottom closure 10 on the back with tuck 11, bottom dust flaps 12 and 13.
DielineFaceList TuckEndBox();
constexpr int kTuckEndBoxFoldCount = 12;

/// The curved carton of the die-line with every fold at its own angle, at the board's thickness.
ka::Model FoldedCurvedCarton(const DielineFaceList& faces, float thickness);

/// Panel 1 (0..100 x 0..100) whose right side is a 12-point arc bulging to x = 110, shared as
/// curved fold 101 with panel 2, which reaches to x = 150.
DielineFaceList CurvedFoldPanel();
/// The 12 points of that fold, top to bottom.
QVector<QVector2D> CurvedFoldPoints();

/// Panel 1 (0..100 x 0..100) with two inner faces: flap 2 (30..70 x 20..50) hinged on its top
/// side y = 20 (a fold carried by the flap alone) and window 3 (30..70 x 60..80), a plain
/// cut-out; panel 4 (100..150) on fold x = 100.
DielineFaceList WindowWithFlap();

/// A small curved carton: front panel 1 (0..100 x 0..100); side panel 2 (100..150) on the straight
/// fold x = 100; panel 3 (below, to y = 150) on a 12-point curved fold from (0, 100) to (100, 100)
/// bulging to y = 110; panel 4 (above, y -60..0) on the straight fold y = 0, with window 5
/// (30..70 x -45..-15) cut out of it.
DielineFaceList CurvedCartonFixture();

/// A columns x rows grid of square panels of the side, panel (i, j) with identifier
/// 1 + j * columns + i, every inner side a fold of the angle and the outline cut; made directly
/// (no side matching), so a grid of tens of thousands of panels takes milliseconds. Edge
/// identifiers count from 1: the rows' horizontal sides first, then the vertical ones.
DielineFaceList FoldGrid(int columns, int rows, float side, float foldAngle);

/// The signed area of the polygon (closed implicitly), positive when counter-clockwise.
double ShoelaceArea(const QVector<QVector2D>& points);

} // namespace ka::testing

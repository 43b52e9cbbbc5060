#pragma once

#include <QColor>
#include <QPointF>
#include <QTransform>
#include <QVector>

namespace ka {

/// \brief One drawing entity of an imported DXF die-line or outline, in the importer's plain terms.
///
/// Coordinates are kept as the file gives them in the entity's own plane (single precision); where
/// the entity lies in the drawing (its plane's orientation and the block placements that brought
/// it there) is the `placement` transform, applied after sampling.
class DxfEntity
{
public:
    enum Kind { Spline = 0, Line = 1, Polyline = 2, Arc = 3, Ellipse = 4 };

    struct Vertex
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        /// Polyline vertices: tan(included angle / 4) of the arc to the next vertex, 0 for a straight
        /// segment, positive counter-clockwise. Spline control points: the weight.
        float w = 0.0f;
    };

    explicit DxfEntity(Kind kind) : kind(kind) {}

    /// The colour the entity is drawn in: the colour key, except that colour number 7 (black or
    /// white by background) draws black on the die-line views.
    QColor DrawingColour() const;

    /// The opaque colour of an AutoCAD colour number: 1 to 255 from the standard palette, anything
    /// else black. 7 gives white, a key distinct from black.
    static QColor ColourFromNumber(int number);

    Kind kind;
    /// Colour key for the cut and fold assignment (see ColourFromNumber).
    QColor colour = QColor(0, 0, 0, 255);
    /// The file's colour number (256 by layer, 0 by block).
    int colourNumber = 256;
    /// Entity plane to drawing; identity for an entity of the drawing's own plane.
    QTransform placement;

    // Spline
    QVector<Vertex> controlPoints; // w: weight
    QVector<Vertex> fitPoints;
    QPointF startTangent; // of a spline by fit points, (0, 0) when the file gives none
    QPointF endTangent;
    QVector<float> knots;
    int degree = 0;
    bool closed = false; // also for polylines

    // Line
    QPointF start;
    QPointF end;

    // Polyline
    QVector<Vertex> vertices; // w: bulge

    // Arc (a circle is the arc from 0 to 360 degrees) and ellipse
    QPointF centre;
    float radius = 0.0f;
    float startAngle = 0.0f; // arcs: degrees; ellipses: parameter in radians
    float endAngle = 0.0f;
    QPointF majorAxis; // ellipse: centre to the end of the major axis
    QPointF minorAxis; // ellipse: centre to the end of the minor axis
};

} // namespace ka

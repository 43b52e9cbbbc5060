#pragma once

#include "carton/records/CartonEdge.h"
#include "geometry/DxfEntity.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>


namespace ka {

/// \brief The program's DXF reader for die-lines, bottle profiles, shape and lens outlines.
///
/// Reads a drawing through the dxflib reader and turns its lines, arcs, circles, ellipses,
/// polylines (with their arc segments) and splines, block references expanded, into plain 2D
/// geometry: one point list per entity, a combined point list, and on request one die-line edge
/// record per entity for the 2D views. Used once per import: construct, ReadFile, then Points,
/// CreateEdges and Colours as needed.
class DxfImporter
{
public:
    /// A drawing that expands beyond this many entities is refused as damaged.
    static constexpr int kMaxEntities = 250000;
    /// A polyline or spline of more points (vertices, control or fit points) than this is refused.
    static constexpr int kMaxEntityPoints = 100000;
    /// A spline of more control and fit points than this is refused: sampling and fitting one
    /// stays well under a second.
    static constexpr int kMaxSplinePoints = 5000;
    /// A drawing whose polylines and splines hold more points than this together is refused.
    static constexpr int kMaxDrawingPoints = 500000;
    /// Sampling that would give more points than this in one build is refused as damaged.
    static constexpr qint64 kMaxPoints = 20000000;

    DxfImporter();
    ~DxfImporter();
    DxfImporter(const DxfImporter&) = delete;
    DxfImporter& operator=(const DxfImporter&) = delete;

    /// Reads the drawing at path. units (when given) receives the declared unit as a code: 3
    /// inches, 4 feet, 1 centimetres, 2 metres, 5 yards, 0 millimetres or anything else; no
    /// coordinate is scaled by it. With buildGeometry, BuildGeometry(1, joinProfile) runs.
    /// Returns true; a file that cannot be opened, is not DXF text, is truncated or damaged
    /// throws ka::Exception with a message for the user, and the importer stays as it was.
    bool ReadFile(const QString& path, bool buildGeometry, bool joinProfile, int* units);

    /// The combined point list of the builds so far.
    QVector<QPointF> Points() const { return m_points; }

    /// Samples every entity at scale and appends the lists in entity order to the combined point
    /// list (joinProfile false), or replaces that list by the entities joined into one profile of
    /// at most 100 points (joinProfile true).
    void BuildGeometry(float scale, bool joinProfile);

    /// New die-line edges, one per entity with points (a line always gives one), at scale and
    /// mirrored top to bottom for the y-down views about the middle of the combined point list;
    /// appends the drawing at scale to the combined point list first. drawingColours (when given)
    /// receives each edge's drawing colour (the entity's colour, black for colour number 7).
    std::vector<std::unique_ptr<CartonEdge>> CreateEdges(float scale, QVector<QColor>* drawingColours = nullptr);

    /// The distinct entity colours (colour keys) in the order of their first appearance.
    QVector<QColor> Colours() const;

    const std::vector<std::unique_ptr<DxfEntity>>& Entities() const { return m_entities; }
    void AddEntity(std::unique_ptr<DxfEntity> entity) { m_entities.push_back(std::move(entity)); }

    /// The points of one entity in drawing coordinates (its placement applied), unscaled.
    static QVector<QPointF> EntityPoints(const DxfEntity& entity);
    /// An arc from its start to its end angle counter-clockwise, or for an arc through 0 degrees
    /// from its end back to its start; a circle (0 to 360) closes on its first point.
    static QVector<QPointF> SampleArc(const DxfEntity& arc, double lengthFactor = 1.0);
    /// The sampled spline with the points that continue a straight run removed; empty when the
    /// spline cannot be evaluated (degree outside 1 to 3, too few points, damaged knots or weights).
    static QVector<QPointF> SampleSpline(const DxfEntity& spline);
    /// samples points at even parameter steps over the whole domain of the B-spline of the given
    /// degree, knots and weights (one weight per control point); empty when it cannot be evaluated.
    static QVector<QPointF> EvaluateOpenSpline(int degree, const QVector<double>& knots,
                                               const QVector<QPointF>& control, const QVector<double>& weights,
                                               int samples);
    /// samples points of the closed uniform B-spline whose control polygon wraps round: the first
    /// degree control points (and weights) are repeated at the end.
    static QVector<QPointF> EvaluateClosedSpline(int degree, const QVector<QPointF>& control,
                                                 const QVector<double>& weights, int samples);
    /// The point of the rational B-spline at parameter t (de Boor); t is clamped to the domain.
    /// The knots, control points and weights must be ones EvaluateOpenSpline evaluates.
    static QPointF DeBoorPoint(int degree, const QVector<double>& knots, const QVector<QPointF>& control,
                               const QVector<double>& weights, double t);
    /// The control points and knots of the cubic B-spline through the points that CAD programs
    /// draw for a spline given by fit points: chord-length parameters as its inner knots, and at
    /// each end the derivative along the given tangent (or, for a zero tangent, the five-point
    /// estimate) as long as the chord polygon. False when they do not define one.
    static bool InterpolateFitPoints(const QVector<QPointF>& fitPoints, QPointF startTangent, QPointF endTangent,
                                     QVector<QPointF>& control, QVector<double>& knots);

    /// A profile joined from the drawing's pieces: its points, the pieces (by position in the
    /// list given) that do not join its line, and whether the line closes on itself.
    struct ProfileJoin
    {
        QVector<QPointF> points;
        QVector<int> leftOut;
        bool closed = false;
    };
    /// The pieces chained end to end in any order and direction (ChainPieces, ends within a
    /// hundredth of the drawing's largest extent) into the longest chain; empty pieces and later
    /// repeats of a piece are left out silently, other pieces off that chain are listed; more
    /// than 2000 pieces (no profile) are concatenated in entity order.
    static ProfileJoin JoinPieces(QVector<QVector<QPointF>> pieces);
    /// Removes every later piece equal to an earlier one, forwards or backwards, and the same
    /// entries of source when given.
    static void RemoveDuplicatePieces(QVector<QVector<QPointF>>& pieces, QVector<int>* source = nullptr);
    /// After a profile build: what the user should know about entities left out of the profile
    /// (named by number and kind) or a profile that closes on itself; empty when it joined as one
    /// open line.
    const QString& JoinWarning() const { return m_joinWarning; }
    /// "entity n (KIND)" for the entity at index (counted from 1 in the text).
    QString EntityName(int index) const;
    /// At most count of the points, in their order, chosen by largest deviation (Douglas–Peucker).
    static QVector<QPointF> SimplifyToCount(const QVector<QPointF>& points, int count);

private:
    // Every entity's points at scale, in entity order.
    QVector<QVector<QPointF>> EntityPointLists(float scale) const;
    void AppendPoints(const QVector<QVector<QPointF>>& lists);

    std::vector<std::unique_ptr<DxfEntity>> m_entities;
    QVector<QPointF> m_points;
    QString m_joinWarning;
};

} // namespace ka

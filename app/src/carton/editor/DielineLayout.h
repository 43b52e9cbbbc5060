#pragma once

#include "carton/editor/LayoutSegment.h"
#include "carton/editor/LayoutVertex.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

namespace ka {

class CartonEdgeItem;

/// \brief The clean-up of an imported die-line ("Split Lines"): copies every edge line into a
/// graph of vertices and segments, repairs it in a fixed order of passes with fixed tolerances
/// (corners in curves, colinear overlaps, crossings, loose ends, duplicates), finds the outline,
/// marks open line ends and rebuilds the edge list with one straight edge per segment.
///
/// The carton editor keeps one as its line graph: the graph stays after a clean-up and still
/// matches the rebuilt edges through their sourceLineID, startPointID and endPointID, and the
/// markers point into it. All lookups of nearby vertices and segments go through uniform grids;
/// they return candidates in list order, so every pass decides exactly as a walk over the whole
/// list would. Tolerances are absolute and compared per axis.
class DielineLayout
{
public:
    /// An open-end (kind 1, message 2, severity 1) or free-line (kind 2, message 1, severity 3)
    /// finding, about a segment (or none) and a vertex of the graph.
    struct Marker
    {
        int kind = 0;
        int message = 0;
        int severity = 0;
        LayoutSegment* segment = nullptr;
        LayoutVertex* vertex = nullptr;
    };

    /// Receives each status text (an empty text clears the status).
    using StatusFunction = std::function<void(const QString&)>;

    DielineLayout();
    ~DielineLayout();
    DielineLayout(const DielineLayout&) = delete;
    DielineLayout& operator=(const DielineLayout&) = delete;

    /// Restarts the segment and vertex numbering at 1 (every import does).
    static void ResetCounters();

    /// Status texts repaint the caller's label: at most one every 100 ms reaches it, and the
    /// status is always cleared at the end of a clean-up.
    void SetStatusFunction(StatusFunction status) { m_status = std::move(status); }

    /// The whole clean-up of edges (the editor's edge list): refines the edges in place, builds
    /// and repairs the graph, then deletes every edge of the list and fills it with the rebuilt
    /// edges (one line each, pathType Line; former none edges are cuts; crush folds, fold angles
    /// and link groups carried over from the edges the segments came from).
    void Build(QVector<CartonEdgeItem*>& edges);

    /// Empties the graph and the markers.
    void Clear();

    /// Lookups walk the whole lists instead of the grids (the reference the grids are checked
    /// against; far slower).
    void SetExhaustiveSearch(bool on) { m_exhaustive = on; }

    // Step 1 on the edge list.
    static void RemoveZeroLengthLines(QVector<CartonEdgeItem*>& edges);
    static void SplitCurvesAtCorners(QVector<CartonEdgeItem*>& edges);
    static void MergeTinyCurveSegments(QVector<CartonEdgeItem*>& edges);
    /// The chain measured as one path, resampled into n equal steps.
    static QVector<QLineF> ResamplePolyline(const QVector<QLineF>& chain, int n);
    void BuildLineGraph(const QVector<CartonEdgeItem*>& edges);

    // The passes of the graph, in pipeline order.
    void RemoveColinearOverlaps();
    void SplitCrossingSegments();
    void CleanUpSegments();
    void JoinLooseEnds();
    void RemoveDuplicateSegments();
    /// Marks the outline segments from the one nearest the left on the horizontal line through
    /// r's centre; true when the walk closed on its first segment.
    bool MarkOuterSegments(const QRectF& r);
    void JoinInsideVertices();
    void RemoveMicroSegments();
    void MarkOpenEnds();
    /// The rebuilt edges, one per segment left, in segment order (the caller owns them).
    /// sources: the edges the graph was built from, for the types, angles and links they keep.
    QVector<CartonEdgeItem*> CreateEditedEdges(const QVector<CartonEdgeItem*>& sources) const;
    /// The first line and angle of every turned fold, as recorded at the start of the last Build.
    const QVector<QPair<QLineF, float>>& RecordedFoldAngles() const { return m_foldAngles; }

    // The line graph.
    LayoutSegment* AddLayoutSegment(const QLineF& line, int lineKind, quint32 sourceEdgeID = 0);
    void AttachSegmentEnd(const QPointF& point, LayoutSegment* segment);
    LayoutVertex* FindVertexNear(const QPointF& point, const LayoutVertex* excluded = nullptr) const;
    void RemoveSegment(LayoutSegment* segment);
    void RemoveVertex(LayoutVertex* vertex);
    void PurgeDeleted();
    void MoveVertex(LayoutVertex* vertex, const QPointF& point);
    void MergeVertex(LayoutVertex* vertex, LayoutVertex* target);
    void SplitSegmentAt(LayoutSegment* segment, const QPointF& point);
    LayoutVertex* OtherEndVertex(const LayoutVertex* vertex, const LayoutSegment* segment) const;
    float NearestVertex(const LayoutVertex* vertex, const LayoutSegment* segment, LayoutVertex** nearest) const;
    bool SegmentExists(const QLineF& line) const;
    void VerticesOfSegment(const LayoutSegment* segment, QVector<LayoutVertex*>& out) const;
    QVector<LayoutSegment*> LiveSegments(const LayoutVertex* vertex) const;
    LayoutVertex* SegmentOtherVertex(const LayoutVertex* vertex, const LayoutSegment* segment) const;
    bool NextOuterSegment(LayoutVertex* vertex, LayoutSegment* segment, LayoutVertex** nextVertex,
                          LayoutSegment** nextSegment) const;
    LayoutSegment* OtherLiveSegment(const LayoutVertex* vertex, const LayoutSegment* segment) const;

    // Line tests.
    static bool ColinearOverlap(float t, const QLineF& a, const QLineF& b);
    static QVector<QLineF> SplitColinearSpan(const QLineF& a, const QLineF& b);
    /// Both ends of b lie within 0.5 of the infinite line through a.
    static bool LinesColinear(const QLineF& a, const QLineF& b);
    /// The segment test of the line tools: whether l1 and l2 meet, allowing near misses of 1.0;
    /// end1 and end2 (set to 0 by callers) say where on each (1 inside, 2 first point, 3 second).
    static bool IntersectSegments(QLineF l1, QLineF l2, int& end1, int& end2, QPointF& p, bool& extended,
                                  bool& extensionTried);

    QVector<LayoutVertex*> layoutVertices;
    QVector<LayoutSegment*> layoutSegments;
    QVector<Marker> markers;

private:
    struct Grids;

    // The crossing points of line with the live graph (see the crossing split), in the order found.
    QVector<QPointF> FindSplitPoints(const QLineF& line, const LayoutSegment* excluded,
                                     const QHash<const LayoutSegment*, bool>* removal) const;
    QVector<LayoutSegment*> SegmentsNear(const QRectF& rect) const;
    QVector<LayoutVertex*> VerticesNear(const QPointF& point, double radius) const;
    void SetSegmentLine(LayoutSegment* segment, const QLineF& line);
    void RemoveSegments(const QVector<LayoutSegment*>& gone);
    void Status(const QString& text, bool force = false);
    // Empty grids with cells sized for count segments over extent.
    void ResetGrids(const QRectF& extent, int count);

    std::unique_ptr<Grids> m_grids;
    bool m_exhaustive = false;
    StatusFunction m_status;
    QElapsedTimer m_statusTimer;
    // The first line and angle of every fold with an angle, as the clean-up found them.
    QVector<QPair<QLineF, float>> m_foldAngles;
};

} // namespace ka

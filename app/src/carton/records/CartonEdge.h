#pragma once

#include "model/core/Serialise.h"

#include <QColor>
#include <QPainterPath>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QVector>

namespace ka {

/// \brief One edge of a flat carton die-line: an open chain of straight segments with its type,
/// fold angle and group memberships.
///
/// The record the die-line editor stores (carton data files, undo states) and the form in which
/// importers and builders hand die-line geometry to each other; the editor's scene draws and picks
/// it through its item (CartonEdgeItem). Its coordinates are scene coordinates: every change is
/// made to its segments. The path follows `edgeLines` through RebuildPath and is never stored.
class CartonEdge : public Serialise
{
public:
    /// Kind of drawing element the edge came from.
    enum PathType { PathNone = 0, PathSpline = 1, PathPolyLine = 2, PathLine = 3, PathArc = 4 };
    /// What the edge does in the carton (there is no type 6).
    enum EdgeType {
        EdgeNone = 0,
        EdgeCut = 1,
        EdgeFold = 2,
        EdgeCrushFold = 3,
        EdgeCurvedFold = 4,
        EdgeCurvedCrushFold = 5,
        EdgeBridge = 7
    };

    /// An edge with the next identity and index 0xFFFFFFFF.
    CartonEdge();
    /// An edge with the next identity and the given index (its position in the owner's list).
    explicit CartonEdge(quint32 index);
    /// A copy of every field, identity included, without parent, scene, flags or drawn path.
    CartonEdge(const CartonEdge& other);
    CartonEdge& operator=(const CartonEdge&) = delete;
    ~CartonEdge() override;

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// The first point of the first segment, or (0, 0) without segments.
    QPointF StartPoint() const;
    /// The second point of the last segment, or (0, 0) without segments.
    QPointF EndPoint() const;
    void SetStartPoint(const QPointF& p);
    void SetEndPoint(const QPointF& p);
    /// Moves the first (start true) or second point of segment line; out-of-range lines change nothing.
    void SetLinePoint(const QPointF& p, int line, bool start);
    void AppendLine(const QLineF& line);
    void SetEdgeLines(const QVector<QLineF>& lines);
    /// Rebuilds the path from the segments; without segments the old path stays.
    void RebuildPath();
    /// The chain of segments as one path (as of the last RebuildPath).
    const QPainterPath& path() const { return m_path; }

    /// Stores the angle clamped to -180 .. 180 degrees.
    void SetFoldAngle(float angle);
    /// Whether the path passes within 2 scene units of scenePoint; minDistance receives the nearest
    /// such distance (100000 when none).
    bool DistanceToPoint(const QPointF& scenePoint, float& minDistance) const;
    /// Whether a sample of the path lies in rect (its border included).
    bool IntersectsRect(const QRectF& rect) const;
    /// Becomes a cut when colour is cutColour, then a fold when it is foldColour; otherwise unchanged.
    void SetTypeFromColour(const QColor& cutColour, const QColor& foldColour);
    /// The identity counter of the process (the iD of the edge made last, or the highest read).
    static quint32 LastIssuedId();

    qint32 sourceLineID = -1;
    qint32 startPointID = -1;
    qint32 endPointID = -1;
    quint32 iD = 0;
    quint32 index = 0xFFFFFFFFu;
    qint32 pathType = PathNone;
    qint32 edgeType = EdgeNone;
    QVector<QPointF> pathPoints;
    QVector<QLineF> edgeLines;
    float foldAngle = 0.0f;
    bool showDebug = false;
    bool linkFold = false;
    QVector<int> linkEdges;
    bool dontUseInFace = false;
    bool isCutOutEdge = false;
    bool isInsideEdge = false;
    bool isOutsideEdge = false;
    /// Colour of the source drawing entity (a key for colour typing; not stored).
    QColor colour = QColor(0, 0, 0, 255);
    bool curveGroupEdge = false;
    bool curveGroupMaster = false;
    quint32 groupMasterID = 0xFFFFFFFFu;
    qint32 curveGroupPostion = -1;

protected:
    /// Called after the path changed (a drawn edge follows it).
    virtual void PathRebuilt() {}

private:
    // Points of the path, five per scene unit of length.
    QVector<QPointF> PathSamples() const;

    QPainterPath m_path;
};

} // namespace ka

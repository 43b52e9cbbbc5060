/*
 * Reads fold directions and uncreased borders off a face's outline. The two functions that take a
 * face rebuild the outline through BuildFaceOutline, counterclockwise for a fold's direction and
 * clockwise for the border runs, and use its list of edge starts to find the edges on it. A
 * missing edge or a failed outline raises a CartonException for the direction, whereas the runs
 * are simply left unchanged when the outline fails.
 */
#include "carton/engine/CartonCommon.h"
#include "carton/engine/CartonCreate.h"
#include "carton/engine/CartonException.h"

#include <QCoreApplication>

#include <algorithm>

namespace ka {

namespace {

/// Outline points and edge ends meet within this squared distance.
constexpr float kEdgeEndSquaredDistance = 0.000001f;

const DielineEdge* FindFaceEdge(const DielineFace& face, quint32 edgeID)
{
    for (const DielineEdge& edge : face.edges) {
        if (edge.edgeID == edgeID)
            return &edge;
    }
    return nullptr;
}

QVector2D FlippedPoint(const QVector2D& p)
{
    return QVector2D(p.x(), -p.y());
}

} // namespace

// Mirrors the edge's ends in y, then looks for the first outline point that meets its start. If
// the next outline point meets its end, the result is reversed and ends swapped: outline points
// (0, 0), (10, 0) and an edge running the same way give (-1, 0, 0) and ends (1, 0). Otherwise the
// edge's own direction stands.
QVector3D OutlineEdgeDirection(const DielineEdge& edge, const QVector<QVector2D>& outline, QPair<int, int>* ends)
{
    const int count = edge.points.size();
    if (ends)
        *ends = qMakePair(0, count - 1);
    if (count == 0)
        return QVector3D();
    const QVector2D p0 = FlippedPoint(edge.points.first());
    const QVector2D pN = FlippedPoint(edge.points.last());
    const QVector3D dir = QVector3D(pN - p0, 0.0f).normalized();
    for (int i = 0; i < outline.size(); ++i) {
        if (!DielinePointsMeet(outline[i], p0, kEdgeEndSquaredDistance))
            continue;
        if (!DielinePointsMeet(outline[(i + 1) % outline.size()], pN, kEdgeEndSquaredDistance))
            return dir;
        if (ends)
            *ends = qMakePair(count - 1, 0);
        return -dir;
    }
    return dir;
}

QVector3D FaceFoldVector(const DielineFace& face, int edgeID)
{
    // The macro throws, so edge is non-null past the check below.
    const auto fail = [&face, edgeID](const QString& message) {
        KA_THROW_CARTON(message, CartonException::IncompleteFace, QVector<int>{int(face.faceID)},
                        QVector<int>{edgeID}, FaceRect(face));
    };
    const DielineEdge* edge = FindFaceEdge(face, quint32(edgeID));
    if (!edge)
        fail(QCoreApplication::translate("ka::Carton", "Unable to find Edge %1, inf face %2")
                 .arg(edgeID)
                 .arg(face.faceID));
    QVector<QVector2D> outline;
    EdgeStartList starts;
    if (!BuildFaceOutline(face, OutlineCounterClockwise, outline, &starts))
        fail(QCoreApplication::translate("ka::Carton", "Incomplete edge in face %1").arg(face.faceID));
    for (const EdgeStart& start : starts) {
        if (start.first == quint32(edgeID)) {
            QPair<int, int> ends;
            return OutlineEdgeDirection(*edge, outline, &ends);
        }
    }
    return QVector3D(0, 1, 0);
}

void FaceSideRuns(const DielineFace& face, QVector<QVector<QVector2D>>& runs)
{
    const bool anyCut = std::any_of(face.edges.begin(), face.edges.end(),
                                    [](const DielineEdge& edge) { return edge.type == DielineEdge::Cut; });
    if (!anyCut)
        return;
    QVector<QVector2D> outline;
    EdgeStartList starts;
    if (!BuildFaceOutline(face, OutlineClockwise, outline, &starts) || starts.isEmpty() || outline.isEmpty())
        return;
    const int size = outline.size();
    // A stretch includes the next edge's first point, and the last one wraps to point 0. An edge
    // following a cut skips its first point, already in the run. For a square with cut, cut, fold,
    // cut starting at 0, 1, 2, 3 the runs are points 0 1 2 and 3 0.
    for (int k = 0; k < starts.size(); ++k) {
        const DielineEdge* edge = FindFaceEdge(face, starts[k].first);
        if (!edge || edge->type == DielineEdge::Fold)
            continue;
        const int from = starts[k].second;
        const int to = k + 1 < starts.size() ? starts[k + 1].second : size;
        const DielineEdge* previous = k > 0 ? FindFaceEdge(face, starts[k - 1].first) : nullptr;
        const bool continues = previous && previous->type == DielineEdge::Cut && !runs.isEmpty();
        if (!continues)
            runs.append(QVector<QVector2D>());
        QVector<QVector2D>& run = runs.last();
        for (int i = continues ? from + 1 : from; i <= to; ++i)
            run.append(outline[((i % size) + size) % size]);
    }
}

} // namespace ka

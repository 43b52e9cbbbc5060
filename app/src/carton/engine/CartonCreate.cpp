/*
 * Turns the edges of a die-line face, which may lie in any order and direction, into one outline
 * walked end to end. BuildFaceOutline starts with the first edge and keeps looking for an unused
 * edge that meets the open end; AppendEdgePoints copies the points with y flipped and hands back
 * the new open end. Edge starts are recorded as the walk goes, so a later reversal has to rewrite
 * them together with the points.
 */
#include "carton/engine/CartonCreate.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

QVector2D ToOutlineFrame(const QVector2D& p)
{
    return QVector2D(p.x(), -p.y());
}

/// Ends of two edges meet when equal in single precision or closer than 0.1.
bool OutlinePointsMeet(const QVector2D& a, const QVector2D& b)
{
    // The limit is a squared distance, so 0.01 stands for 0.1 units.
    return DielinePointsMeet(a, b, 0.010000001f);
}

/// Zero or more in the y-up frame is counter-clockwise.
bool OutlineIsCounterClockwise(const QVector<QVector2D>& outline)
{
    double sum = 0.0;
    const int n = outline.size();
    for (int i = 0; i < n; ++i) {
        const QVector2D& p = outline.at(i);
        const QVector2D& q = outline.at(i == 0 ? n - 1 : i - 1);
        // Each term runs from the previous point to this one, so the sum is minus twice the signed
        // area: the square (0,0), (1,0), (1,1), (0,1) gives -2 and counts as counter-clockwise.
        sum += double(q.y() - p.y()) * double(q.x() + p.x());
    }
    return sum <= 0.0;
}

/// Reverses the walk so that every edge again starts where it gives its first point: the new
/// outline begins with the old first point and each edge now starts at its old end.
void ReverseOutlineWithStarts(QVector<QVector2D>& outline, EdgeStartList& starts)
{
    const int n = outline.size();
    const int m = starts.size();
    QVector<QVector2D> reversed;
    reversed.reserve(n);
    EdgeStartList reversedStarts;
    reversedStarts.reserve(m);
    for (int k = m - 1; k >= 0; --k) {
        const int start = starts.at(k).second;
        const int end = k + 1 < m ? starts.at(k + 1).second : n;
        reversedStarts.append(EdgeStart(starts.at(k).first, reversed.size()));
        // An edge of one point gave no point and gives none back.
        if (end <= start)
            continue;
        // An edge's old end is the next edge's first point, and % n brings the last edge back to
        // position 0. With four points and starts 0, 1, 3 the new order is 0, 3, 2, 1 and the
        // edges, last to first, start at 0, 1, 3.
        reversed.append(outline.at(end % n));
        for (int i = end - 1; i > start; --i)
            reversed.append(outline.at(i));
    }
    outline.swap(reversed);
    starts.swap(reversedStarts);
}

} // namespace

bool DielinePointsMeet(const QVector2D& a, const QVector2D& b, float maxSquaredDistance)
{
    const auto fuzzyEqual = [](float p, float q) {
        return std::fabs(p - q) * 100000.0f <= std::fmin(std::fabs(p), std::fabs(q));
    };
    if (fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y()))
        return true;
    // Near zero the relative test hardly passes: by it 0 and 0.00001 differ, and only the distance
    // makes them meet.
    return (a - b).lengthSquared() < maxSquaredDistance;
}

QVector2D AppendEdgePoints(const QVector<QVector2D>& points, int direction, QVector<QVector2D>& outline)
{
    const int count = points.size();
    if (direction == 0) {
        for (int i = 0; i < count - 1; ++i)
            outline.append(ToOutlineFrame(points.at(i)));
        // The last point is left out because the next edge, or the closing of the outline,
        // supplies it.
        return ToOutlineFrame(points.at(count - 1));
    }
    for (int i = count - 1; i > 0; --i)
        outline.append(ToOutlineFrame(points.at(i)));
    return ToOutlineFrame(points.at(0));
}

bool BuildFaceOutline(const DielineFace& face, int orientation, QVector<QVector2D>& outline, EdgeStartList* starts)
{
    outline.resize(0);
    if (starts)
        starts->resize(0);
    const QVector<DielineEdge>& edges = face.edges;
    int total = 0;
    for (const DielineEdge& edge : edges) {
        if (edge.points.isEmpty())
            return false;
        total += edge.points.size() - 1;
    }
    if (edges.isEmpty())
        return false;
    outline.reserve(total);

    if (starts)
        starts->append(EdgeStart(edges.at(0).edgeID, 0));
    QVector2D end = AppendEdgePoints(edges.at(0).points, 0, outline);

    QVector<int> remaining;
    remaining.reserve(edges.size() - 1);
    for (int e = 1; e < edges.size(); ++e)
        remaining.append(e);
    while (!remaining.isEmpty()) {
        bool joined = false;
        for (int r = 0; r < remaining.size() && !joined; ++r) {
            const DielineEdge& edge = edges.at(remaining.at(r));
            int direction = -1;
            if (OutlinePointsMeet(ToOutlineFrame(edge.points.first()), end))
                direction = 0;
            else if (OutlinePointsMeet(ToOutlineFrame(edge.points.last()), end))
                direction = 1;
            if (direction < 0)
                continue;
            if (starts)
                starts->append(EdgeStart(edge.edgeID, outline.size()));
            end = AppendEdgePoints(edge.points, direction, outline);
            remaining.removeAt(r);
            joined = true;
        }
        if (!joined)
            return false;
    }
    if (outline.isEmpty() || !OutlinePointsMeet(end, outline.first()))
        return false;

    if (orientation != OutlineClockwise && orientation != OutlineCounterClockwise)
        return true;
    if (OutlineIsCounterClockwise(outline) == (orientation == OutlineCounterClockwise))
        return true;
    // A plain reversal would put the old last point first and leave the starts pointing at other
    // edges' points.
    if (starts)
        ReverseOutlineWithStarts(outline, *starts);
    else
        std::reverse(outline.begin(), outline.end());
    return true;
}

} // namespace ka

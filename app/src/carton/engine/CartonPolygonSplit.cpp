#include "carton/engine/CartonCreate.h"

#include "model/core/Plane.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ka {

namespace {

/// One node of the working ring of a split: a polygon point or a crossing with the line.
struct SplitRingNode
{
    QVector3D position;
    bool front = false;
    float distance = 0.0f;
    bool visited = false;
    int link = -1;
    int next = -1;
};

/// Sort key of a crossing: its place along the line, NaN last so the order stays strict.
float CrossingSortKey(float along)
{
    return std::isnan(along) ? std::numeric_limits<float>::infinity() : along;
}

} // namespace

void SplitPolygonByPlane(const QVector<QVector2D>& polygon, const Plane& plane, PolygonList& pieces)
{
    const int count = polygon.size();
    if (count == 0)
        return;
    QVector<SplitRingNode> ring;
    ring.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        SplitRingNode node;
        node.position = QVector3D(polygon.at(i), 0.0f);
        node.distance = plane.Distance(node.position);
        node.front = node.distance >= 0.0f;
        node.next = (i + 1) % count;
        ring.append(node);
    }

    QVector<int> crossings;
    for (int a = 0; a < count; ++a) {
        const int b = ring.at(a).next;
        if (ring.at(a).front == ring.at(b).front)
            continue;
        const float t = ring.at(a).distance / (ring.at(a).distance - ring.at(b).distance);
        SplitRingNode crossing;
        crossing.position = ring.at(a).position + (ring.at(b).position - ring.at(a).position) * t;
        crossing.next = b;
        ring[a].next = ring.size();
        crossings.append(ring.size());
        ring.append(crossing);
    }

    if (!crossings.isEmpty()) {
        // Crossings are paired in their order along the line itself. Ordering them along the chord
        // of the first two would give a zero direction when those two coincide (a vertex touching
        // the line), and an arbitrary pairing.
        const QVector3D along(-plane.normal.y(), plane.normal.x(), 0.0f);
        for (int c : crossings)
            ring[c].distance = CrossingSortKey(QVector3D::dotProduct(ring.at(c).position, along));
        std::sort(crossings.begin(), crossings.end(), [&ring](int a, int b) {
            const float da = ring.at(a).distance, db = ring.at(b).distance;
            return da < db || (da == db && a < b);
        });
        for (int i = 0; i + 1 < crossings.size(); i += 2) {
            ring[crossings.at(i)].link = crossings.at(i + 1);
            ring[crossings.at(i + 1)].link = crossings.at(i);
        }
    }

    // Every node is appended once by a sound walk; the bound only stops a walk that a broken
    // pairing could send round for ever.
    const int maxSteps = ring.size() + 1;
    for (;;) {
        // The next piece starts at the first node not yet taken, in ring order from the head.
        int start = -1;
        int node = 0;
        for (int step = 0; step < ring.size(); ++step, node = ring.at(node).next) {
            if (!ring.at(node).visited) {
                start = node;
                break;
            }
        }
        if (start < 0)
            return;
        QVector<QVector2D> piece;
        int current = start;
        for (int step = 0; step < maxSteps; ++step) {
            ring[current].visited = true;
            piece.append(ring.at(current).position.toVector2D());
            const int link = ring.at(current).link;
            if (link >= 0) {
                ring[link].visited = true;
                piece.append(ring.at(link).position.toVector2D());
                current = link;
            }
            current = ring.at(current).next;
            if (current == start)
                break;
        }
        pieces.append(piece);
    }
}

bool AnyPointInFront(const Plane& plane, const QVector<QVector2D>& points)
{
    return std::any_of(points.cbegin(), points.cend(),
                       [&plane](const QVector2D& p) { return plane.Distance(QVector3D(p, 0.0f)) > 0.001f; });
}

QVector<QVector2D> CleanClosedOutline(const QVector<QVector2D>& points)
{
    QVector<QVector2D> cleaned;
    if (points.isEmpty())
        return cleaned;
    cleaned.reserve(points.size() + 1);
    cleaned.append(points.first());
    // Each point is compared with its neighbour in the input, so a run of close points keeps only
    // its first however long the run is.
    for (int i = 1; i < points.size(); ++i) {
        if (!DielinePointsMeet(points.at(i), points.at(i - 1), 0.01f))
            cleaned.append(points.at(i));
    }
    if (!DielinePointsMeet(cleaned.first(), cleaned.last(), 0.01f))
        cleaned.append(cleaned.first());
    return cleaned;
}

bool EdgesNearlyParallel(const DielineFace& face, int i, int j)
{
    const auto direction = [&face](int e) {
        if (e < 0 || e >= face.edges.size() || face.edges.at(e).points.isEmpty())
            return QVector3D();
        const QVector<QVector2D>& points = face.edges.at(e).points;
        return QVector3D(points.last() - points.first(), 0.0f).normalized();
    };
    const float cosine = QVector3D::dotProduct(direction(i), direction(j));
    return cosine > 0.75f || cosine < -0.75f;
}

void CutPolygonStep(QVector<QVector2D>& current, const Plane& plane, PolygonList& output, CutKeepRule rule,
                    int& keptIndex)
{
    PolygonList pieces;
    SplitPolygonByPlane(current, plane, pieces);
    if (pieces.size() != 2)
        return;
    int kept = keptIndex;
    const bool firstInFront = AnyPointInFront(plane, pieces.first());
    switch (rule) {
    case CutKeepRule::BehindOnce:
        if (keptIndex < 0)
            keptIndex = firstInFront ? 1 : 0;
        kept = keptIndex;
        break;
    case CutKeepRule::FrontOnce:
        if (keptIndex < 0)
            keptIndex = firstInFront ? 0 : 1;
        kept = keptIndex;
        break;
    case CutKeepRule::FrontEachCut:
        kept = firstInFront ? 0 : 1;
        break;
    }
    current = CleanClosedOutline(pieces.at(kept));
    output.append(CleanClosedOutline(pieces.at(1 - kept)));
}

} // namespace ka

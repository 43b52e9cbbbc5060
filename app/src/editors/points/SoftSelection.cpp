#include "editors/points/SoftSelection.h"

#include "editors/points/PointColourSink.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ka {

namespace {

const QVector4D kUnselected(0.0f, 0.0f, 1.0f, 1.0f);

} // namespace

const QVector<QVector3D>& SoftSelection::ColourRamp()
{
    static const QVector<QVector3D> ramp{
        {1, 0, 0},       {1, 0.33f, 0},   {1, 0.66f, 0},   {1, 0.85f, 0},   {1, 1, 0},      {1, 1, 0},
        {0.66f, 1, 0},   {0.33f, 1, 0},   {0, 1, 0},       {0, 1, 0.33f},   {0, 1, 0.66f},  {0, 1, 1},
        {0.33f, 0.85f, 1}, {0.66f, 0.66f, 1}, {1, 0.33f, 1}, {0.66f, 0, 1}, {0.33f, 0, 1},  {0, 0, 1}};
    return ramp;
}

QVector3D SoftSelection::RampColour(float weight)
{
    const QVector<QVector3D>& ramp = ColourRamp();
    if (!(weight > 0.0f))
        return ramp.first();
    return ramp[std::min(int(std::floor(18.0f * weight)), ramp.size() - 1)];
}

void SoftSelection::SetGeometry(const QVector<QVector3D>& points, const FaceArray& faces, const AABoundingBox& bounds)
{
    const bool sameFaces = m_adjacencyBuilt && points.size() == m_points.size()
                           && faces.Stream().constData() == m_faces.Stream().constData()
                           && faces.Offsets().constData() == m_faces.Offsets().constData();
    m_points = points;
    m_faces = faces;
    m_bounds = bounds;
    m_positionsIndexed = false;
    if (!sameFaces)
        m_adjacencyBuilt = false;
    if (weights.size() != points.size())
        weights = QVector<float>(points.size(), 1.0f);
    m_inRing = QVector<uchar>(points.size(), 0);
}

void SoftSelection::MovePoints(const QVector<int>& indices, const QVector<QVector3D>& positions)
{
    const int n = std::min(indices.size(), positions.size());
    for (int k = 0; k < n; ++k)
        if (indices[k] >= 0 && indices[k] < m_points.size())
            m_points[indices[k]] = positions[k];
    if (n > 0)
        m_positionsIndexed = false;
}

void SoftSelection::IndexPositions()
{
    if (m_positionsIndexed)
        return;
    m_classes = PositionClasses(m_points);
    m_classStamp = QVector<int>(m_classes.ClassCount(), 0);
    m_positionsIndexed = true;
}

void SoftSelection::BuildAdjacency()
{
    if (m_adjacencyBuilt)
        return;
    // Faces that cannot be walked (fewer than three corners, or naming a point that does not exist)
    // are in no point's list.
    m_table.Build(m_faces, m_points.size());
    m_adjacencyBuilt = true;
}

void SoftSelection::Members(int point, const int*& first, int& count) const
{
    first = nullptr;
    count = 0;
    const int c = m_classes.ClassOf(point);
    if (c < 0)
        return;
    first = m_classes.Members(c);
    count = m_classes.MemberCount(c);
}

QVector<int> SoftSelection::PointsAt(int point)
{
    IndexPositions();
    const int* first = nullptr;
    int count = 0;
    Members(point, first, count);
    return QVector<int>(first, first + count);
}

void SoftSelection::CoincidentVertices(int point, QSet<int>& out)
{
    for (int v : PointsAt(point))
        out.insert(v);
}

bool SoftSelection::InAnyRing(int point) const
{
    return point >= 0 && point < m_inRing.size() && m_inRing[point] != 0;
}

QVector<int> SoftSelection::Ring(int k) const
{
    if (k < 0 || k >= RingCount())
        return {};
    return m_ringPoints.mid(m_ringStart[k], m_ringStart[k + 1] - m_ringStart[k]);
}

void SoftSelection::ClearRings()
{
    m_ringStart = {0};
    m_ringPoints.clear();
    m_inRing.fill(0);
}

void SoftSelection::AppendRing(int point)
{
    const int* first = nullptr;
    int count = 0;
    Members(point, first, count);
    for (int i = 0; i < count; ++i) {
        m_inRing[first[i]] = 1;
        m_ringPoints.append(first[i]);
    }
    m_ringStart.append(m_ringPoints.size());
}

void SoftSelection::WeighRing(float distance, int first, int count)
{
    float w = distance > 0.0f ? 1.0f : 0.0f;
    if (softRadius > 0.0f)
        w = std::min(1.0f, distance / softRadius);
    for (int i = first; i < first + count; ++i) {
        const int v = m_ringPoints[i];
        if (v >= 0 && v < weights.size())
            weights[v] = std::min(weights[v], w);
    }
}

void SoftSelection::WeighRing(float distance, int ring)
{
    if (ring >= 0 && ring < RingCount())
        WeighRing(distance, m_ringStart[ring], m_ringStart[ring + 1] - m_ringStart[ring]);
}

void SoftSelection::CollectNeighbours(const int* points, int count)
{
    m_neighbours.clear();
    if (count <= 0)
        return;
    const int ringClass = m_classes.ClassOf(points[0]);
    const int* faces = m_table.FacesOf(points[0]);
    int faceCount = m_table.FaceCountOf(points[0]);
    if (count > 1) {
        // Faces of several coincident points, merged into face order.
        m_faceList.clear();
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < m_table.FaceCountOf(points[i]); ++k)
                m_faceList.append(m_table.FacesOf(points[i])[k]);
        std::sort(m_faceList.begin(), m_faceList.end());
        m_faceList.erase(std::unique(m_faceList.begin(), m_faceList.end()), m_faceList.end());
        faces = m_faceList.constData();
        faceCount = m_faceList.size();
    }
    ++m_stamp;
    auto take = [&](int v) {
        const int c = m_classes.ClassOf(v);
        if (c < 0 || m_classStamp[c] == m_stamp)
            return;
        m_classStamp[c] = m_stamp;
        m_neighbours.append(v);
    };
    for (int i = 0; i < faceCount; ++i) {
        int a, b, c;
        if (!m_table.Triangle(faces[i], a, b, c))
            continue;
        if (m_classes.ClassOf(a) == ringClass) {
            take(b);
            take(c);
        }
        if (m_classes.ClassOf(b) == ringClass) {
            take(a);
            take(c);
        }
        if (m_classes.ClassOf(c) == ringClass) {
            take(a);
            take(b);
        }
    }
}

void SoftSelection::GrowRing(float distance, const QVector<int>& ring, int origin)
{
    IndexPositions();
    BuildAdjacency();
    Grow(ring.constData(), ring.size(), distance, origin);
}

void SoftSelection::Grow(const int* points, int count, float distance, int origin)
{
    if (origin < 0 || origin >= m_points.size() || !(softRadius > 0.0f))
        return;
    const QVector3D o = m_points[origin];
    // Every ring reached below this one is in the end grown and weighed with this distance plus its
    // own straight-line distance from the origin, the smallest sum any chain of growth gives it; the
    // longer chains admit only what that growth admits too. So each ring is grown once, with that
    // distance, newest first (depth-first), on a stack of our own rather than the call stack.
    struct Pending
    {
        int ring;
        float distance;
    };
    std::vector<Pending> stack;
    auto grow = [&](const int* members, int memberCount, float d) {
        CollectNeighbours(members, memberCount);
        const int firstNew = RingCount();
        for (int v : qAsConst(m_neighbours)) {
            if (!m_inRing[v] && d + (m_points[v] - o).length() < softRadius)
                AppendRing(v);
        }
        for (int r = RingCount() - 1; r >= firstNew; --r) {
            const float along = distance + (m_points[m_ringPoints[m_ringStart[r]]] - o).length();
            WeighRing(along, r);
            stack.push_back({r, along});
        }
    };
    grow(points, count, distance);
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        grow(m_ringPoints.constData() + m_ringStart[next.ring], m_ringStart[next.ring + 1] - m_ringStart[next.ring],
             next.distance);
    }
}

void SoftSelection::ComputeSoftSelection()
{
    IndexPositions();
    BuildAdjacency();
    ClearRings();
    for (int o : qAsConst(softOrigins)) {
        if (o < 0 || o >= m_points.size())
            continue;
        AppendRing(o);
        const int k = RingCount() - 1;
        WeighRing(0.0f, k);
        Grow(m_ringPoints.constData() + m_ringStart[k], m_ringStart[k + 1] - m_ringStart[k], 0.0f, o);
    }
    selectedPoints.clear();
    selectedPositions.clear();
    selectionWeights.clear();
    // An origin reached from an earlier one is listed again as a ring of its own: list it once.
    QVector<uchar> listed(m_points.size(), 0);
    for (int v : qAsConst(m_ringPoints)) {
        if (listed[v])
            continue;
        listed[v] = 1;
        selectedPoints.append(v);
        selectedPositions.append(m_points[v]);
        selectionWeights.append(weights[v]);
    }
}

void SoftSelection::ColourSelection(const QVector<int>& origins, const QVector<float>& weightList,
                                    bool matchCoincident, PointColourSink& sink, float alpha)
{
    const int n = m_points.size();
    weights = QVector<float>(n, 1.0f);
    sink.Fill(n, QVector4D(kUnselected.toVector3D(), alpha));
    if (matchCoincident)
        IndexPositions();
    if (!origins.isEmpty()) {
        if (!(softRadius > 0.0f)) {
            selectedPoints = origins;
            for (int p : qAsConst(selectedPoints))
                if (p >= 0 && p < n)
                    weights[p] = 0.0f;
        } else if (weightList.isEmpty()) {
            ComputeSoftSelection();
        } else if (weightList.size() == selectedPoints.size()) {
            for (int k = 0; k < selectedPoints.size(); ++k)
                if (selectedPoints[k] >= 0 && selectedPoints[k] < n)
                    weights[selectedPoints[k]] = weightList[k];
        }
    }
    for (int p : qAsConst(selectedPoints)) {
        if (p < 0 || p >= n)
            continue;
        const float w = weights[p];
        if (!(w < 1.0f))
            continue;
        const QVector4D colour(RampColour(w), alpha);
        if (!matchCoincident) {
            sink.Set(p, colour);
            continue;
        }
        const int* members = nullptr;
        int count = 0;
        Members(p, members, count);
        for (int k = 0; k < count; ++k)
            if (weights[members[k]] >= w)
                sink.Set(members[k], colour);
    }
}

} // namespace ka

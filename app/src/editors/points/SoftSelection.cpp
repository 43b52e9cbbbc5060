#include "editors/points/SoftSelection.h"

#include "editors/points/PointColourSink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace ka {

namespace {

const QVector4D kUnselected(0.0f, 0.0f, 1.0f, 1.0f);

// Exact position equality as a hash key: the coordinates' bit patterns, with −0 taken as +0 (they
// compare equal).
struct PositionKey
{
    quint32 bits[3];
    bool operator==(const PositionKey& o) const
    {
        return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2];
    }
};

struct PositionKeyHash
{
    size_t operator()(const PositionKey& k) const
    {
        quint64 h = k.bits[0];
        h = h * 0x9E3779B97F4A7C15ULL ^ k.bits[1];
        h = h * 0x9E3779B97F4A7C15ULL ^ k.bits[2];
        return size_t(h ^ (h >> 29));
    }
};

bool IsNumber(const QVector3D& p)
{
    return !std::isnan(p.x()) && !std::isnan(p.y()) && !std::isnan(p.z());
}

PositionKey KeyOf(const QVector3D& p)
{
    PositionKey key;
    for (int axis = 0; axis < 3; ++axis) {
        const float value = p[axis] == 0.0f ? 0.0f : p[axis];
        std::memcpy(&key.bits[axis], &value, sizeof(float));
    }
    return key;
}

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
    const int n = m_points.size();
    std::unordered_map<PositionKey, int, PositionKeyHash> classes;
    classes.reserve(size_t(n));
    m_classOf = QVector<int>(n, -1);
    QVector<int> counts;
    for (int i = 0; i < n; ++i) {
        if (!IsNumber(m_points[i]))
            continue;
        const auto found = classes.emplace(KeyOf(m_points[i]), int(classes.size()));
        m_classOf[i] = found.first->second;
        if (found.second)
            counts.append(0);
        ++counts[m_classOf[i]];
    }
    m_classStart = QVector<int>(counts.size() + 1, 0);
    for (int c = 0; c < counts.size(); ++c)
        m_classStart[c + 1] = m_classStart[c] + counts[c];
    m_classMembers = QVector<int>(m_classStart.last());
    QVector<int> fill = m_classStart;
    for (int i = 0; i < n; ++i) {
        if (m_classOf[i] >= 0)
            m_classMembers[fill[m_classOf[i]]++] = i;
    }
    m_classStamp = QVector<int>(counts.size(), 0);
    m_positionsIndexed = true;
}

void SoftSelection::BuildAdjacency()
{
    if (m_adjacencyBuilt)
        return;
    const int n = m_points.size();
    const int faceCount = m_faces.FaceCount();
    // Corners of faces that cannot be walked (fewer than three, or naming a point that does not
    // exist) are left at n, which no point has.
    m_corners = QVector<uint>(3 * faceCount, uint(n));
    for (int f = 0; f < faceCount; ++f) {
        if (m_faces.FaceVertexCount(f) < 3)
            continue;
        const uint* face = m_faces.Face(f);
        if (face && face[0] < uint(n) && face[1] < uint(n) && face[2] < uint(n))
            std::copy(face, face + 3, m_corners.begin() + 3 * f);
    }
    m_faceStart = QVector<int>(n + 1, 0);
    auto listed = [&](int f, int k) {
        const uint* c = m_corners.constData() + 3 * f;
        // A face naming a corner twice is listed once for it.
        return c[k] < uint(n) && !(k > 0 && c[k] == c[0]) && !(k > 1 && c[k] == c[1]);
    };
    for (int f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k)
            if (listed(f, k))
                ++m_faceStart[int(m_corners[3 * f + k]) + 1];
    for (int i = 0; i < n; ++i)
        m_faceStart[i + 1] += m_faceStart[i];
    m_pointFaces = QVector<int>(m_faceStart.last());
    QVector<int> fill = m_faceStart;
    for (int f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k)
            if (listed(f, k))
                m_pointFaces[fill[int(m_corners[3 * f + k])]++] = f;
    m_adjacencyBuilt = true;
}

void SoftSelection::Members(int point, const int*& first, int& count) const
{
    first = nullptr;
    count = 0;
    if (point < 0 || point >= m_classOf.size() || m_classOf[point] < 0)
        return;
    const int c = m_classOf[point];
    first = m_classMembers.constData() + m_classStart[c];
    count = m_classStart[c + 1] - m_classStart[c];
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
    const int ringClass = m_classOf[points[0]];
    const int* faces = m_pointFaces.constData() + m_faceStart[points[0]];
    int faceCount = m_faceStart[points[0] + 1] - m_faceStart[points[0]];
    if (count > 1) {
        // Faces of several coincident points, merged into face order.
        m_faceList.clear();
        for (int i = 0; i < count; ++i)
            for (int k = m_faceStart[points[i]]; k < m_faceStart[points[i] + 1]; ++k)
                m_faceList.append(m_pointFaces[k]);
        std::sort(m_faceList.begin(), m_faceList.end());
        m_faceList.erase(std::unique(m_faceList.begin(), m_faceList.end()), m_faceList.end());
        faces = m_faceList.constData();
        faceCount = m_faceList.size();
    }
    ++m_stamp;
    auto take = [&](uint v) {
        const int c = m_classOf[int(v)];
        if (c < 0 || m_classStamp[c] == m_stamp)
            return;
        m_classStamp[c] = m_stamp;
        m_neighbours.append(int(v));
    };
    for (int i = 0; i < faceCount; ++i) {
        const uint* face = m_corners.constData() + 3 * faces[i];
        const uint a = face[0], b = face[1], c = face[2];
        if (m_classOf[int(a)] == ringClass) {
            take(b);
            take(c);
        }
        if (m_classOf[int(b)] == ringClass) {
            take(a);
            take(c);
        }
        if (m_classOf[int(c)] == ringClass) {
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

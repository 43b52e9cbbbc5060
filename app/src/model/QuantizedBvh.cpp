#include "model/QuantizedBvh.h"

#include "model/Mesh.h"
#include "model/Progress.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace ka {

namespace {

/// Subtrees up to this many nodes get a header of their own.
constexpr int kQbvhMaxSubtreeNodes = 128;

/// The integer part of t, as the 16-bit store keeps it. Values outside the int range (and NaN)
/// cannot come from a box inside the quantisation range; they are pinned so that the conversion
/// stays defined.
inline quint16 QbvhStore(float t)
{
    if (!(t == t))
        return 0;
    const float limit = 2147483520.0f; // largest float below 2^31
    const std::int32_t i = std::int32_t(std::max(-limit, std::min(t, limit)));
    return quint16(std::uint32_t(i) & 0xFFFFu);
}

/// Builds the node array of one tree from its leaves (depth first, left before right).
class QbvhBuilder
{
public:
    QbvhBuilder(QuantizedBvhData& data, const QuantizedBvh& tree) : m_data(data)
    {
        // What the split rules and the node boxes read of each leaf never changes while the leaves
        // are reordered, so it is worked out once and moved along with the leaf.
        const int n = data.leafNodes.size();
        m_leaves.resize(size_t(n));
        const QuantizedBvhNode* leafNodes = data.leafNodes.constData();
        for (int i = 0; i < n; ++i) {
            Leaf& leaf = m_leaves[size_t(i)];
            leaf.node = leafNodes[i];
            const QVector3D lo = tree.UnquantizePoint(leaf.node.quantizedMin);
            const QVector3D hi = tree.UnquantizePoint(leaf.node.quantizedMax);
            const QVector3D centre = 0.5f * (hi + lo);
            for (int a = 0; a < 3; ++a)
                leaf.centre[a] = centre[a];
            // A node box is made of its leaves' boxes unquantised and quantised again. Far from
            // the origin that round trip can come out a step inside the leaf's own box, so the
            // leaf's stored value is taken as well: a parent always contains its leaves.
            const QuantizedBvh::QuantizedPoint qlo = tree.QuantizePoint(lo, false);
            const QuantizedBvh::QuantizedPoint qhi = tree.QuantizePoint(hi, true);
            for (int a = 0; a < 3; ++a) {
                leaf.mergeMin[a] = std::min(qlo[size_t(a)], leaf.node.quantizedMin[a]);
                leaf.mergeMax[a] = std::max(qhi[size_t(a)], leaf.node.quantizedMax[a]);
            }
        }
        m_rawMinQuantized = tree.QuantizePoint(data.rawBounds.minima, true);
        m_rawMaxQuantized = tree.QuantizePoint(data.rawBounds.maxima, false);
        m_nodes = data.nodes.data();
    }

    void BuildRange(int start, int end)
    {
        const int n = end - start;
        if (n == 1) {
            m_nodes[m_data.nodeCount++] = m_leaves[size_t(start)].node;
            return;
        }

        // One pass gives the node's box (the union of its leaves') and the mean of the leaf
        // centres, from which both the split axis and the split value come.
        const int internal = int(m_data.nodeCount);
        QuantizedBvhNode& node = m_nodes[internal];
        float mean[3];
        BoxAndMean(start, end, node, mean);
        const int axis = SplitAxis(start, end, mean);
        const int split = Partition(start, end, axis, mean[axis]);
        ++m_data.nodeCount;

        const int left = int(m_data.nodeCount);
        BuildRange(start, split);
        const int right = int(m_data.nodeCount);
        BuildRange(split, end);

        const int escape = int(m_data.nodeCount) - internal;
        if (escape > kQbvhMaxSubtreeNodes) {
            AddSubtreeHeader(left);
            AddSubtreeHeader(right);
        }
        m_nodes[internal].faceOrEscape = -escape;
    }

private:
    struct Leaf
    {
        QuantizedBvhNode node;
        float centre[3];
        quint16 mergeMin[3];
        quint16 mergeMax[3];
    };

    /// The union of the leaves' boxes, grown from an inverted box (the raw bounds' corners swapped),
    /// and the mean of the leaf centres, summed in leaf order.
    void BoxAndMean(int start, int end, QuantizedBvhNode& node, float* mean) const
    {
        std::copy(m_rawMaxQuantized.begin(), m_rawMaxQuantized.end(), node.quantizedMin);
        std::copy(m_rawMinQuantized.begin(), m_rawMinQuantized.end(), node.quantizedMax);
        float sum[3] = {0.0f, 0.0f, 0.0f};
        const Leaf* leaves = m_leaves.data();
        for (int i = start; i < end; ++i) {
            const Leaf& leaf = leaves[i];
            for (int a = 0; a < 3; ++a) {
                sum[a] += leaf.centre[a];
                if (leaf.mergeMin[a] < node.quantizedMin[a])
                    node.quantizedMin[a] = leaf.mergeMin[a];
                if (leaf.mergeMax[a] > node.quantizedMax[a])
                    node.quantizedMax[a] = leaf.mergeMax[a];
            }
        }
        const float scale = 1.0f / float(end - start);
        for (int a = 0; a < 3; ++a)
            mean[a] = sum[a] * scale;
    }

    /// The axis along which the leaf centres vary most (ties to the lower axis).
    int SplitAxis(int start, int end, const float* mean) const
    {
        float variance[3] = {0.0f, 0.0f, 0.0f};
        const Leaf* leaves = m_leaves.data();
        for (int i = start; i < end; ++i)
            for (int a = 0; a < 3; ++a) {
                const float diff = leaves[i].centre[a] - mean[a];
                variance[a] += diff * diff;
            }
        const float scale = 1.0f / float(end - start - 1);
        for (float& v : variance)
            v *= scale;
        if (variance[0] < variance[1])
            return variance[1] < variance[2] ? 2 : 1;
        return variance[0] < variance[2] ? 2 : 0;
    }

    /// Moves the leaves whose whole-number centre lies above the whole-number mean to the front;
    /// a split too near either end falls back to the middle.
    int Partition(int start, int end, int axis, float axisMean)
    {
        const int n = end - start;
        const float splitValue = std::trunc(axisMean);
        Leaf* leaves = m_leaves.data();
        int split = start;
        for (int i = start; i < end; ++i) {
            if (std::trunc(leaves[i].centre[axis]) > splitValue) {
                if (i != split)
                    std::swap(leaves[i], leaves[split]);
                ++split;
            }
        }
        const int third = n / 3;
        if (split <= start + third || split >= end - 1 - third)
            split = start + n / 2;
        return split;
    }

    void AddSubtreeHeader(int root)
    {
        const QuantizedBvhNode& node = m_nodes[root];
        const int size = node.SubtreeSize();
        if (size > kQbvhMaxSubtreeNodes)
            return;
        QuantizedBvhSubtree header;
        std::copy(node.quantizedMin, node.quantizedMin + 3, header.quantizedMin);
        std::copy(node.quantizedMax, node.quantizedMax + 3, header.quantizedMax);
        header.rootIndex = root;
        header.size = size;
        m_data.subtreeHeaders.append(header);
    }

    QuantizedBvhData& m_data;
    std::vector<Leaf> m_leaves;
    QuantizedBvhNode* m_nodes = nullptr;
    QuantizedBvh::QuantizedPoint m_rawMinQuantized{};
    QuantizedBvh::QuantizedPoint m_rawMaxQuantized{};
};

/// Slab test of the segment from `from` (inverse direction inv, signs sign) against the box
/// bounds[0]..bounds[1]: entry before reach and exit after 0.
inline bool QbvhSegmentMeetsBox(const QVector3D& from, const float* inv, const unsigned* sign,
                                const QVector3D* bounds, float reach)
{
    float tmin = (bounds[sign[0]].x() - from.x()) * inv[0];
    float tmax = (bounds[1 - sign[0]].x() - from.x()) * inv[0];
    const float tymin = (bounds[sign[1]].y() - from.y()) * inv[1];
    const float tymax = (bounds[1 - sign[1]].y() - from.y()) * inv[1];
    if (tmin > tymax || tymin > tmax)
        return false;
    if (tymin > tmin)
        tmin = tymin;
    if (tymax < tmax)
        tmax = tymax;
    const float tzmin = (bounds[sign[2]].z() - from.z()) * inv[2];
    const float tzmax = (bounds[1 - sign[2]].z() - from.z()) * inv[2];
    if (tmin > tzmax || tzmin > tmax)
        return false;
    if (tzmin > tmin)
        tmin = tzmin;
    if (tzmax < tmax)
        tmax = tzmax;
    return tmin < reach && tmax > 0.0f;
}

inline bool QbvhOverlaps(const QuantizedBvhNode& node, const QuantizedBvh::QuantizedPoint& qmin,
                         const QuantizedBvh::QuantizedPoint& qmax)
{
    return qmax[0] >= node.quantizedMin[0] && node.quantizedMax[0] >= qmin[0] && qmax[1] >= node.quantizedMin[1] &&
           node.quantizedMax[1] >= qmin[1] && qmax[2] >= node.quantizedMin[2] && node.quantizedMax[2] >= qmin[2];
}

/// The stackless walk: a leaf that is hit is listed; an internal node that is missed is skipped
/// with its whole subtree.
template <class NodeHit>
void QbvhWalk(const QuantizedBvhData& data, QVector<int>& hits, NodeHit nodeHit)
{
    const QuantizedBvhNode* nodes = data.nodes.constData();
    const qint64 count = data.nodeCount;
    qint64 index = 0;
    while (index < count) {
        const QuantizedBvhNode& node = nodes[index];
        const bool hit = nodeHit(node);
        const bool leaf = node.IsLeaf();
        if (leaf && hit)
            hits.append(node.faceOrEscape);
        if (hit || leaf)
            ++index;
        else
            index -= node.faceOrEscape;
    }
}

} // namespace

QuantizedBvh::QuantizedBvh() : d(new QuantizedBvhData) {}

QuantizedBvh::QuantizedBvh(const Mesh& mesh, const AABoundingBox& bounds, Progress& progress)
    : QuantizedBvh(mesh.vertices, mesh.faces, bounds, progress)
{
}

QuantizedBvh::QuantizedBvh(const QuantizedBvh& other) = default;
QuantizedBvh& QuantizedBvh::operator=(const QuantizedBvh& other) = default;
QuantizedBvh::~QuantizedBvh() = default;

void QuantizedBvh::Build(const QVector<QVector3D>& vertices, int faceCount, FaceReader readFace, const void* context,
                         const AABoundingBox& bounds, Progress& progress)
{
    QuantizedBvhData* data = new QuantizedBvhData;
    d = data;

    if (bounds.valid)
        data->rawBounds = bounds;
    else
        data->rawBounds.AddPoints(vertices, 0, -1);
    data->quantizationBounds = data->rawBounds;
    data->quantizationBounds.Inflate(0.1f);
    const QVector3D range = data->quantizationBounds.maxima - data->quantizationBounds.minima;
    for (int a = 0; a < 3; ++a)
        data->factors[a] = 65533.0f / range[a];

    progress.BeginSection(faceCount, QString());
    data->leafNodes.reserve(std::max(faceCount, 0));
    const int vertexCount = vertices.size();
    for (int i = 0; i < faceCount; ++i) {
        int count = -1;
        const uint* indices = readFace(context, i, count);
        if (count != -1) {
            AABoundingBox box;
            for (int k = 0; k < count; ++k) {
                // An index past the vertex list (a damaged mesh) adds nothing to the face's box.
                if (indices[k] < uint(vertexCount))
                    box.AddPoint(vertices[int(indices[k])]);
            }
            box.PadThinAxes(0.002f, 0.001f);
            QuantizedBvhNode leaf;
            const QuantizedPoint lo = QuantizePoint(box.minima, false);
            const QuantizedPoint hi = QuantizePoint(box.maxima, true);
            std::copy(lo.begin(), lo.end(), leaf.quantizedMin);
            std::copy(hi.begin(), hi.end(), leaf.quantizedMax);
            leaf.faceOrEscape = i;
            data->leafNodes.append(leaf);
        }
        progress.Step(QString());
    }

    data->leafCount = data->leafNodes.size();
    data->nodes.resize(int(2 * data->leafCount));
    data->nodeCount = 0;
    if (data->leafCount > 0) {
        QbvhBuilder builder(*data, *this);
        builder.BuildRange(0, int(data->leafCount));
        if (data->subtreeHeaders.isEmpty()) {
            const QuantizedBvhNode& root = data->nodes[0];
            QuantizedBvhSubtree header;
            std::copy(root.quantizedMin, root.quantizedMin + 3, header.quantizedMin);
            std::copy(root.quantizedMax, root.quantizedMax + 3, header.quantizedMax);
            header.rootIndex = 0;
            header.size = root.SubtreeSize();
            data->subtreeHeaders.append(header);
        }
    }
    data->nodes.resize(int(data->nodeCount));
    data->nodes.squeeze();
    data->leafNodes = QVector<QuantizedBvhNode>();
    progress.EndSection();
}

bool QuantizedBvh::FindOverlapping(const AABoundingBox& box, QVector<int>& hits) const
{
    const QuantizedBvhData* data = d.constData();
    if (!data || data->nodeCount == 0)
        return !hits.isEmpty();
    const QuantizedPoint qmin = QuantizePointClamped(box.minima, false);
    const QuantizedPoint qmax = QuantizePointClamped(box.maxima, true);
    QbvhWalk(*data, hits, [&](const QuantizedBvhNode& node) { return QbvhOverlaps(node, qmin, qmax); });
    return !hits.isEmpty();
}

bool QuantizedBvh::RayTest(const QVector3D& from, const QVector3D& to, QVector<int>& hits) const
{
    const AABoundingBox box(QVector3D(-0.01f, -0.01f, -0.01f), QVector3D(0.01f, 0.01f, 0.01f));
    return BoxCast(from, to, box, hits);
}

bool QuantizedBvh::BoxCast(const QVector3D& from, const QVector3D& to, const AABoundingBox& box,
                           QVector<int>& hits) const
{
    hits.clear();
    const QuantizedBvhData* data = d.constData();
    if (!data || data->nodeCount == 0)
        return false;

    const QVector3D delta = to - from;
    const QVector3D direction = delta.normalized();
    const float reach = QVector3D::dotProduct(direction, delta);
    float inv[3];
    unsigned sign[3];
    for (int a = 0; a < 3; ++a) {
        inv[a] = direction[a] == 0.0f ? 1e18f : 1.0f / direction[a];
        sign[a] = inv[a] < 0.0f ? 1u : 0u;
    }

    AABoundingBox swept;
    swept.AddPoint(from);
    swept.AddPoint(to);
    const QuantizedPoint qmin = QuantizePointClamped(swept.minima + box.minima, false);
    const QuantizedPoint qmax = QuantizePointClamped(swept.maxima + box.maxima, true);

    QbvhWalk(*data, hits, [&](const QuantizedBvhNode& node) {
        if (!QbvhOverlaps(node, qmin, qmax))
            return false;
        const QVector3D bounds[2] = {UnquantizePoint(node.quantizedMin) + box.minima,
                                     UnquantizePoint(node.quantizedMax) + box.maxima};
        return QbvhSegmentMeetsBox(from, inv, sign, bounds, reach);
    });
    return !hits.isEmpty();
}

const AABoundingBox& QuantizedBvh::Bounds() const
{
    static const AABoundingBox empty;
    const QuantizedBvhData* data = d.constData();
    return data ? data->rawBounds : empty;
}

QuantizedBvh::QuantizedPoint QuantizedBvh::QuantizePoint(const QVector3D& p, bool isMax) const
{
    const QuantizedBvhData* data = d.constData();
    QuantizedPoint q{};
    for (int a = 0; a < 3; ++a) {
        const float t = (p[a] - data->quantizationBounds.minima[a]) * data->factors[a];
        q[size_t(a)] = isMax ? quint16(QbvhStore(t + 1.0f) | 1u) : quint16(QbvhStore(t) & 0xFFFEu);
    }
    return q;
}

QuantizedBvh::QuantizedPoint QuantizedBvh::QuantizePointClamped(const QVector3D& p, bool isMax) const
{
    const QuantizedBvhData* data = d.constData();
    QVector3D clamped = p;
    for (int a = 0; a < 3; ++a)
        clamped[a] = std::min(std::max(p[a], data->quantizationBounds.minima[a]), data->quantizationBounds.maxima[a]);
    return QuantizePoint(clamped, isMax);
}

QVector3D QuantizedBvh::UnquantizePoint(const quint16* q) const
{
    const QuantizedBvhData* data = d.constData();
    QVector3D p;
    for (int a = 0; a < 3; ++a)
        p[a] = float(double(q[a]) / double(data->factors[a])) + data->quantizationBounds.minima[a];
    return p;
}

} // namespace ka

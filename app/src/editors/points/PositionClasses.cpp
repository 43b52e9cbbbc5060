#include "editors/points/PositionClasses.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace ka {

namespace {

/// The coordinates' bit patterns, −0 taken as +0 (they compare equal).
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

PositionKey KeyOf(const QVector3D& p)
{
    PositionKey key;
    for (int axis = 0; axis < 3; ++axis) {
        const float value = p[axis] == 0.0f ? 0.0f : p[axis];
        std::memcpy(&key.bits[axis], &value, sizeof(float));
    }
    return key;
}

bool IsNan(const QVector3D& p)
{
    return std::isnan(p.x()) || std::isnan(p.y()) || std::isnan(p.z());
}

} // namespace

PositionClasses::PositionClasses(const QVector<QVector3D>& points)
{
    const int n = points.size();
    std::unordered_map<PositionKey, int, PositionKeyHash> classes;
    classes.reserve(size_t(n));
    m_classOf = QVector<int>(n, -1);
    QVector<int> counts;
    for (int i = 0; i < n; ++i) {
        const QVector3D& p = points[i];
        if (IsNan(p))
            continue;
        const auto found = classes.emplace(KeyOf(p), int(classes.size()));
        m_classOf[i] = found.first->second;
        if (found.second)
            counts.append(0);
        ++counts[m_classOf[i]];
    }
    m_start = QVector<int>(counts.size() + 1, 0);
    for (int c = 0; c < counts.size(); ++c)
        m_start[c + 1] = m_start[c] + counts[c];
    m_members = QVector<int>(m_start.last());
    QVector<int> fill = m_start;
    for (int i = 0; i < n; ++i)
        if (m_classOf[i] >= 0)
            m_members[fill[m_classOf[i]]++] = i;
}

QVector<int> PositionClasses::FirstKeyAt(const QVector<QVector3D>& keys, const QVector<QVector3D>& points)
{
    std::unordered_map<PositionKey, int, PositionKeyHash> first;
    first.reserve(size_t(keys.size()));
    for (int k = 0; k < keys.size(); ++k)
        if (!IsNan(keys[k]))
            first.emplace(KeyOf(keys[k]), k);
    QVector<int> found(points.size(), -1);
    if (first.empty())
        return found;
    for (int i = 0; i < points.size(); ++i)
        if (!IsNan(points[i])) {
            const auto it = first.find(KeyOf(points[i]));
            if (it != first.end())
                found[i] = it->second;
        }
    return found;
}

QVector<int> PositionClasses::PointsAt(int i) const
{
    const int c = ClassOf(i);
    if (c < 0)
        return {};
    return QVector<int>(Members(c), Members(c) + MemberCount(c));
}

} // namespace ka
